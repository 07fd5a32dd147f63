/*
 * Loads and saves the game's stored documents and ghost tracks, reads the text table and generates
 * identifier text. Record reads go through ReadDocument, which sorts the outcome into a status,
 * then through ParseRecord, which checks and mends the JSON; text that fails is moved aside and a
 * fresh record returned. The list _heldBack links reading to writing: a file that exists but could
 * not be read is entered there, and WriteFile refuses that path afterwards. A record therefore has
 * to be read before it is written, or the refusal has nothing to go on.
 */
#include "game/data/FileManager.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <random>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Storage.h"
#include "game/data/MetaInfo.h"
#include "game/support/TextList.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(FileManager);

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Records are flat; deeper nesting can only be an unknown key, and has a bound all the same.
constexpr size_t kMaxRecordDepth = 64;

// Shared by both record types; R supplies Fields and Mend. The work goes into a local record and
// out is assigned only after the last check, so a failed parse leaves the caller's record alone.
// The order matters: Fields lays the document's values over the defaults, then Mend repairs the
// result as a whole.
template <class R>
bool ParseRecord(std::string_view text, R& out, std::string& why, std::vector<std::string>& notes) {
  if (text.substr(0, kBom.size()) == kBom) {
    notes.emplace_back("starts with a byte-order mark, which was skipped");
    text.remove_prefix(kBom.size());
  }
  std::string error;
  // A key the game does not know may hold any number; only the fields' own values are narrowed.
  engine::JsonReadOptions options;
  options.wideNumbers = true;
  options.maxDepth = kMaxRecordDepth;
  engine::JsonReadNotes read;
  auto json = engine::ParseJson(text, &error, options, &read);
  if (!json) {
    why = "is not JSON (" + error + ")";
    return false;
  }
  if (!json->is_object()) {
    why = "is not a JSON object";
    return false;
  }
  if (read.bytesAfterNul > 0)
    notes.push_back("has a NUL byte; the " + std::to_string(read.bytesAfterNul) + " bytes after it were ignored");
  R record;
  engine::FieldIO io = engine::FieldIO::MendingReader(*json);
  record.Fields(io);
  if (!io.errors().empty()) {
    why = "has a " + io.errors().front();
    return false;
  }
  for (const auto& key : io.UnknownKeys()) notes.push_back("unknown key \"" + key + "\" ignored");
  for (const auto& m : io.mended()) notes.push_back(m);
  for (auto& fix : record.Mend()) notes.push_back(std::move(fix));
  out = std::move(record);
  return true;
}

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::mt19937& NodeRandom() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

}  // namespace

// ---------------------------------------------------------------- plain files

FileManager::ReadStatus FileManager::ReadDocument(const std::string& path, std::string& text) {
  // Cleared first, so a status other than Ok hands back an empty text.
  text.clear();
  const auto full = engine::Storage::Resolve(path);
  const std::string where = "\"" + (full ? full->string() : path) + "\"";
  auto r = engine::Storage::ReadFile(path, kMaxDocumentBytes);
  switch (r.status) {
    case engine::Storage::ReadStatus::TooBig:
      Debug::Log("FileManager: " + where + " is larger than " + std::to_string(kMaxDocumentBytes) +
                 " bytes; reading stopped");
      return ReadStatus::TooBig;
    case engine::Storage::ReadStatus::Missing: {
      const std::string message = "Could not find file " + where + ".";
      engine::Console::Print("The file could not be read:");
      engine::Console::Print(message);
      Debug::Log(message);
      engine::Storage::CreateDirectory("/Json");
      return ReadStatus::Missing;
    }
    case engine::Storage::ReadStatus::Unreadable:
      // It is there, so it may hold the player's progress: never treat it as a first start.
      HoldBack(path);
      engine::Console::Print("The file could not be read:");
      engine::Console::Print("Could not open file " + where + ": " + r.reason + ".");
      Debug::Log("FileManager: " + where + " exists but cannot be read (" + r.reason +
                 "); it is left untouched and nothing will be saved over it in this run");
      return ReadStatus::Unreadable;
    case engine::Storage::ReadStatus::Ok:
      break;
  }
  // A zero-byte file holds nothing worth keeping, so unlike a malformed one it is not moved aside;
  // ReadRecordFile counts it as a first start.
  if (r.data.empty()) {
    Debug::Log("FileManager: " + where + " is empty; treated as missing");
    return ReadStatus::Empty;
  }
  text = std::move(r.data);
  return ReadStatus::Ok;
}

