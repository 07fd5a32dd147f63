// Fuzz target for the host's messages to the bridge. The first byte chooses the entry point
// ('0' AdaptReceive, '1' AdaptReceiveInt, '2' AdaptReceiveString, '3' AdaptReceiveByteArray,
// any other byte by its value modulo 4); the rest is the message. Beyond not crashing: an
// accepted message reads only fields its type has, with values in range, and after the game acts
// on it the player's record is still sound and the host-reported state is usable.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/Log.h"
#include "engine/Storage.h"
#include "fuzz/FuzzScratch.h"
#include "game/bridge/AdaptManager.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

using game::AdaptManager;
using game::RECVTYPE;

void CheckParsed(AdaptManager::Entry entry, std::string_view text) {
  std::string why;
  const auto m = AdaptManager::Parse(entry, text, why);
  if (!m) {
    Require(!why.empty());
    return;
  }
  Require(IsDefined(m->type));
  const std::string_view first = text.substr(0, text.find('|'));
  std::int32_t code = -1;
  const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), code);
  Require(ec == std::errc() && end == first.data() + first.size() && code == static_cast<std::int32_t>(m->type));
  // Text fields are the message's own, in order, unless a country code was put in lower case.
  const bool normalised = m->type == RECVTYPE::NATION || m->type == RECVTYPE::GAME_MATCHROOMCREATE ||
                          m->type == RECVTYPE::GAME_MATCHSTART;
  if (entry == AdaptManager::Entry::ReceiveString && !normalised) {
    std::string joined(first);
    for (const auto& f : m->strData) joined += "|" + f;
    Require(joined == text);
  }
  if (entry != AdaptManager::Entry::ReceiveInt) Require(m->intData == 0);
  if (entry != AdaptManager::Entry::ReceiveString) Require(m->strData.empty());
  if (entry != AdaptManager::Entry::ReceiveByteArray) Require(m->byteData.empty());
  switch (m->type) {
    case RECVTYPE::LANGUAGE: Require(m->intData >= 0 && m->intData < 16); break;
    case RECVTYPE::INAPP_PURCHASE: Require(m->intData >= 0 && m->intData < 6); break;
    case RECVTYPE::NATION: Require(m->strData.at(0).size() == 2); break;
    case RECVTYPE::GAME_MATCHSTART: Require(m->strData.size() >= 5); break;
    case RECVTYPE::GAME_MATCHROOMCREATE: Require(m->strData.size() >= 2); break;
    default: break;
  }
}

void CheckActedOn(AdaptManager::Entry entry, const std::string& text) {
  fuzz::UseScratchStorage("host");
  AdaptManager* bridge = AdaptManager::Instance();
  game::MainManager* main = game::MainManager::Instance();
  static const char* const kEntries[] = {"AdaptReceive", "AdaptReceiveInt", "AdaptReceiveString",
                                         "AdaptReceiveByteArray"};
  bridge->OnHostMessage(kEntries[static_cast<int>(entry)], text);
  Consts::UserInfo& u = main->GetUserInfo();
  Require(u.gold >= 0 && u.saveCount >= 0);
  Require(u.Mend().empty());
  Require(IsDefined(main->language));
  Require(main->nation.empty() || main->nation.size() == 2);
  Require(main->InAppPriceList.size() == 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned char selector = data[0];
  const auto entry = static_cast<AdaptManager::Entry>(
      selector >= '0' && selector <= '3' ? selector - '0' : selector % 4);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckParsed(entry, text);
  CheckActedOn(entry, text);
  // The log keeps every line; a long run must not grow it without end.
  engine::Log::Clear();
  return 0;
}
