// Fuzz target for the readers of stored and shipped text: the progress and settings documents,
// the label lines, the identifier check and the text table. Beyond not crashing, every accepted
// record must be sound and must survive a write and a read unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Fields.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "game/data/FileManager.h"
#include "game/data/MetaInfo.h"
#include "game/support/TextList.h"
#include "game/support/TextManager.h"

namespace {

// Aborting makes a broken rule show up as a crash the fuzzer records, also in builds where NDEBUG
// would remove an assert.
void Require(bool ok) {
  if (!ok) std::abort();
}

// Writes an accepted record, reads it back and writes it again. The text is compared as well as
// the record, so a field that equality happens to skip still has to come back the same. No notes
// may appear, since the document came from the game's own writer.
template <class R>
void CheckRoundTrip(const R& record,
                    bool (*parse)(std::string_view, R&, std::string&, std::vector<std::string>&)) {
  const std::string doc = Consts::ToDocument(record);
  R back;
  std::string why;
  std::vector<std::string> notes;
  Require(parse(doc, back, why, notes));
  Require(notes.empty());
  Require(back == record);
  Require(Consts::ToDocument(back) == doc);
}

void CheckUserInfo(std::string_view text) {
  Consts::UserInfo u;
  std::string why;
  std::vector<std::string> notes;
  if (!game::FileManager::ParseUserInfo(text, u, why, notes)) {
    // A refusal must give a reason and leave the record at its defaults, so that no half-read
    // progress reaches the caller.
    Require(!why.empty());
    Require(u == Consts::UserInfo{});
    return;
  }
  Require(u.gold >= 0 && u.saveCount >= 0 && u.rewardScore >= 0 && u.rewardScore < 680);
  Require(u.itemList.size() >= Consts::MetaInfo::ItemPriceList.size() && u.score.size() >= 2);
  Require(u.carList.size() >= Consts::MetaInfo::playerCarList.size() && u.carList[0]);
  // The sign is tested before the cast, because a negative index would turn into a huge size_t.
  Require(u.carIndex >= 0 && u.carList[static_cast<size_t>(u.carIndex)]);
  Require(u.starList.size() <= static_cast<size_t>(Consts::MetaInfo::stageCount));
  // An empty result from Mend means the parser left nothing to repair.
  Require(u.Mend().empty());
  CheckRoundTrip(u, &game::FileManager::ParseUserInfo);
}

void CheckHardInfo(std::string_view text) {
  Consts::HardWareInfo h;
  std::string why;
  std::vector<std::string> notes;
  if (!game::FileManager::ParseHardInfo(text, h, why, notes)) return;
  Require(h.controlType == 0 || h.controlType == 1);
  Require(std::isfinite(h.cameraYRot) && std::isfinite(h.cameraXRot));
  Require(h.cameraType >= 0 && h.cameraType <= 3);
  CheckRoundTrip(h, &game::FileManager::ParseHardInfo);
}

void CheckLabels(std::string_view text) {
  for (const auto& [key, value] : lang::Lang::Parse(text)) {
    // A tab or line break left inside a key or value would mean that the line was split in the
    // wrong place.
    Require(key.find_first_of("\t\r\n") == std::string::npos);
    Require(value.find_first_of("\t\r\n") == std::string::npos);
  }
}

void CheckTextTable(std::string_view text) {
  auto json = engine::ParseJson(text);
  if (!json || !json->is_object()) return;
  Consts::TextData data;
  engine::FieldIO io = engine::FieldIO::Reader(*json);
  data.Fields(io);
  // Starts below zero on purpose, as a language number can come from a cast; size() makes sure the
  // returned object is really touched.
  for (std::int32_t l = -1; l <= 16; ++l) (void)data.GetLanguage(static_cast<Consts::LANGUAGE>(l)).size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckUserInfo(text);
  CheckHardInfo(text);
  CheckLabels(text);
  CheckTextTable(text);
  const bool usable = game::FileManager::IsUsableUUID(text);
  // An accepted identifier is neither empty nor spread over several lines.
  Require(!usable || (size > 0 && text.find('\n') == std::string_view::npos));
  // The log keeps every line; a long run must not grow it without end.
  engine::Log::Clear();
  return 0;
}
