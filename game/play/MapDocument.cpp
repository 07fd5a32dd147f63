#include "game/play/MapDocument.h"

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "game/data/GameTypes.h"

namespace game {
namespace {
constexpr const char* kListKeys[4] = {"InGamePlane", "InGameObject", "InGamePlayer", "InGameMissionObject"};
constexpr const char* kFieldKeys[3] = {"Name", "Transform", "Option"};

// Fills the four lists straight from the parser's events: a map of a few thousand entries is read
// in one pass, with no document tree built and taken apart again. It keeps what reading the
// document as a Json and each entry with ReadRecord would keep: a repeated key takes the later
// value, a missing or null list is empty, and the log lines of each list wait until the whole text
// has parsed (a refused document logs only why it was refused).
class MapReader : public engine::JsonEvents {
 public:
  explicit MapReader(const std::string& context) : context_(context) {}

  void Null() override { Value(Kind::Null); }
  void Boolean(bool) override { Value(Kind::Other); }
  void Integer(std::int64_t v) override { Number(v >= kIntMin && v <= kIntMax, v); }
  void Unsigned(std::uint64_t v) override { Number(v <= static_cast<std::uint64_t>(kIntMax), static_cast<std::int64_t>(v)); }
  void Float(float) override { Value(Kind::Other); }
  void String(std::string& v) override { Value(Kind::String, 0, &v); }
  void StartObject() override { Value(Kind::Object); }
  void StartArray() override { Value(Kind::Array); }
  void Key(std::string& k) override {
    if (skip_) return;
    if (at_ == At::Root) list_ = IndexOf(kListKeys, k);
    else if (at_ == At::Entry) field_ = IndexOf(kFieldKeys, k);
  }
  void EndObject() override {
    if (skip_) {
      --skip_;
    } else if (at_ == At::Entry) {
      FinishEntry();
      at_ = At::List;
    } else if (at_ == At::Root) {
      at_ = At::Done;
    }
  }
  void EndArray() override {
    if (skip_) --skip_;
    else if (at_ == At::Numbers) at_ = At::Entry;
    else if (at_ == At::List) at_ = At::Root;
  }

  bool rootIsObject() const { return rootIsObject_; }

  // After the text has parsed: the lists into `out`, their log lines written; false (and the line
  // saying why) when a list is past its bound.
  bool Finish(GSE_MainClass& out) {
    for (size_t k = 0; k < 4; ++k)
      if (lists_[k].isList && lists_[k].count > kMaxMapEntriesPerList) {
        Debug::Log("GameScene map " + context_ + " refused: \"" + kListKeys[k] + "\" has " +
                   std::to_string(lists_[k].count) + " entries, more than " + std::to_string(kMaxMapEntriesPerList));
        return false;
      }
    std::vector<GSE_SubClass>* into[4] = {&out.InGamePlane, &out.InGameObject, &out.InGamePlayer,
                                          &out.InGameMissionObject};
    for (size_t k = 0; k < 4; ++k) {
      ListRead& l = lists_[k];
      if (l.notList) Debug::Log("GameScene map " + context_ + ": \"" + kListKeys[k] + "\" is not a list; read as empty");
      for (const std::string& note : l.notes) Debug::Log(note);
      *into[k] = std::move(l.entries);
    }
    return true;
  }

 private:
  static constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
  static constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
  enum class Kind { Null, Number, String, Other, Object, Array };
  // Where the next value lands: the root, a value of the root object, an element of a list, a
  // value of an entry, or a number of an entry's Transform or Option.
  enum class At { Start, Root, List, Entry, Numbers, Done };

  struct ListRead {
    bool isList = false;
    bool notList = false;  // neither a list nor null: logged, read as empty
    size_t count = 0;      // elements, kept or not
    std::vector<GSE_SubClass> entries;
    std::vector<std::string> notes;  // one line per element left out
  };

  template <size_t N>
  static int IndexOf(const char* const (&keys)[N], const std::string& k) {
    for (size_t i = 0; i < N; ++i)
      if (k == keys[i]) return static_cast<int>(i);
    return -1;
  }

