#pragma once
// Stage map documents: four lists of entries, each a template name, nine transform integers
// (real value times 10) and an option list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Fields.h"
#include "engine/Math.h"

namespace game {

struct GSE_SubClass {
  std::string Name;
  std::vector<std::int32_t> Transform;
  std::vector<std::int32_t> Option;

  void Fields(engine::FieldIO& io) {
    io("Name", Name);
    io("Transform", Transform);
    io("Option", Option);
  }
  // The text before the first blank: the template's name.
  std::string TemplateName() const { return Name.substr(0, Name.find(' ')); }
};

struct GSE_MainClass {
  std::vector<GSE_SubClass> InGamePlane;
  std::vector<GSE_SubClass> InGameObject;
  std::vector<GSE_SubClass> InGamePlayer;
  std::vector<GSE_SubClass> InGameMissionObject;

  void Fields(engine::FieldIO& io) {
    io("InGamePlane", InGamePlane);
    io("InGameObject", InGameObject);
    io("InGamePlayer", InGamePlayer);
    io("InGameMissionObject", InGameMissionObject);
  }
  size_t EntryCount() const {
    return InGamePlane.size() + InGameObject.size() + InGamePlayer.size() + InGameMissionObject.size();
  }
};

// Bounds on what a map document may hold, far above any shipped stage (the largest has 144
// objects in 12 KB): past them the document is refused whole, so a hostile file cannot make the
// builder allocate without end or place entries for minutes.
inline constexpr size_t kMaxMapDocumentBytes = 1u << 20;
inline constexpr size_t kMaxMapEntriesPerList = 4096;
inline constexpr size_t kMaxMapDepth = 16;
inline constexpr size_t kMaxMapValues = 1u << 18;

// Reads a map document. A list that is missing reads as empty; an entry with a value of the
// wrong type or a "Transform" of fewer than nine numbers is logged and left out, the rest kept.
// False (and one log line) when the text is not a JSON object or breaks a bound above.
bool ReadMapDocument(std::string_view text, GSE_MainClass& out, const std::string& context);

// The document of a stage, read from the resources with the size bound. Empty: there is a
// document with nothing to place (the stage is built empty, with a log line). Missing and Refused
// leave no stage to build; `why` says what was wrong.
enum class MapLoad { Ok, Empty, Missing, Refused };
MapLoad LoadMapDocument(const std::string& path, GSE_MainClass& out, std::string& why);
std::string WriteMapDocument(const GSE_MainClass& doc);

// Resource path of a stage's document by mode.
std::string MapDocumentPath(int gameMode, std::int32_t stageNumber);

// Local pose of an entry: values divided by 10 in floating point.
struct EntryPose {
  engine::Vec3 position, euler, scale;
};
EntryPose PoseOf(const GSE_SubClass& e);
// Option i divided by 10 as a whole-number division truncating toward zero, then as float.
float EntryOption(const GSE_SubClass& e, size_t i);
// value * 10 in single precision, rounded to the nearest integer, halves to even.
std::int32_t ToMapInt(float value);

}  // namespace game
