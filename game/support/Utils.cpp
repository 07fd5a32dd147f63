/*
 * Shared helpers for click feedback, screen and image access, scene graph edits, text and number
 * formatting, input checks, conversions and curve maths. Work on characters goes through one UTF-8
 * decoder, so counting, checking and shuffling agree on what a character is. Conversions from JSON
 * meet in LooseNumber, which uses ParseWhole for strings; the public functions add their own range
 * checks and answer 0 for input they can't use. The cached aspect ratio and the random generator
 * outlive a call.
 */
#include "game/support/Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/Storage.h"
#include "engine/Template.h"
#include "engine/platform/Screen.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteDecode.h"
#include "game/support/AudioManager.h"

namespace game {
namespace {

// Downloaded catalogue pictures are small; this only keeps a hostile file out of memory.
constexpr size_t kMaxPictureBytes = 32u << 20;

// One code point of UTF-8 text and the bytes it took. Broken sequences read as U+FFFD, one byte
// at a time, so no input stops the walk.
struct CodePoint {
  char32_t value;
  size_t length;
};

// The lead byte gives the sequence length and the top bits, and each following byte adds six more.
// For C3 A9, n is 2 and v starts at 3, then (3 << 6) | 0x29 gives U+00E9. The caller must pass an
// index inside the text.
CodePoint ReadCodePoint(std::string_view s, size_t at) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(at);
  if (c < 0x80) return {c, 1};
  size_t n = 0;
  char32_t v = 0;
  if ((c & 0xE0) == 0xC0) n = 2, v = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, v = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, v = c & 0x07;
  else return {0xFFFD, 1};
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (at + n > s.size()) return {0xFFFD, 1};
  for (size_t i = 1; i < n; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
    v = (v << 6) | (b(at + i) & 0x3F);
  }
  // Smallest value that needs each length, indexed by n. It rejects overlong forms: C0 80 decodes
  // to 0, below 0x80, so it counts as broken. Surrogates and values past U+10FFFF are refused too.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return {0xFFFD, 1};
  return {v, n};
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const CodePoint cp = ReadCodePoint(s, i);
    out.push_back(cp.value);
    // The length is at least 1 even for broken input, which guarantees the loop ends.
    i += cp.length;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form, so U+FFFD is written in their place.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string EncodeUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

// Length in UTF-16 units, as the name fields count.
int Utf16Length(std::string_view s) {
  int n = 0;
  // Code points from U+10000 up take a surrogate pair in UTF-16, so an emoji such as U+1F600
  // counts as 2.
  for (char32_t c : DecodeUtf8(s)) n += c >= 0x10000 ? 2 : 1;
  return n;
}

// Covers composed syllables only; single jamo letters lie outside this range.
bool IsHangulSyllable(char32_t c) { return c >= U'\uAC00' && c <= U'\uD7A3'; }

bool IsSpecial(char32_t c) {
  // The set ends with a space, so a text containing a space counts as special.
  static constexpr std::u32string_view kSpecial = U"~!@#$%^&*()=+|\\/:;?\"<>' ";
  return kSpecial.find(c) != std::u32string_view::npos;
}

std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// A whole-text number: an optional sign, then what from_chars reads, nothing left over.
template <class T>
bool ParseWhole(std::string_view text, T& out) {
  // White space around the number is accepted, but none between the sign and the digits. On
  // failure `out` keeps its old value.
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
    // "+-1" and "- 1" are not numbers.
    if (s.empty() || s.front() == '+' || s.front() == '-' || s.front() == ' ') return false;
  }
  if (s.empty()) return false;
  T v{};
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars would also read "inf" and "nan": only finite numbers count.
    if (!std::isdigit(static_cast<unsigned char>(s.front())) && s.front() != '.') return false;
    r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The pointer check refuses trailing text such as "12px", and an out-of-range number fails
    // through the error code.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    out = negative ? -v : v;
  } else {
    using U = std::make_unsigned_t<T>;
    // The digits are read as an unsigned magnitude, because the lowest value of T has no positive
    // counterpart in T.
    U mag{};
    r = std::from_chars(s.data(), s.data() + s.size(), mag);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    // The negative side reaches one further: for 32 bits the limit is 2147483648 with a minus sign
    // and 2147483647 without.
    const U limit = negative ? static_cast<U>(std::numeric_limits<T>::max()) + 1 : std::numeric_limits<T>::max();
    if (mag > limit) return false;
    // Subtracting 1 before the negation and again after it avoids overflow: 2147483648 becomes
    // 2147483647, then -2147483647, then -2147483648. For "-0" the magnitude wraps, the cast gives
    // -1, and the result is 0.
    out = negative ? static_cast<T>(-static_cast<T>(mag - 1) - 1) : static_cast<T>(mag);
  }
  return true;
}