  void Number(bool fitsInt32, std::int64_t v) {
    Value(fitsInt32 ? Kind::Number : Kind::Other, static_cast<std::int32_t>(fitsInt32 ? v : 0));
  }

  // A container that nothing is read from is passed over whole.
  void SkipIfContainer(Kind k) {
    if (k == Kind::Object || k == Kind::Array) skip_ = 1;
  }

  std::vector<std::int32_t>& Numbers() { return field_ == 1 ? entry_.Transform : entry_.Option; }

  void Value(Kind k, std::int32_t number = 0, std::string* text = nullptr) {
    if (skip_) {
      if (k == Kind::Object || k == Kind::Array) ++skip_;
      return;
    }
    switch (at_) {
      case At::Start:
        rootIsObject_ = k == Kind::Object;
        at_ = rootIsObject_ ? At::Root : At::Done;
        if (!rootIsObject_) SkipIfContainer(k);
        return;
      case At::Root:
        if (list_ < 0) return SkipIfContainer(k);
        lists_[list_] = ListRead{};
        if (k == Kind::Array) {
          lists_[list_].isList = true;
          at_ = At::List;
          return;
        }
        lists_[list_].notList = k != Kind::Null;
        return SkipIfContainer(k);
      case At::List:
        index_ = lists_[list_].count++;
        if (k == Kind::Object) {
          entry_ = GSE_SubClass();
          wrong_[0] = wrong_[1] = wrong_[2] = false;
          field_ = -1;
          at_ = At::Entry;
          return;
        }
        Note(Where() + " skipped: not a JSON object");
        return SkipIfContainer(k);
      case At::Entry:
        if (field_ < 0) return SkipIfContainer(k);
        if (field_ == 0) {
          wrong_[0] = k != Kind::String;
          if (text) entry_.Name = std::move(*text);
          return SkipIfContainer(k);
        }
        Numbers().clear();
        wrong_[field_] = k != Kind::Array;
        if (k != Kind::Array) return SkipIfContainer(k);
        if (field_ == 1) entry_.Transform.reserve(9);
        at_ = At::Numbers;
        return;
      case At::Numbers:
        if (k == Kind::Number) Numbers().push_back(number);
        else wrong_[field_] = true;
        return SkipIfContainer(k);
      case At::Done:
        return SkipIfContainer(k);
    }
  }

  void FinishEntry() {
    for (size_t f = 0; f < 3; ++f)
      if (wrong_[f]) return Note(Where() + " skipped: field \"" + kFieldKeys[f] + "\" has the wrong type");
    if (entry_.Transform.size() < 9)
      return Note(Where() + " skipped: \"Transform\" has " + std::to_string(entry_.Transform.size()) +
                  " numbers, needs 9");
    // Past the bound the document is refused whole: nothing more is kept.
    if (lists_[list_].count <= kMaxMapEntriesPerList) lists_[list_].entries.push_back(std::move(entry_));
  }

  std::string Where() const {
    return "GameScene map " + context_ + ": " + kListKeys[list_] + "[" + std::to_string(index_) + "]";
  }
  void Note(std::string line) {
    if (lists_[list_].count <= kMaxMapEntriesPerList) lists_[list_].notes.push_back(std::move(line));
  }

  const std::string& context_;
  At at_ = At::Start;
  int skip_ = 0;   // depth inside a container passed over
  int list_ = -1;  // the list a value of the root belongs to (-1: none)
  int field_ = -1;
  bool rootIsObject_ = false;
  size_t index_ = 0;
  ListRead lists_[4];
  GSE_SubClass entry_;
  bool wrong_[3] = {};  // the entry's latest Name, Transform, Option is of the wrong type
};

// The form WriteMapDocument gives every map, shipped ones included: no white space, each list at
// most once, each entry's three fields in their order, names of printable ASCII without escapes,
// whole numbers that fit 32 bits, nine or more transform numbers, every bound kept. Such a text
// holds nothing to log or to mend, so it is read here in one pass over its bytes, several times
// faster than the library's lexer. At the first byte off that form the scan gives up and the text
// goes to the full reader above, which answers for everything else.
class CompactMapScan {
 public:
  explicit CompactMapScan(std::string_view text) : s_(text) {}

