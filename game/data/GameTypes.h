#pragma once
// Enumerations shared by every subsystem, and the name <-> value helpers that logs, the console
// and saved text use for them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Names of an enumeration whose values run 0 .. N-1, indexed by value. Specialise with
// `static constexpr std::array<const char*, N> names{...}`.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = requires {
  EnumNames<E>::names.size();
};

template <NamedEnum E>
constexpr std::size_t EnumCount() {
  return EnumNames<E>::names.size();
}

template <NamedEnum E>
constexpr bool IsDefined(E v) {
  const auto i = static_cast<std::int64_t>(v);
  return i >= 0 && i < static_cast<std::int64_t>(EnumCount<E>());
}

// The enumerator's own name, or "" for a number that is not one of E (e.g. the -1 "all").
template <NamedEnum E>
constexpr const char* EnumName(E v) {
  return IsDefined(v) ? EnumNames<E>::names[static_cast<std::size_t>(v)] : "";
}

// A number arriving from outside (host messages, saves) as an E, if it is one.
template <NamedEnum E>
constexpr std::optional<E> EnumFromValue(std::int64_t v) {
  if (v < 0 || v >= static_cast<std::int64_t>(EnumCount<E>())) return std::nullopt;
  return static_cast<E>(v);
}

// Exact, case-sensitive: names are upper case by convention and a near miss is a typo to report.
template <NamedEnum E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
  for (std::size_t i = 0; i < EnumCount<E>(); ++i)
    if (name == EnumNames<E>::names[i]) return static_cast<E>(i);
  return std::nullopt;
}

enum GameMode : std::int32_t {
  GM_STAGE = 0,
  GM_CHALLENGE = 1,
  GM_MULTI = 2,
};

enum GameAction : std::int32_t {
  GA_PAUSE = 0,
  GA_ITEMUSE = 1,
  GA_GAMECLEAR = 2,
  GA_RETRY = 3,
  GA_NEXT = 4,
  GA_CONTINUE = 5,
  GA_EXIT = 6,
  GA_SCENECHANGE = 7,
  GA_SELFDISCONNECT = 8,
  GA_ENEMYDISCONNECT = 9,
};

enum GamePhase : std::int32_t {
  GP_INIT = 0,
  GP_START = 1,
  GP_PLAYING = 2,
  GP_GAMEEND = 3,
};

template <>
struct EnumNames<GameMode> {
  static constexpr std::array<const char*, 3> names{"GM_STAGE", "GM_CHALLENGE", "GM_MULTI"};
};

template <>
struct EnumNames<GameAction> {
  static constexpr std::array<const char*, 10> names{
      "GA_PAUSE",    "GA_ITEMUSE", "GA_GAMECLEAR",   "GA_RETRY",          "GA_NEXT",
      "GA_CONTINUE", "GA_EXIT",    "GA_SCENECHANGE", "GA_SELFDISCONNECT", "GA_ENEMYDISCONNECT"};
};

template <>
struct EnumNames<GamePhase> {
  static constexpr std::array<const char*, 4> names{"GP_INIT", "GP_START", "GP_PLAYING", "GP_GAMEEND"};
};

constexpr const char* ToString(GameMode v) { return EnumName(v); }
constexpr const char* ToString(GameAction v) { return EnumName(v); }
constexpr const char* ToString(GamePhase v) { return EnumName(v); }