// std::round takes halves away from zero, so exact halves are rounded at half scale and doubled:
// 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
double RoundHalfToEven(double v) {
  const double r = std::round(v);
  if (std::fabs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
  return r;
}

// A loose value as a double: numbers, booleans and numeric texts.
bool LooseNumber(const engine::Json& value, double& out, bool& integral, std::int64_t& whole) {
  integral = false;
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      // Too large for int64, so it is passed on as a double only; ToInt then refuses it by range.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        out = static_cast<double>(u);
        return true;
      }
      whole = static_cast<std::int64_t>(u);
    } else {
      whole = value.get<std::int64_t>();
    }
    integral = true;
    out = static_cast<double>(whole);
    return true;
  }
  if (value.is_number_float()) {
    // Goes through float first, so the result has float precision even when the JSON holds more
    // digits.
    out = static_cast<double>(value.get<float>());
    return std::isfinite(out);
  }
  if (value.is_boolean()) {
    whole = value.get<bool>() ? 1 : 0;
    integral = true;
    out = static_cast<double>(whole);
    return true;
  }
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    // The integer reading comes first to keep large whole numbers in text exact; "2.5" fails here
    // and is read as a double below.
    if (ParseWhole(s, whole)) {
      integral = true;
      out = static_cast<double>(whole);
      return true;
    }
    return ParseWhole(s, out);
  }
  return false;
}

