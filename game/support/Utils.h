#pragma once
// Small helpers shared by every screen: click feedback (sound and pulse), scene-graph lookups,
// screen geometry, picture files into UI images, number and time formatting, name validation
// (a Korean syllable counts double), conversions between loosely typed collections and a few
// numeric algorithms.
//
// Texts are UTF-8. Lengths of names count UTF-16 units, as the name fields of the host do (a
// character beyond the basic plane counts two). Loose values ("boxed" numbers, object arrays,
// tables) are engine::Json values.
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class Image;
}

namespace game {

class Utils {
 public:
  Utils() = delete;

  // String-keyed loose map (the bridge's and the catalogue's dictionaries).
  using Dictionary = std::map<std::string, engine::Json>;

  // ---- click feedback
  static constexpr float kClickScale = 1.05f;
  static constexpr float kClickSeconds = 0.05f;
  // Plays an effect at once, centred, not looping.
  static void PlayClickSound(const std::string& clip);
  // Restarts the pulse from scale 1: up to 1.05 x 1.05 x 1 in 0.05 s and back. Real time, so
  // popups shown while the game clock is stopped still answer a press.
  static void PlayClickAction(engine::Node* target);
  static void StopClickAction(engine::Node* target);
  // Stops and empties every particle system under `target` (itself included).
  static void ClearParticles(engine::Node* target);

  // ---- screen and images
  // Size = rectangle size x world scale, position = world position - size / 2 (canvas units).
  static engine::Rect RectTransformToScreenSpace(engine::RectTransform* transform);
  // A picture file of the private storage (PNG, JPEG or WebP bytes) into `image` as a sprite over
  // the whole picture, pivot at its centre. False, with `image` unchanged, when the file is
  // missing, empty or not a picture.
  static bool loadTextureFromFile(engine::Image* image, const std::string& path);
  // Screen width / height: cached after the first call, or fresh on every call.
  static float GetAspectRatio();
  static float GetScreenAspect();
  // Forgets the cached aspect ratio (after the screen changed size; tests).
  static void ResetAspectRatio() { _aspectRatio = -1; }

  // ---- scene graph
  // Walks `list` one level at a time; null (and a log line) at the first missing name.
  static engine::Node* Find(engine::Node* go, const std::vector<std::string>& list);
  // A direct child named `name`, else the same search in each child in order (depth first).
  static engine::Node* FindRecursively(engine::Node* go, std::string_view name);
  // Re-parents keeping the local position, rotation and scale values.
  static void AddChlidTransform(engine::Node* parent, engine::Node* child);
  // Destroys every child (at the end of the frame).
  static void RemoveAllChild(engine::Node* parent);
  template <class T>
  static T* FindChildComponent(engine::Node* target, const std::string& childName);
  // Clones the component's node beside it with the same local values and names it `name`.
  template <class T>
  static T* DuplicateComponent(T* original, const std::string& name);
  // Adds a component of the same class to `destination` with every setting copied; null for a
  // missing input or a class that cannot be made by name.
  static engine::Component* CopyComponent(engine::Component* original, engine::Node* destination);
  template <class T>
  static T* CopyComponent(T* original, engine::Node* destination) {
    return dynamic_cast<T*>(CopyComponent(static_cast<engine::Component*>(original), destination));
  }

  // ---- numbers, time and text
  static std::string GetCommaScore(std::int64_t score);
  static std::int64_t getDayBySec(std::int64_t sec) { return sec / 86400; }
  static std::int64_t getHourBySec(std::int64_t sec) { return sec / 3600; }
  static std::int64_t getMinuteBySec(std::int64_t sec) { return (sec % 3600) / 60; }
  static std::int64_t getSecondBySec(std::int64_t sec) { return sec % 60; }
  // mm:ss, with h: in front from a whole hour on (75 -> 01:15, 3725 -> 1:02:05).
  static std::string getHourMinSec0000(std::int64_t sec);
  // The shortest form: 5, 1:05, 10:00, 1:00:05.
  static std::string getHourMinSec(std::int64_t sec);
  // Private-use characters (U+E000 to U+F8FF), which no font draws, become "□".
  static std::string GetPrintableString(std::string_view str);
  static std::string StringRepeat(std::string_view value, int count);
  template <class T>
  static std::string StringJoin(std::string_view separator, const std::vector<T>& values);
  // The characters in random order: each position i swaps with a random one from 0 to i.
  static std::string ShuffleString(std::string_view s);
  static std::int64_t CalculateCode(std::int64_t table, std::int64_t category, std::int64_t index) {
    return table * 1000000 + category * 1000 + index;
  }
  static std::int64_t CalculateTable(std::int64_t code) { return code / 1000000; }
  static std::int64_t CalculateCategory(std::int64_t code) { return code / 1000 - (code / 1000000) * 1000; }
  static std::int64_t CalculateIndex(std::int64_t code) { return code % 1000; }

  // ---- input validation for name fields
  static int GetHangulCount(std::string_view txt);
  // Length + Hangul count (a syllable counts double); logs the counts.
  static int GetInputLength(std::string_view text);
  // True when `txt` holds any of ~ ! @ # $ % ^ & * ( ) = + | \ / : ; ? " < > ' or a space.
  static bool CheckingSpecialText(std::string_view txt);
  // Per-keystroke filter: 0 rejects `addedChar` (too long with it, or a special character).
  static char32_t ValidateInput(std::string_view text, int charIndex, char32_t addedChar, int MaxLength);