// Compares resolved paths, so two spellings of one file make a single entry; a path that does not
// resolve is compared as given. IsHeldBack builds its key the same way, and the two must stay
// alike, or a held-back file could be overwritten.
void FileManager::HoldBack(const std::string& path) {
  const std::string key = engine::Storage::Resolve(path).value_or(path).string();
  for (const auto& p : _heldBack)
    if (engine::Storage::Resolve(p).value_or(p).string() == key) return;
  _heldBack.push_back(path);
}

bool FileManager::IsHeldBack(const std::string& path) const {
  const std::string key = engine::Storage::Resolve(path).value_or(path).string();
  for (const auto& p : _heldBack)
    if (engine::Storage::Resolve(p).value_or(p).string() == key) return true;
  return false;
}

std::string FileManager::ReadFile(const std::string& path) {
  std::string text;
  ReadDocument(path, text);
  return text;
}

bool FileManager::WriteFile(const std::string& text, const std::string& path) {
  if (IsHeldBack(path)) {
    Debug::Log("FileManager: not saved to " + path + ": the stored file could not be read at start, so it is kept as it is");
    return false;
  }
  return engine::Storage::WriteAtomic(path, text);
}

std::string FileManager::KeepAside(const std::string& path) {
  const std::string base = path + ".bad-" + LocalStamp();
  std::string target = base;
  // The suffix runs from -2 to -999 when several files are set aside within one second. If the
  // last name is taken too, the check below gives up rather than let the rename replace an earlier
  // copy.
  for (int n = 2; engine::Storage::Exists(target) && n < 1000; ++n) target = base + "-" + std::to_string(n);
  if (engine::Storage::Exists(target) || !engine::Storage::Rename(path, target)) {
    Debug::Log("FileManager: could not keep " + path + " aside");
    return "";
  }
  return target;
}

// ---------------------------------------------------------------- records

bool FileManager::ParseUserInfo(std::string_view text, Consts::UserInfo& out, std::string& why,
                                std::vector<std::string>& notes) {
  return ParseRecord(text, out, why, notes);
}

bool FileManager::ParseHardInfo(std::string_view text, Consts::HardWareInfo& out, std::string& why,
                                std::vector<std::string>& notes) {
  return ParseRecord(text, out, why, notes);
}

// Missing, empty and unreadable files give a fresh record at once; only text that was read but
// refused, or a file over the size limit, is moved aside. An unreadable file leaves wasMissing
// false, so the caller does not take it for a first start.
template <class R>
R FileManager::ReadRecordFile(const std::string& path, bool& wasMissing,
                              bool (*parse)(std::string_view, R&, std::string&, std::vector<std::string>&)) {
  std::string text;
  const ReadStatus status = ReadDocument(path, text);
  wasMissing = status == ReadStatus::Missing || status == ReadStatus::Empty;
  if (wasMissing || status == ReadStatus::Unreadable) return R{};
  R record;
  // Stands for the TooBig case, where parse is not called; a failing parse overwrites it with its
  // own reason.
  std::string why = "is too big";
  std::vector<std::string> notes;
  if (status == ReadStatus::Ok && parse(text, record, why, notes)) {
    for (const auto& note : notes) Debug::Log("FileManager: " + path + ": " + note);
    return record;
  }
  const std::string kept = KeepAside(path);
  Debug::Log("FileManager: " + path + " " + why + "; " +
             (kept.empty() ? std::string("left in place") : "kept as " + kept) + ", using a fresh record");
  return R{};
}