  bool Read(GSE_MainClass& out) {
    std::vector<GSE_SubClass>* into[4] = {&out.InGamePlane, &out.InGameObject, &out.InGamePlayer,
                                          &out.InGameMissionObject};
    bool seen[4] = {};
    if (!Take('{')) return false;
    values_ = 1;
    if (!Take('}')) {
      do {
        int k = 0;
        while (k < 4 && !TakeKey(kListKeys[k])) ++k;
        if (k == 4 || seen[k] || !Take('[')) return false;
        seen[k] = true;
        ++values_;
        if (!List(*into[k])) return false;
      } while (Take(','));
      if (!Take('}')) return false;
    }
    return p_ == s_.size() && values_ <= kMaxMapValues;
  }

 private:
  bool Take(char c) {
    if (p_ >= s_.size() || s_[p_] != c) return false;
    ++p_;
    return true;
  }
  // "key": with its quotes and colon.
  bool TakeKey(std::string_view key) {
    if (s_.size() - p_ < key.size() + 3 || s_[p_] != '"' || s_.compare(p_ + 1, key.size(), key) != 0 ||
        s_[p_ + 1 + key.size()] != '"' || s_[p_ + 2 + key.size()] != ':')
      return false;
    p_ += key.size() + 3;
    return true;
  }
  bool List(std::vector<GSE_SubClass>& list) {
    if (Take(']')) return true;
    do {
      if (list.size() >= kMaxMapEntriesPerList) return false;
      GSE_SubClass e;
      if (!Entry(e)) return false;
      list.push_back(std::move(e));
    } while (Take(','));
    return Take(']');
  }
  bool Entry(GSE_SubClass& e) {
    values_ += 4;  // the entry, its name and its two lists
    e.Transform.reserve(9);
    return Take('{') && TakeKey("Name") && Text(e.Name) && Take(',') && TakeKey("Transform") && Numbers(e.Transform) &&
           e.Transform.size() >= 9 && Take(',') && TakeKey("Option") && Numbers(e.Option) && Take('}');
  }
  bool Text(std::string& out) {
    if (!Take('"')) return false;
    const size_t begin = p_;
    for (; p_ < s_.size() && s_[p_] != '"'; ++p_) {
      const auto c = static_cast<unsigned char>(s_[p_]);
      if (c < 0x20 || c > 0x7e || c == '\\') return false;
    }
    if (p_ >= s_.size()) return false;
    out.assign(s_.substr(begin, p_ - begin));
    ++p_;
    return true;
  }
  bool Numbers(std::vector<std::int32_t>& out) {
    if (!Take('[')) return false;
    if (Take(']')) return true;
    do {
      std::int32_t v = 0;
      if (!Number(v)) return false;
      out.push_back(v);
      ++values_;
    } while (Take(','));
    return Take(']');
  }
  // What follows a number must be ',' or ']': a fraction, an exponent or a leading zero fails there.
  bool Number(std::int32_t& out) {
    const bool negative = Take('-');
    const size_t begin = p_;
    std::int64_t v = 0;
    while (p_ < s_.size() && p_ - begin < 10 && s_[p_] >= '0' && s_[p_] <= '9') v = v * 10 + (s_[p_++] - '0');
    const size_t digits = p_ - begin;
    if (digits == 0 || (digits > 1 && s_[begin] == '0') || (negative && v == 0)) return false;
    if (negative) v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(v);
    return true;
  }