std::string ShortestText(double v, int maxDigits, bool asFloat) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  for (int p = 1; p <= maxDigits; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    if (asFloat ? std::strtof(buf, nullptr) == static_cast<float>(v) : std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::string Pad2(std::int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
  return buf;
}

}  // namespace

// ---- click feedback

void Utils::PlayClickSound(const std::string& clip) { AudioManager::Instance()->PlaySFX(clip, 0, 0, false); }

// Shrinks or grows the node to the click scale and back, as two yoyo loops. A running tween is
// killed and the scale set to 1 first; otherwise a quick second click would start from a half-way
// scale and return to that.
void Utils::PlayClickAction(engine::Node* target) {
  if (!target) return;
  engine::TweenManager::KillTarget(target);
  target->SetLocalScale(engine::Vec3(1));
  engine::Tween::Scale(target, engine::Vec3(kClickScale, kClickScale, 1), kClickSeconds)
      .SetLoops(2, engine::LoopType::Yoyo)
      .SetUpdate(true);
}

// Killing the tween alone would leave the node at whatever scale it had reached.
void Utils::StopClickAction(engine::Node* target) {
  if (!target) return;
  engine::TweenManager::KillTarget(target);
  target->SetLocalScale(engine::Vec3(1));
}

void Utils::ClearParticles(engine::Node* target) {
  if (!target) return;
  std::vector<engine::ParticleSystem*> systems;
  target->GetComponentsInChildren<engine::ParticleSystem>(systems, true);
  for (engine::ParticleSystem* ps : systems) {
    ps->Stop(true);
    ps->Clear();
  }
}

// ---- screen and images

engine::Rect Utils::RectTransformToScreenSpace(engine::RectTransform* transform) {
  if (!transform || !transform->node()) {
    Debug::Log("Utils.RectTransformToScreenSpace: no rectangle");
    return engine::Rect{};
  }
  // Runs before position, scale and size are read, so they come from an up-to-date parent chain.
  transform->ReconcileChain();
  engine::Node* n = transform->node();
  const engine::Vec3 scale = n->lossyScale();
  const engine::Vec2 size = transform->rect().size() * engine::Vec2(scale.x, scale.y);
  const engine::Vec2 pos = engine::Vec2(n->position()) - size * 0.5f;
  return engine::Rect{pos.x, pos.y, size.x, size.y};
}

// The image keeps its current sprite on each failure path; it is replaced only after the file has
// been read and decoded.
bool Utils::loadTextureFromFile(engine::Image* image, const std::string& path) {
  if (!image) {
    Debug::Log("Utils.loadTextureFromFile: no image for " + path);
    return false;
  }
  if (!engine::Storage::Exists(path)) {
    Debug::Log("Utils.loadTextureFromFile: no file " + path);
    return false;
  }
  bool tooBig = false;
  const auto bytes = engine::Storage::Read(path, kMaxPictureBytes, &tooBig);
  if (!bytes) {
    Debug::Log("Utils.loadTextureFromFile: cannot read " + path + (tooBig ? " (too big)" : ""));
    return false;
  }
  Debug::Log("loadTexturefromFile length : " + std::to_string(bytes->size()));
  if (bytes->empty()) return false;
  auto sprite = engine::DecodeSprite(*bytes, path, engine::Vec2(0.5f));
  if (!sprite) return false;
  image->SetSprite(std::move(sprite));
  return true;
}

// A negative value marks the ratio as not yet measured. Once stored it stays fixed even if the
// screen changes size; GetScreenAspect measures afresh.
float Utils::GetAspectRatio() {
  if (_aspectRatio < 0) _aspectRatio = GetScreenAspect();
  return _aspectRatio;
}

float Utils::GetScreenAspect() {
  return static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
}

// ---- scene graph

engine::Node* Utils::Find(engine::Node* go, const std::vector<std::string>& list) {
  engine::Node* cur = go;
  for (const std::string& name : list) {
    engine::Node* next = nullptr;
    if (cur)
      for (const auto& child : cur->children())
        if (child->name() == name) {
          next = child.get();
          break;
        }
    if (!next) {
      Debug::Log("Not Found GameObject" + name);
      return nullptr;
    }
    cur = next;
  }
  return cur;
}

// Checks all direct children before going deeper, then searches the first child's whole subtree
// before the second's. With duplicate names the result may therefore be deeper than another match.
// `go` itself isn't tested.
engine::Node* Utils::FindRecursively(engine::Node* go, std::string_view name) {
  if (!go) return nullptr;
  for (const auto& child : go->children())
    if (child->name() == name) return child.get();
  for (const auto& child : go->children())
    if (engine::Node* found = FindRecursively(child.get(), name)) return found;
  return nullptr;
}

void Utils::AddChlidTransform(engine::Node* parent, engine::Node* child) {
  if (!child) return;
  // The local transform is saved before the parent changes and written back afterwards, so the
  // child keeps its offsets relative to the new parent.
  const engine::Vec3 position = child->localPosition();
  const engine::Quat rotation = child->localRotation();
  const engine::Vec3 scale = child->localScale();
  child->SetParent(parent, false);
  child->SetLocalPosition(position);
  child->SetLocalRotation(rotation);
  child->SetLocalScale(scale);
}

void Utils::RemoveAllChild(engine::Node* parent) {
  if (!parent) return;
  const auto children = parent->children();  // Destroy may reorder the live list
  for (const auto& child : children) engine::Node::Destroy(child.get());
}

engine::Component* Utils::CopyComponent(engine::Component* original, engine::Node* destination) {
  if (!original || !destination) {
    Debug::Log(std::string("Utils.CopyComponent: ") + (original ? "destination" : "original") + " is null");
    return nullptr;
  }
  // Creates a component of the same class by name, then carries the settings over by writing the
  // original's Fields to JSON and reading them into the copy. State that Fields doesn't list isn't
  // transferred.
  engine::Component* copy = destination->AddComponent(std::string(original->ClassName()));
  if (!copy) return nullptr;
  engine::Json settings;
  engine::FieldIO writer = engine::FieldIO::Writer(settings);
  original->Fields(writer);
  engine::FieldIO reader = engine::FieldIO::Reader(settings);
  copy->Fields(reader);
  return copy;
}

namespace detail {
// Places the clone beside the original under the same parent, then sets transform and name
// explicitly so they don't depend on what Instantiate assigns.
engine::Node* DuplicateNode(engine::Node* original, const std::string& name) {
  engine::Node* clone = engine::Instantiate(original, original->parent());
  if (!clone) return nullptr;
  clone->SetLocalPosition(original->localPosition());
  clone->SetLocalRotation(original->localRotation());
  clone->SetLocalScale(original->localScale());
  clone->SetName(name);
  return clone;
}
}  // namespace detail

// ---- numbers, time and text

std::string Utils::GetCommaScore(std::int64_t score) {
  // Magnitude as unsigned, so the most negative value has one too.
  std::uint64_t mag = score < 0 ? 0 - static_cast<std::uint64_t>(score) : static_cast<std::uint64_t>(score);
  const std::string digits = std::to_string(mag);
  std::string out = score < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when a multiple of three digits remains. For 1234567 that is at
    // i = 1 (6 left) and i = 4 (3 left), giving "1,234,567"; the test on i prevents a leading
    // comma.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Utils::getHourMinSec0000(std::int64_t sec) {
  if (sec < 0) sec = 0;  // a clock that ran past zero shows zero
  const std::int64_t h = getHourBySec(sec);
  const std::string ms = Pad2(getMinuteBySec(sec)) + ":" + Pad2(getSecondBySec(sec));
  // Minutes and seconds are padded and shown even when zero, so 0 seconds reads "00:00"; hours
  // appear, unpadded, from 1 up.
  return h >= 1 ? std::to_string(h) + ":" + ms : ms;
}

// Drops leading units that are zero and leaves the first shown unit unpadded: 1 minute 5 seconds
// is "1:05", and 5 seconds alone is "5".
std::string Utils::getHourMinSec(std::int64_t sec) {
  if (sec < 0) sec = 0;
  const std::int64_t h = getHourBySec(sec), m = getMinuteBySec(sec), s = getSecondBySec(sec);
  if (h >= 1) return std::to_string(h) + ":" + Pad2(m) + ":" + Pad2(s);
  if (m >= 1) return std::to_string(m) + ":" + Pad2(s);
  return std::to_string(s);
}

std::string Utils::GetPrintableString(std::string_view str) {
  std::string out;
  out.reserve(str.size());
  for (size_t i = 0; i < str.size();) {
    const CodePoint cp = ReadCodePoint(str, i);
    // Code points in the private use area have no standard glyph, so a white square stands in for
    // them. Other text is copied as its original bytes, broken sequences included, rather than
    // being encoded again.
    if (cp.value >= 0xE000 && cp.value <= 0xF8FF) out += "\u25A1";
    else out.append(str.substr(i, cp.length));
    i += cp.length;
  }
  return out;
}

std::string Utils::StringRepeat(std::string_view value, int count) {
  std::string out;
  if (count <= 0) return out;
  out.reserve(value.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out += value;
  return out;
}

// A Fisher-Yates shuffle over code points, so multi-byte characters stay whole. Broken bytes come
// back as U+FFFD.
std::string Utils::ShuffleString(std::string_view s) {
  std::u32string chars = DecodeUtf8(s);
  for (size_t i = 0; i < chars.size(); ++i) {
    // The range includes i itself, so a character may stay where it is; without that, some orders
    // could not occur.
    std::uniform_int_distribution<size_t> pick(0, i);
    std::swap(chars[i], chars[pick(Random())]);
  }
  return EncodeUtf8(chars);
}

// ---- input validation

int Utils::GetHangulCount(std::string_view txt) {
  int n = 0;
  for (char32_t c : DecodeUtf8(txt)) n += IsHangulSyllable(c) ? 1 : 0;
  return n;
}

// A Hangul syllable counts double: it is 1 in the UTF-16 length and is added once more. "한글ab" has
// length 4 and 2 syllables, so the total is 6.
int Utils::GetInputLength(std::string_view text) {
  const int length = Utf16Length(text);
  const int hangul = GetHangulCount(text);
  const int total = length + hangul;
  Debug::Log("OnValidate Count " + std::to_string(length) + " " + std::to_string(length - hangul) + " " +
             std::to_string(hangul) + " " + std::to_string(total));
  return total;
}

bool Utils::CheckingSpecialText(std::string_view txt) {
  for (char32_t c : DecodeUtf8(txt))
    if (IsSpecial(c)) return true;
  return false;
}

// Returns the character to accept it or 0 to refuse it. The combined text is checked, so a special
// character already present blocks further input. With a maximum of 6, "한글a" counts 5: another
// letter fits at 6, another syllable would make 7.
char32_t Utils::ValidateInput(std::string_view text, int charIndex, char32_t addedChar, int MaxLength) {
  (void)charIndex;  // where it lands changes neither the length nor the character set
  std::string added;
  AppendUtf8(added, addedChar);
  Debug::Log("Utils.Validate " + std::string(text) + " " + added + " " + std::to_string(MaxLength));
  const std::string combined = std::string(text) + added;
  if (GetInputLength(combined) > MaxLength || CheckingSpecialText(combined)) return 0;
  return addedChar;
}

// ---- conversions and collections

std::int32_t Utils::ToInt(const engine::Json& value) {
  double d = 0;
  bool integral = false;
  std::int64_t whole = 0;
  if (!LooseNumber(value, d, integral, whole)) {
    Debug::Log("Utils.ToInt: not a number: " + engine::DumpJson(value));
    return 0;
  }
  constexpr auto lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  // Whole values are compared as int64, without passing through a double.
  if (integral) {
    if (whole < lo || whole > hi) {
      Debug::Log("Utils.ToInt: out of range: " + engine::DumpJson(value));
      return 0;
    }
    return static_cast<std::int32_t>(whole);
  }
  const double r = RoundHalfToEven(d);
  // Written as a negated range test so that NaN would be refused too. The check must precede the
  // cast, since converting an out-of-range double to an integer is undefined.
  if (!(r >= lo && r <= hi)) {
    Debug::Log("Utils.ToInt: out of range: " + engine::DumpJson(value));
    return 0;
  }
  return static_cast<std::int32_t>(r);
}

double Utils::ToDouble(const engine::Json& value) {
  double d = 0;
  bool integral = false;
  std::int64_t whole = 0;
  if (!LooseNumber(value, d, integral, whole)) {
    Debug::Log("Utils.ToDouble: not a number: " + engine::DumpJson(value));
    return 0;
  }
  return d;
}

float Utils::ToFloat(const engine::Json& value) {
  double d = 0;
  bool integral = false;
  std::int64_t whole = 0;
  if (!LooseNumber(value, d, integral, whole)) {
    Debug::Log("Utils.ToFloat: not a number: " + engine::DumpJson(value));
    return 0;
  }
  // Checked before narrowing, because a double beyond float's range has no defined conversion.
  if (std::fabs(d) > std::numeric_limits<float>::max()) {
    Debug::Log("Utils.ToFloat: out of range: " + engine::DumpJson(value));
    return 0;
  }
  return static_cast<float>(d);
}

// Unlike ToInt it takes whole numbers only and logs nothing: "2.5" gives 0 here, while ToInt
// rounds the same text to 2.
std::int32_t Utils::GetInt(std::string_view str) {
  std::int32_t v = 0;
  return ParseWhole(str, v) ? v : 0;
}

float Utils::GetFloat(std::string_view str) {
  float v = 0;
  return ParseWhole(str, v) ? v : 0.0f;
}

std::vector<std::int32_t> Utils::ToIntArray(const engine::Json& values) {
  std::vector<std::int32_t> out;
  if (!values.is_array()) return out;
  out.reserve(values.size());
  // An element that isn't a number becomes 0 instead of being dropped, so positions match the
  // source array.
  for (const auto& v : values) out.push_back(ToInt(v));
  return out;
}

std::vector<std::string> Utils::ToStringArray(const engine::Json& values) {
  std::vector<std::string> out;
  if (!values.is_array()) return out;
  out.reserve(values.size());
  for (const auto& v : values) out.push_back(ToText(v));
  return out;
}

engine::Json Utils::ToIntArrayList(const std::vector<std::int32_t>& array) { return ToArrayList(array); }

// Reads the arguments as key, value, key, value. Keys are turned into text, so the number 1 and
// the string "1" are the same key, and emplace keeps the first value.
std::optional<Utils::Dictionary> Utils::ToDictionary(const std::vector<engine::Json>& args) {
  if (args.size() % 2 != 0) {
    Debug::Log("Error: Dictionary requires an even number of arguments!");
    return std::nullopt;
  }
  Dictionary out;
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string key = ToText(args[i]);
    if (!out.emplace(key, args[i + 1]).second) Debug::Log("Utils.ToDictionary: key " + key + " given twice, first kept");
  }
  return out;
}

std::map<std::string, std::string> Utils::StringToDictionary(std::string_view str_p, char separatorDataSet_p,
                                                             char separatorKeyValue_p) {
  std::map<std::string, std::string> out;
  if (str_p.empty()) return out;
  size_t start = 0;
  // The last entry sets start to size + 1, which ends the loop. A trailing separator produces one
  // empty entry, skipped for want of a key/value separator.
  while (start <= str_p.size()) {
    size_t end = str_p.find(separatorDataSet_p, start);
    if (end == std::string_view::npos) end = str_p.size();
    const std::string_view entry = str_p.substr(start, end - start);
    const size_t kv = entry.find(separatorKeyValue_p);
    if (kv != std::string_view::npos) {
      const std::string_view rest = entry.substr(kv + 1);
      const std::string key(entry.substr(0, kv));
      // The value stops at a second key/value separator: with '=', "a=1=2" stores "1" under "a".
      const std::string value(rest.substr(0, rest.find(separatorKeyValue_p)));
      if (!out.emplace(key, value).second) Debug::Log("Utils.StringToDictionary: key " + key + " given twice, first kept");
    }
    start = end + 1;
  }
  return out;
}

engine::Json Utils::ToHashtable(const Dictionary& dictionary) {
  engine::Json out = engine::Json::object();
  for (const auto& [k, v] : dictionary) out[k] = v;
  return out;
}

engine::Json Utils::ToArrayList(const std::vector<engine::Json>& list) {
  engine::Json out = engine::Json::array();
  for (const auto& v : list) out.push_back(v);
  return out;
}

void Utils::MergeDictionary(Dictionary& original, const Dictionary* additional) {
  if (!additional || additional->empty()) return;
  if (original.empty()) {
    original = *additional;
    return;
  }
  // Here the later value wins, unlike in ToDictionary: a key present in both takes the one from
  // `additional`.
  for (const auto& [k, v] : *additional) original[k] = v;
}

// ---- algorithms

float Utils::CalculateProgress(float current, float target, float speed, float deltaTime) {
  if (current == target) return target;
  const float step = speed * deltaTime;
  const float remaining = std::fabs(target - current);
  // Jumps to the target when the step would reach it or fall short by no more than 0.007, which
  // prevents overshoot and a tiny last step. From 0.8 to 1 with speed 2 and 0.1 s, 0.193 <= 0.2
  // returns 1; from 0 it returns 0.2.
  if (remaining - 0.007f <= step) return target;
  return current + (target > current ? step : -step);
}

// A uniform Catmull-Rom segment: t = 0 gives p1 and t = 1 gives p2, while p0 and p3 only shape the
// bend. At t = 0.5 the weights are -1/16, 9/16, 9/16 and -1/16.
engine::Vec3 Utils::PointOnCurve(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                                 const engine::Vec3& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((-t3 + 2 * t2 - t) * p0 + (3 * t3 - 5 * t2 + 2) * p1 + (-3 * t3 + 4 * t2 + t) * p2 + (t3 - t2) * p3);
}

engine::Vec3 Utils::PointOnHermite(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                                   const engine::Vec3& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  // Each tangent is half the distance between the point's neighbours, which makes this the same
  // curve as PointOnCurve in Hermite form, apart from rounding.
  const engine::Vec3 m1 = (p2 - p0) * 0.5f, m2 = (p3 - p1) * 0.5f;
  return (2 * t3 - 3 * t2 + 1) * p1 + (3 * t2 - 2 * t3) * p2 + (t3 - 2 * t2 + t) * m1 + (t3 - t2) * m2;
}

std::mt19937& Utils::Random() {
  // Seeded once, on the first call. Callers share the reference, so each draw moves the sequence
  // on for the others.
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

// 17 significant digits are enough to read any finite double back exactly; for a float, 9 are.
std::string Utils::ToText(double v) { return ShortestText(v, 17, false); }

std::string Utils::ToText(float v) { return ShortestText(v, 9, true); }

// Strings come back without quotes and null as "", whereas arrays and objects are written as JSON.
// Unsigned is tested first because is_number_integer is true for it as well, and values above the
// int64 range would come out wrong through the signed branch.
std::string Utils::ToText(const engine::Json& v) {
  if (v.is_string()) return v.get_ref<const std::string&>();
  if (v.is_boolean()) return ToText(v.get<bool>());
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_number_float()) return ShortestText(v.get<float>(), 9, true);
  if (v.is_null()) return "";
  return engine::DumpJson(v);
}

}  // namespace game