Consts::UserInfo FileManager::ReadUserInfo(bool& isFirst) {
  return ReadRecordFile<Consts::UserInfo>(kUserInfoPath, isFirst, &ParseUserInfo);
}

Consts::HardWareInfo FileManager::ReadHardInfo() {
  bool missing = false;
  return ReadRecordFile<Consts::HardWareInfo>(kHardInfoPath, missing, &ParseHardInfo);
}

bool FileManager::WriteUserInfo(Consts::UserInfo& userInfo) {
  // The count stops at the largest int32 rather than wrap: a restore compares counts, and a
  // negative one would lose to any delivered game.
  if (userInfo.saveCount < std::numeric_limits<std::int32_t>::max())
    ++userInfo.saveCount;
  else
    Debug::Log("FileManager.WriteUserInfo: saveCount is at its limit and stays there");
  return WriteFile(Consts::ToDocument(userInfo), kUserInfoPath);
}

bool FileManager::WriteHardInfo(const Consts::HardWareInfo& info) {
  return WriteFile(Consts::ToDocument(info), kHardInfoPath);
}

// ---------------------------------------------------------------- ghost tracks

std::mt19937& FileManager::TrackRandom() {
  static std::mt19937 rng(std::random_device{}());
  return rng;
}

Consts::RecordCar FileManager::ReadRecordCar(std::int32_t index) {
  // A recording play takes the developer's choice as it is: -1 names no track, so it races
  // against a ghost that stands still.
  if (Consts::MetaInfo::debugRecord) return ReadRecordCar(index, Consts::MetaInfo::multiGhostIndex);
  std::uniform_int_distribution<std::int32_t> pick(0, kShippedTracks - 1);
  return ReadRecordCar(index, pick(TrackRandom()));
}

// Each failure returns a track without frames instead of an error, so the caller needs no failure
// path. Find runs first so that an empty result from ReadBytes can be logged as a size problem and
// not as a missing track.
Consts::RecordCar FileManager::ReadRecordCar(std::int32_t index, std::int32_t k) {
  const std::string path = "Json/recordData/" + std::to_string(index) + "_" + std::to_string(k);
  if (!engine::Resources::Find(path, {".json"})) {
    Debug::Log("FileManager.ReadRecordCar: no track " + path + "; the ghost stands still");
    return {};
  }
  auto bytes = engine::Resources::ReadBytes(path, {".json"}, Consts::RecordCar::kMaxTextBytes);
  if (!bytes) {
    Debug::Log("FileManager.ReadRecordCar: " + path + " is larger than " + std::to_string(Consts::RecordCar::kMaxTextBytes) +
               " bytes; the ghost stands still");
    return {};
  }
  if (bytes->empty()) return {};
  Consts::RecordCar track;
  std::string why;
  if (!Consts::ParseTrackText(*bytes, track, why)) {
    Debug::Log("FileManager.ReadRecordCar: " + path + " " + why + "; the ghost stands still");
    return {};
  }
  // Undoes the factor of ten from StoredTrackText: a stored 123 becomes 12.3.
  track.Divide(10.0f);
  return track;
}

// Not repeatable on the same record: values are scaled in place, so 12.34 becomes 123 and a second
// call would make it 1230. The length is taken from listPosition before the text is built, so the
// two agree in the document.
std::string FileManager::StoredTrackText(Consts::RecordCar& recordCar) {
  recordCar.length = static_cast<std::int32_t>(recordCar.listPosition.size());
  recordCar.Scale(10.0f, true);
  return Consts::ToTrackText(recordCar);
}

