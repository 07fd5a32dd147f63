#pragma once
// The file service of the private data folder: the progress and settings records, the device
// identifier and the text table. Every write is atomic (engine::Storage), so a crash leaves the
// old or the new document, never a torn one. A stored document that cannot be used is moved
// aside under a dated name beside it, never deleted, and the game goes on with a fresh record.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/Consts.h"
#include "game/data/HardWareInfo.h"
#include "game/data/RecordCar.h"
#include "game/data/UserInfo.h"
#include "game/ui/MonoSingleton.h"

namespace game {

class FileManager : public MonoSingleton<FileManager> {
  CURBSIDE_COMPONENT(FileManager)
 public:
  static constexpr const char* kUserInfoPath = "/Json/userInfo.json";
  static constexpr const char* kHardInfoPath = "/Json/hardwareInfo.json";
  static constexpr const char* kUUIDPath = "/Json/uuid";
  // No record comes near this; a bigger file is not one of ours.
  static constexpr size_t kMaxDocumentBytes = 1u << 20;

  // The whole text of the file, or "" when it is missing, empty, unreadable or too big. A missing
  // file also creates the "/Json" folder, so later writes find it; one that is there but cannot be
  // read is held back (HeldBack).
  std::string ReadFile(const std::string& path);
  bool WriteFile(const std::string& text, const std::string& path);

  // A fresh record (and isFirst) when there is no document; a fresh record, with the bad document
  // kept aside, when it is not a progress record; a fresh record, with the file held back, when it
  // cannot be read.
  Consts::UserInfo ReadUserInfo(bool& isFirst);
  // Raises saveCount first: the stored count is the number of writes, saturating at 2147483647.
  bool WriteUserInfo(Consts::UserInfo& userInfo);
  Consts::HardWareInfo ReadHardInfo();
  bool WriteHardInfo(const Consts::HardWareInfo& info);

  // "" when there is none, or when the stored text holds characters other than printable ASCII
  // (that file is kept aside).
  std::string ReadUUID();
  bool WriteUUID(const std::string& uuid);

  // The messages of one language from the text table "Json/textData"; empty for a number outside
  // LANGUAGE or a table without that language.
  std::vector<std::string> ReadText(Consts::LANGUAGE languageCode);

  // Ghost tracks. The shipped ones are resources "Json/recordData/" + index + "_" + k, k one of
  // kShippedTracks; a recording play writes its own under kRecordDataFolder in the save location.
  static constexpr const char* kRecordDataFolder = "/Json/recordData/";
  static constexpr std::int32_t kShippedTracks = 3;
  // A shipped track of multi map `index`: MetaInfo.multiGhostIndex while debugRecord is set,
  // otherwise one of the three at random. Positions and angles in real units.
  Consts::RecordCar ReadRecordCar(std::int32_t index);
  // Shipped track k of map `index`. A missing, empty, too big or malformed one is a fresh track
  // (no frames: the ghost stands still), with a log line for the last two.
  Consts::RecordCar ReadRecordCar(std::int32_t index, std::int32_t k);
  // Writes a recorded track to kRecordDataFolder + index + "_" + n + ".json", n the first number
  // whose file is missing or empty; the record is changed to its stored form (length set, values
  // times 10 cut to whole numbers). The folder is created when missing. False when not written.
  bool WriteRecordCar(Consts::RecordCar& recordCar, std::int32_t index);
  // The stored form of a recorded track, as WriteRecordCar writes it (the record is changed the
  // same way); the tools that record the shipped tracks use it too.
  static std::string StoredTrackText(Consts::RecordCar& recordCar);
  // The draw of the shipped track; tests may seed it.
  static std::mt19937& TrackRandom();

  // --- document readers, free of files (the fuzz target and tests use them) ---
  // False, with the reason, when `text` is not a document of the record. On success the record
  // holds the document's values over the fresh ones, mended; `notes` lists what was noticed
  // (byte-order mark, unknown keys, repairs).
  static bool ParseUserInfo(std::string_view text, Consts::UserInfo& out, std::string& why,
                            std::vector<std::string>& notes);
  static bool ParseHardInfo(std::string_view text, Consts::HardWareInfo& out, std::string& why,
                            std::vector<std::string>& notes);
  static bool IsUsableUUID(std::string_view text);

  // Stored files that exist but could not be read (permissions, an I/O error). They may hold the
  // player's progress, so nothing is written over them in this run; the record in use is fresh
  // and its writes are refused with a log line.
  const std::vector<std::string>& HeldBack() const { return _heldBack; }
  bool IsHeldBack(const std::string& path) const;

  // Moves a stored file aside as "<path>.bad-YYYYMMDD-HHMMSS" (with "-2", "-3"... when taken);
  // the new relative path, or "" when it could not be moved.
  static std::string KeepAside(const std::string& path);

 private:
  enum class ReadStatus { Ok, Missing, Empty, TooBig, Unreadable };
  ReadStatus ReadDocument(const std::string& path, std::string& text);
  void HoldBack(const std::string& path);
  std::vector<std::string> _heldBack;
  template <class R>
  R ReadRecordFile(const std::string& path, bool& wasMissing,
                   bool (*parse)(std::string_view, R&, std::string&, std::vector<std::string>&));
};

// The current local time as 100-nanosecond ticks since 0001-01-01 00:00.
std::int64_t LocalNowTicks();
// Ticks of 1970-01-01 00:00 on that scale.
inline constexpr std::int64_t kTicksAt1970 = 621355968000000000LL;

// Generator of the device identifier's source text: a time-based identifier whose last 12 digits
// are random node bytes with the lowest bit of the first one set.
class UUID {
 public:
  struct mobi_uuid_t {
    std::uint32_t time_low = 0;
    std::uint16_t time_mid = 0;
    std::uint16_t time_hi_and_version = 0;
    std::uint8_t clock_seq_hi_and_reserved = 0;
    std::uint8_t clock_seq_low = 0;
    std::uint8_t node[6] = {};
  };

  // 36 characters, upper-case hex: 8-4-4-4-12.
  static std::string M_Create_UUID();

  static std::uint64_t time();
  static std::uint16_t _rand();
  static std::uint64_t get_system_time();
  static void get_random(std::uint8_t (&p_seed)[16]);
  // The text of the given parts (shared by M_Create_UUID and tests).
  static std::string Format(std::uint64_t t, std::uint16_t clock, const std::uint8_t (&node)[16]);

  static inline std::uint64_t g_nSeed = 0;
};

}  // namespace game