  std::string_view s_;
  size_t p_ = 0;
  size_t values_ = 0;
};
}  // namespace

bool ReadMapDocument(std::string_view text, GSE_MainClass& out, const std::string& context) {
  out = GSE_MainClass();
  if (text.size() > kMaxMapDocumentBytes) {
    Debug::Log("GameScene map " + context + " refused: " + std::to_string(text.size()) + " bytes, more than " +
               std::to_string(kMaxMapDocumentBytes));
    return false;
  }
  if (CompactMapScan(text).Read(out)) return true;
  out = GSE_MainClass();
  std::string err;
  engine::JsonReadOptions options;
  options.maxDepth = kMaxMapDepth;
  options.maxValues = kMaxMapValues;
  engine::JsonReadNotes notes;
  MapReader reader(context);
  if (!engine::ReadJsonEvents(text, reader, options, &err, &notes) || !reader.rootIsObject()) {
    Debug::Log("GameScene map " + context + " is not a JSON object" + (err.empty() ? "" : ": " + err));
    return false;
  }
  if (notes.bytesAfterNul > 0)
    Debug::Log("GameScene map " + context + " has a NUL byte; the " + std::to_string(notes.bytesAfterNul) +
               " bytes after it were ignored");
  return reader.Finish(out);
}

MapLoad LoadMapDocument(const std::string& path, GSE_MainClass& out, std::string& why) {
  out = GSE_MainClass();
  const auto file = engine::Resources::Find(path, {".json", ".txt", ".bytes"});
  if (!file) {
    why = "no map document " + path;
    Debug::Log("GameScene map document cannot be found: " + path);
    return MapLoad::Missing;
  }
  // The size is known before a byte is read: a huge file costs nothing.
  std::error_code ec;
  const auto size = std::filesystem::file_size(*file, ec);
  if (!ec && size > kMaxMapDocumentBytes) {
    why = "the map document " + path + " has " + std::to_string(size) + " bytes, more than " +
          std::to_string(kMaxMapDocumentBytes);
    Debug::Log("GameScene map " + path + " refused: " + std::to_string(size) + " bytes, more than " +
               std::to_string(kMaxMapDocumentBytes));
    return MapLoad::Refused;
  }
  auto text = engine::Resources::ReadBytes(path, {".json", ".txt", ".bytes"}, kMaxMapDocumentBytes);
  if (!text) {
    why = "the map document " + path + " cannot be read (see the log)";
    return MapLoad::Refused;
  }
  if (text->empty()) {
    Debug::Log("GameScene map " + path + " is empty; the stage is built with nothing in it");
    return MapLoad::Empty;
  }
  if (!ReadMapDocument(*text, out, path)) {
    why = "the map document " + path + " is refused (see the log)";
    return MapLoad::Refused;
  }
  if (out.EntryCount() == 0) {
    Debug::Log("GameScene map " + path + " has no entries; the stage is built with nothing in it");
    return MapLoad::Empty;
  }
  return MapLoad::Ok;
}

std::string WriteMapDocument(const GSE_MainClass& doc) { return engine::DumpJson(engine::WriteRecord(doc)); }

std::string MapDocumentPath(int gameMode, std::int32_t stageNumber) {
  if (gameMode == GM_CHALLENGE) return "Json/mapData/challenge";
  if (gameMode == GM_MULTI) {
    std::string n = std::to_string(stageNumber);
    if (stageNumber >= 0 && n.size() < 2) n = "0" + n;
    return "Json/mapData/M" + n;
  }
  return "Json/mapData/" + std::to_string(stageNumber);
}

EntryPose PoseOf(const GSE_SubClass& e) {
  auto v = [&](size_t i) { return static_cast<float>(e.Transform[i]) / 10.0f; };
  return EntryPose{engine::Vec3(v(0), v(1), v(2)), engine::Vec3(v(3), v(4), v(5)), engine::Vec3(v(6), v(7), v(8))};
}

float EntryOption(const GSE_SubClass& e, size_t i) {
  if (i >= e.Option.size()) return 0;
  return static_cast<float>(e.Option[i] / 10);
}

std::int32_t ToMapInt(float value) {
  const float scaled = value * 10.0f;
  if (!std::isfinite(scaled)) return 0;
  const float r = std::nearbyint(scaled);  // the default rounding mode sends halves to even
  if (r >= 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

}  // namespace game