// The record is converted before a free number is looked for, so it is left in stored form even
// when false is returned.
bool FileManager::WriteRecordCar(Consts::RecordCar& recordCar, std::int32_t index) {
  const std::string text = StoredTrackText(recordCar);
  // Nothing else makes the folder; a recording play needs it.
  engine::Storage::CreateDirectory("/Json");
  engine::Storage::CreateDirectory("/Json/recordData");
  constexpr int kMaxNumber = 1000;
  for (int n = 0; n < kMaxNumber; ++n) {
    const std::string path = kRecordDataFolder + std::to_string(index) + "_" + std::to_string(n) + ".json";
    // One byte tells an empty file from a used one.
    const auto old = engine::Storage::ReadFile(path, 1);
    // A file that cannot be read counts as used, as does one over the one-byte limit, so neither
    // is overwritten. With 5_0.json and 5_1.json filled, the next track of map 5 goes to 5_2.json.
    const bool free = old.status == engine::Storage::ReadStatus::Missing ||
                      (old.status == engine::Storage::ReadStatus::Ok && old.data.empty());
    if (!free) continue;
    const bool ok = WriteFile(text, path);
    if (ok) Debug::Log("FileManager.WriteRecordCar: track of map " + std::to_string(index) + " written to " + path);
    return ok;
  }
  Debug::Log("FileManager.WriteRecordCar: map " + std::to_string(index) + " has " + std::to_string(kMaxNumber) +
             " tracks already; this one is not written");
  return false;
}

// ---------------------------------------------------------------- device identifier

bool FileManager::IsUsableUUID(std::string_view text) {
  if (text.empty()) return false;
  // Unsigned, so bytes from 0x80 up compare as large and fail the upper bound instead of turning
  // negative. Control characters fail too, so a file ending in a newline is refused.
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::string FileManager::ReadUUID() {
  std::string text;
  const ReadStatus s = ReadDocument(kUUIDPath, text);
  if (s == ReadStatus::Ok && IsUsableUUID(text)) return text;
  // Missing, empty and unreadable files skip this branch and simply give "". After an unreadable
  // one WriteUUID is refused as well, so a replacement identifier is not stored in this run.
  if (s == ReadStatus::Ok || s == ReadStatus::TooBig) {
    const std::string kept = KeepAside(kUUIDPath);
    Debug::Log(std::string("FileManager: ") + kUUIDPath +
               (s == ReadStatus::TooBig ? " is too big" : " holds characters that are not printable ASCII") +
               "; " + (kept.empty() ? std::string("left in place") : "kept as " + kept) +
               ", a new identifier is made");
  }
  return "";
}

bool FileManager::WriteUUID(const std::string& uuid) { return WriteFile(uuid, kUUIDPath); }

// ---------------------------------------------------------------- text table

std::vector<std::string> FileManager::ReadText(Consts::LANGUAGE languageCode) {
  const char* key = Consts::TextData::Key(languageCode);
  if (!*key) {
    Debug::Log("FileManager.ReadText: language " + std::to_string(static_cast<int>(languageCode)) +
               " is not one of the 16");
    return {};
  }
  auto asset = engine::Resources::LoadText("Json/textData");
  if (!asset) {
    Debug::Log("FileManager.ReadText: the text table Json/textData is missing");
    return {};
  }
  std::string_view text = asset->text;
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  std::string error;
  auto json = engine::ParseJson(text, &error);
  if (!json || !json->is_object()) {
    Debug::Log("FileManager.ReadText: Json/textData is not a JSON object" + (error.empty() ? "" : " (" + error + ")"));
    return {};
  }
  // Field by field, so one damaged language leaves the others readable.
  Consts::TextData data;
  // Reader collects errors per field and the loop below only logs them, in contrast to
  // ParseRecord, where one error rejects the whole document.
  engine::FieldIO io = engine::FieldIO::Reader(*json);
  data.Fields(io);
  for (const auto& e : io.errors()) Debug::Log("FileManager.ReadText: Json/textData " + e);
  if (!json->contains(key)) Debug::Log(std::string("FileManager.ReadText: Json/textData has no \"") + key + "\" list");
  return data.GetLanguage(languageCode);
}

// ---------------------------------------------------------------- time and identifier

std::int64_t LocalNowTicks() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  const std::time_t secs = ts.tv_sec;
  localtime_r(&secs, &tm);
  // tm_gmtoff is the offset from UTC in seconds, daylight saving included, so adding it gives
  // local wall-clock time; at UTC+2 that is 7200 more. The result can jump back when the clocks
  // change, so differences between two calls are not reliable durations.
  const std::int64_t localSeconds = static_cast<std::int64_t>(ts.tv_sec) + tm.tm_gmtoff;
  return kTicksAt1970 + localSeconds * 10000000LL + ts.tv_nsec / 100;
}

