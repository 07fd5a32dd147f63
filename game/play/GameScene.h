#pragma once
// The game scene's script (on "UIRoot"): builds a stage from its map document over several
// frames behind the loading popup, decorates the border of the ground and hands the stage to
// the in-game view.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Routine.h"
#include "game/data/GameTypes.h"
#include "game/play/MapDocument.h"
#include "game/ui/Options.h"

namespace game {

class GameView;
class ViewBase;

// A ground cell: a world position truncated toward zero, on the 30-unit grid.
struct Cell {
  std::int32_t x = 0, y = 0, z = 0;
  bool operator<(const Cell& o) const { return x != o.x ? x < o.x : (y != o.y ? y < o.y : z < o.z); }
  bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
  Cell operator+(const Cell& o) const { return Cell{x + o.x, y + o.y, z + o.z}; }
};

// The decoration of the border around a set of ground cells, as templates to place.
struct DecoPiece {
  std::string name;  // template under "Prefabs/Ingame/Deco/"
  Cell cell;
  float turn = 0;
  bool keepTemplateTurn = false;  // fillers keep the template's own rotation
};
std::vector<DecoPiece> PlanDecoration(const std::vector<Cell>& ground);

class GameScene : public engine::Component {
  CURBSIDE_COMPONENT(GameScene)
 public:
  static const char* GetScenePath() { return "Scene/Game"; }

  engine::Ref<GameView> _view;

  // The builder's state across its frames.
  std::int32_t batchCount = 0;
  std::int32_t batchSize = 1;
  engine::Ref<ViewBase> loadingPopup;
  engine::NodeRef gameRoot;
  std::vector<Cell> groundList;
  GSE_MainClass mapData;
  // Set by StartStage, which reads the document first to know the stage is there: the build then
  // uses it rather than read (and log about) the same file twice.
  bool mapDataPreloaded = false;
  std::int32_t itemCoinIndex = 0;
  std::int32_t entryIndex = 0;

  void Awake() override;
  void Fields(engine::FieldIO& io) override {
    io("batchCount", batchCount);
    io("batchSize", batchSize);
    io("itemCoinIndex", itemCoinIndex);
    io("entryIndex", entryIndex);
  }

  // The build routine; start it on a node that outlives the scene switch.
  engine::Routine SetStage(GameMode gm, std::int32_t stageNumber, Options option);

  // Places one entry under category node `category` (template, name, pose, obstacle options).
  static engine::Node* PlaceEntry(const GSE_SubClass& entry, engine::Node* category);
  // The five category nodes under "GameRoot", in order.
  static const std::vector<std::string>& CategoryNames();
  static void Decorate(engine::Node* deco, const std::vector<Cell>& ground);
};

// Starts the build of the loaded game scene (its "UIRoot" carries the GameScene) as a routine on
// `runner`, a node that outlives the switch. False, with a log line, when there is none.
bool StartSetStage(engine::Node* runner, GameMode gm, std::int32_t stageNumber, const Options& option);
// Starts a fresh game scene and its build on the managers' node, as a scene switch does.
// False, with the reason and the running scene untouched, when the stage's map document is
// missing or refused, or the scene template is missing.
bool StartStage(GameMode gm, std::int32_t stageNumber, const Options& option = Options(), std::string* why = nullptr);

}  // namespace game