  // ---- conversions and collections
  // A number or numeric text; fractions round half to even; anything else is 0 and a log line.
  static std::int32_t ToInt(const engine::Json& value);
  static float ToFloat(const engine::Json& value);
  static double ToDouble(const engine::Json& value);
  // Parse, 0 on any failure (surrounding spaces allowed).
  static std::int32_t GetInt(std::string_view str);
  static float GetFloat(std::string_view str);
  // Element-wise; empty for a missing or empty input.
  static std::vector<std::int32_t> ToIntArray(const engine::Json& values);
  static std::vector<std::string> ToStringArray(const engine::Json& values);
  static engine::Json ToIntArrayList(const std::vector<std::int32_t>& array);
  template <class T>
  static engine::Json ToArrayList(const std::vector<T>& values);
  // Alternating keys and values; none (and a log line) for an odd count.
  static std::optional<Dictionary> ToDictionary(const std::vector<engine::Json>& args);
  static std::map<std::string, std::string> StringToDictionary(std::string_view str_p) {
    return StringToDictionary(str_p, ',', ':');
  }
  static std::map<std::string, std::string> StringToDictionary(std::string_view str_p, char separatorDataSet_p,
                                                               char separatorKeyValue_p);
  // Deep copies into tables and array lists (nested maps and lists included).
  static engine::Json ToHashtable(const Dictionary& dictionary);
  static engine::Json ToArrayList(const std::vector<engine::Json>& list);
  // Every key of `additional` overwrites or joins `original`; an empty `original` becomes it.
  static void MergeDictionary(Dictionary& original, const Dictionary* additional);
  template <class M>
  static bool ContainsKey(const M* dictionary, const typename M::key_type& key) {
    return dictionary && dictionary->count(key) > 0;
  }
  template <class C>
  static bool IsNullOrEmpty(const C* list) {
    return !list || list->empty();
  }
  // A new list drawn one by one at random; `list` is left empty.
  template <class T>
  static std::vector<T> Randomize(std::vector<T>& list);
  template <class T>
  static T Sum(const std::vector<T>* array);

  // ---- algorithms
  // In-place sort of elements[left..right] (indices included).
  template <class T>
  static void Quicksort(std::vector<T>& elements, int left, int right);
  // One step of at most speed x deltaTime towards `target`; snaps within 0.007.
  static float CalculateProgress(float current, float target, float speed, float deltaTime);
  // Catmull-Rom point between p1 (t = 0) and p2 (t = 1), polynomial and Hermite forms.
  static engine::Vec3 PointOnCurve(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                                   const engine::Vec3& p3, float t);
  static engine::Vec3 PointOnHermite(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                                     const engine::Vec3& p3, float t);

  // The shared random source of the shuffles (seedable for tests).
  static std::mt19937& Random();
  static void SetRandomSeed(std::uint32_t seed) { Random().seed(seed); }

  // The text form StringJoin and the log lines use.
  static std::string ToText(const std::string& v) { return v; }
  static std::string ToText(std::string_view v) { return std::string(v); }
  static std::string ToText(const char* v) { return v ? v : ""; }
  static std::string ToText(bool v) { return v ? "True" : "False"; }
  static std::string ToText(double v);
  static std::string ToText(float v);
  static std::string ToText(const engine::Json& v);
  template <class T>
    requires std::is_integral_v<T>
  static std::string ToText(T v) {
    return std::to_string(v);
  }

 private:
  static inline float _aspectRatio = -1;
};

// ---- template definitions

template <class T>
T* Utils::FindChildComponent(engine::Node* target, const std::string& childName) {
  if (!target) {
    Debug::Log("target is null");
    return nullptr;
  }
  engine::Node* child = target->Find(childName);
  if (!child) {
    Debug::Log(target->name() + " : FindChildComponent() : cannot be found Transform : " + childName);
    return nullptr;
  }
  return child->GetComponent<T>();
}

namespace detail {
// The clone behind DuplicateComponent (null when the node cannot be copied).
engine::Node* DuplicateNode(engine::Node* original, const std::string& name);
}  // namespace detail

template <class T>
T* Utils::DuplicateComponent(T* original, const std::string& name) {
  if (!original || !original->node()) {
    Debug::Log("original is null");
    return nullptr;
  }
  engine::Node* clone = detail::DuplicateNode(original->node(), name);
  return clone ? clone->template GetComponent<T>() : nullptr;
}

template <class T>
std::string Utils::StringJoin(std::string_view separator, const std::vector<T>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += separator;
    out += ToText(values[i]);
  }
  return out;
}

template <class T>
engine::Json Utils::ToArrayList(const std::vector<T>& values) {
  engine::Json out = engine::Json::array();
  for (const auto& v : values) out.push_back(engine::Json(v));
  return out;
}

template <class T>
std::vector<T> Utils::Randomize(std::vector<T>& list) {
  std::vector<T> out;
  out.reserve(list.size());
  while (!list.empty()) {
    std::uniform_int_distribution<size_t> pick(0, list.size() - 1);
    const size_t i = pick(Random());
    out.push_back(std::move(list[i]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return out;
}

template <class T>
T Utils::Sum(const std::vector<T>* array) {
  T total{};
  if (!array) return total;
  for (const auto& v : *array) total += v;
  return total;
}

template <class T>
void Utils::Quicksort(std::vector<T>& elements, int left, int right) {
  const int n = static_cast<int>(elements.size());
  if (left < 0) left = 0;
  if (right >= n) right = n - 1;
  // Recurse into the left part, loop on the right one: the stack stays shallow on one side.
  while (left < right) {
    int i = left, j = right;
    const T pivot = elements[static_cast<size_t>(left + (right - left) / 2)];
    while (i <= j) {
      while (elements[static_cast<size_t>(i)] < pivot) ++i;
      while (pivot < elements[static_cast<size_t>(j)]) --j;
      if (i <= j) {
        std::swap(elements[static_cast<size_t>(i)], elements[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    }
    if (left < j) Quicksort(elements, left, j);
    left = i;
  }
}

}  // namespace game