std::uint64_t UUID::get_system_time() {
  const auto ticks = static_cast<std::uint64_t>(LocalNowTicks() - kTicksAt1970);
  return ticks * 10u + 0x01B21DD213814000ULL;
}

std::uint64_t UUID::time() { return static_cast<std::uint64_t>((LocalNowTicks() - kTicksAt1970) / 10000000LL); }

// A linear congruential step: the state advances, then its bits 16 to 30 form the result, 0 to
// 32767. From seed 1 the state becomes 2745024 and the result is 41. The seed is 64 bits wide, but
// only its low 32 bits reach the result.
std::uint16_t UUID::_rand() {
  g_nSeed = g_nSeed * 214013u + 2531011u;
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(g_nSeed) >> 16) & 0x7FFF);
}

// Seven draws fill bytes 0 to 13, low byte first, and the last two stay 0. A draw of 4660 (0x1234)
// stores 0x34, then 0x12. Format uses the first six bytes.
void UUID::get_random(std::uint8_t (&p_seed)[16]) {
  std::uniform_int_distribution<int> draw(0, 65534);
  for (int k = 0; k < 16; ++k) p_seed[k] = 0;
  for (int k = 0; k < 7; ++k) {
    const int r = draw(NodeRandom());
    p_seed[2 * k] = static_cast<std::uint8_t>(r & 0xFF);
    p_seed[2 * k + 1] = static_cast<std::uint8_t>((r >> 8) & 0xFF);
  }
}

std::string UUID::Format(std::uint64_t t, std::uint16_t clock, const std::uint8_t (&node)[16]) {
  mobi_uuid_t u;
  u.time_low = static_cast<std::uint32_t>(t & 0xFFFFFFFFu);
  u.time_mid = static_cast<std::uint16_t>((t >> 32) & 0xFFFF);
  u.time_hi_and_version = static_cast<std::uint16_t>(((t >> 48) & 0xFFFF) | 0x1000);
  // The top two bits are forced to 10, the variant mark of RFC 4122 identifiers, which leaves 14
  // bits of clock: 0x1234 gives 0x92 and 0x34, printed as 9234.
  u.clock_seq_hi_and_reserved = static_cast<std::uint8_t>(((clock >> 8) & 0x3F) | 0x80);
  u.clock_seq_low = static_cast<std::uint8_t>(clock & 0xFF);
  for (int i = 0; i < 6; ++i) u.node[i] = node[i];
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", u.time_low, u.time_mid,
                u.time_hi_and_version, u.clock_seq_hi_and_reserved, u.clock_seq_low, u.node[0], u.node[1], u.node[2],
                u.node[3], u.node[4], u.node[5]);
  return buf;
}

std::string UUID::M_Create_UUID() {
  const std::uint64_t t = get_system_time();
  std::uint8_t node[16];
  get_random(node);
  // In RFC 4122 this bit marks a multicast address, which no network card has as its own, so a
  // random node cannot be mistaken for a real one.
  node[0] |= 1;
  // The seed has to be set before _rand is called. It changes once a second, so identifiers made
  // within the same second share their clock part and differ through time and node.
  g_nSeed = time();
  const std::uint16_t clock = _rand();
  return Format(t, clock, node);
}

}  // namespace game
