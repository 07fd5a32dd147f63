/*
 * Builds a playable stage from its map document, spread over frames by a coroutine. StartStage
 * loads the document before swapping scenes and hands it to the new GameScene; StartSetStage then
 * finds that script on UIRoot and starts SetStage as a routine. SetStage stops time, shows the
 * game view and loading popup, empties the category nodes under GameRoot and places the entries
 * list by list. Ground cells gathered on the way go to PlanDecoration, whose border pieces
 * Decorate creates. The batch counters, mapData and groundList are members used across frames, so
 * a scene must run one build at a time.
 */
#include "game/play/GameScene.h"

#include <map>
#include <utility>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "game/data/MainManager.h"
#include "game/play/GameView.h"
#include "game/ui/LoadingPopup.h"
#include "game/ui/ResourceManager.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/ItemObject.h"
#include "game/vehicle/MovingObstacles.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GameScene);

namespace {
constexpr float kFrameBudget = 1.0f / 60.0f;

// Neighbour steps on a 30-unit grid. The index is the bit set in PlanDecoration's masks, so
// reordering either array means reordering kEdgeTable or CornerRow too.
const Cell kD4[4] = {{0, 0, 30}, {30, 0, 0}, {0, 0, -30}, {-30, 0, 0}};
const Cell kDX[4] = {{-30, 0, 30}, {30, 0, 30}, {30, 0, -30}, {-30, 0, -30}};

struct DecoRow {
  const char* name;
  float turn;
};
// Indexed by the mask of kD4 steps that reach the cell from ground. One bit gives deco_1, two
// adjacent sides give deco_2, and opposite sides (5, 10) or three and more give deco_3. Mask 3,
// reached by +z and +x steps, is deco_2 turned 270.
const DecoRow kEdgeTable[16] = {
    {"deco_3", 0},   {"deco_1", 0},   {"deco_1", 90}, {"deco_2", 270}, {"deco_1", 180}, {"deco_3", 0},
    {"deco_2", 0},   {"deco_3", 0},   {"deco_1", 270}, {"deco_2", 180}, {"deco_3", 0},  {"deco_3", 0},
    {"deco_2", 90},  {"deco_3", 0},   {"deco_3", 0},   {"deco_3", 0},
};

// A corner reached from a single diagonal gets a turned deco_side1; one reached from several gets
// deco_side2, unturned.
DecoRow CornerRow(int mask) {
  switch (mask) {
    case 1: return {"deco_side1", 270};
    case 2: return {"deco_side1", 0};
    case 4: return {"deco_side1", 90};
    case 8: return {"deco_side1", 180};
    default: return {"deco_side2", 0};
  }
}

// Cells in the order first met, with a value each.
struct CellTable {
  // Keeps pieces in the order of the input ground, where walking the map would sort them by cell.
  std::vector<Cell> order;
  std::map<Cell, int> value;
  int& operator[](const Cell& c) {
    auto [it, added] = value.try_emplace(c, 0);
    if (added) order.push_back(c);
    return it->second;
  }
  bool Has(const Cell& c) const { return value.count(c) > 0; }
};

// The casts cut toward zero, so ground must lie on whole units: 59.9 becomes 59, which no 30-unit
// step from 0 meets.
Cell CellOf(const engine::Vec3& p) {
  return Cell{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y), static_cast<std::int32_t>(p.z)};
}

void ApplyObstacleOptions(engine::Node* n, const GSE_SubClass& e) {
  auto* obstacle = n->GetComponent<StretchObstacle>();
  if (!obstacle) return;
  if (e.Option.size() < 3) {
    Debug::Log("GameScene entry " + e.Name + ": a moving obstacle needs three option values; keeps its defaults");
    return;
  }
  obstacle->_moveVelo = EntryOption(e, 0);
  obstacle->_waitTime = EntryOption(e, 1);
  obstacle->_distance = EntryOption(e, 2);
}
}  // namespace

// One ground cell at the origin yields four edges and four corners: the cell at z 30 has edge mask
// 1 (deco_1, turn 0), and the one at x -30, z 30 has corner mask 1 (deco_side1, turn 270). Cells
// should be listed once, since the filler count adds up repeats.
std::vector<DecoPiece> PlanDecoration(const std::vector<Cell>& groundIn) {
  std::vector<Cell> ground = groundIn;
  std::map<Cell, bool> isGround;
  for (const Cell& g : ground) isGround[g] = true;

  CellTable counts;
  for (const Cell& g : ground)
    for (const Cell& d : kD4)
      if (!isGround.count(g + d)) counts[g + d] += 1;
  std::vector<Cell> fillers;
  std::map<Cell, bool> isFiller;
  // Gaps with ground on three or four sides are filled. Counts come from the original ground
  // alone, so a filler never causes another filler.
  for (const Cell& c : counts.order)
    if (counts.value[c] >= 3) {
      fillers.push_back(c);
      isFiller[c] = true;
    }
  // From here fillers act as ground and get borders too. isGround doesn't hold them, hence the
  // separate isFiller tests below.
  ground.insert(ground.end(), fillers.begin(), fillers.end());

  CellTable edges;
  for (const Cell& g : ground)
    for (int i = 0; i < 4; ++i) {
      const Cell c = g + kD4[i];
      if (isGround.count(c) || isFiller.count(c)) continue;
      edges[c] |= 1 << i;
    }
  CellTable corners;
  for (const Cell& g : ground)
    for (int i = 0; i < 4; ++i) {
      const Cell c = g + kDX[i];
      // Edges win over corners, so the edge pass must be complete before this one starts.
      if (isGround.count(c) || isFiller.count(c) || edges.Has(c)) continue;
      corners[c] |= 1 << i;
    }

  std::vector<DecoPiece> out;
  for (const Cell& c : fillers) out.push_back(DecoPiece{"deco_3", c, 0, true});
  for (const Cell& c : edges.order) {
    const DecoRow row = kEdgeTable[edges.value[c] & 15];
    out.push_back(DecoPiece{row.name, c, row.turn, false});
  }
  for (const Cell& c : corners.order) {
    const DecoRow row = CornerRow(corners.value[c]);
    out.push_back(DecoPiece{row.name, c, row.turn, false});
  }
  return out;
}

// Each name is both a child of GameRoot and, through PlaceEntry, a template folder, so a rename
// must be made in both places.
const std::vector<std::string>& GameScene::CategoryNames() {
  static const std::vector<std::string> names = {"Object", "Plane", "Player", "MissionObject", "Deco"};
  return names;
}

void GameScene::Awake() {
  // Nothing the scene file left under the UI root survives into the play.
  if (!node()) return;
  // A copy of the list, so destroying children cannot disturb the loop.
  auto kids = node()->children();
  for (auto& k : kids) engine::Node::Destroy(k.get());
}

// Returns null when the template is missing or cannot be instantiated; SetStage then skips that
// entry and carries on. The pose is local to the category node.
engine::Node* GameScene::PlaceEntry(const GSE_SubClass& entry, engine::Node* category) {
  const std::string path = "Prefabs/Ingame/" + category->name() + "/" + entry.TemplateName();
  auto tpl = ResourceManager::Instance()->Load<engine::Template>(path, true);
  if (!tpl) {
    Debug::Log("GameScene template cannot be found: " + path);
    return nullptr;
  }
  engine::Node* n = engine::Instantiate(*tpl, category);
  if (!n) return nullptr;
  n->SetName(entry.Name);
  const EntryPose pose = PoseOf(entry);
  n->SetLocalPosition(pose.position);
  n->SetLocalEulerAngles(pose.euler);
  n->SetLocalScale(pose.scale);
  ApplyObstacleOptions(n, entry);
  return n;
}

void GameScene::Decorate(engine::Node* deco, const std::vector<Cell>& ground) {
  for (const DecoPiece& p : PlanDecoration(ground)) {
    const std::string path = "Prefabs/Ingame/Deco/" + p.name;
    auto tpl = ResourceManager::Instance()->Load<engine::Template>(path, true);
    if (!tpl) {
      Debug::Log("GameScene template cannot be found: " + path);
      continue;
    }
    engine::Node* n = engine::Instantiate(*tpl, deco);
    if (!n) continue;
    // World position, because the ground cells were read from world positions.
    n->SetPosition(engine::Vec3(static_cast<float>(p.cell.x), static_cast<float>(p.cell.y), static_cast<float>(p.cell.z)));
    if (!p.keepTemplateTurn) n->SetEulerAngles(engine::Vec3(0, p.turn, 0));
  }
}

engine::Routine GameScene::SetStage(GameMode gm, std::int32_t stageNumber, Options option) {
  // Tested after each wait inside the build: if the scene has gone meanwhile, no member may be
  // touched.
  engine::Ref<GameScene> self(this);
  batchCount = 0;
  batchSize = 1;
  // Nothing in this routine starts time again.
  engine::Time::timeScale = 0;
  UIManager* ui = UIManager::Instance();
  ui->Cleanse();

  Options viewOptions = option;
  viewOptions.Set("gameMode", gm);
  viewOptions.Set("stageNumber", stageNumber);
  _view = dynamic_cast<GameView*>(ui->Show(GameView::GetViewName(), viewOptions));
  loadingPopup = ui->Show(LoadingPopup::GetViewName(), Options());

  engine::Node* root = engine::Scene::Find("GameRoot");
  if (!root) {
    Debug::Log("Cannot Find GameRoot!");
    co_return;
  }
  gameRoot = root;
  std::map<std::string, engine::NodeRef> cat;
  for (const std::string& name : CategoryNames()) {
    engine::Node* c = root->Find(name);
    if (c) {
      auto kids = c->children();
      for (auto& k : kids) engine::Node::DestroyImmediate(k.get());
    } else {
      c = engine::Node::Create(name, root);
    }
    cat[name] = c;
  }

  std::string why;
  // The exchange uses up the preloaded flag, so a later build of this scene loads its own
  // document. A preloaded document without entries counts as none.
  const bool haveDoc = std::exchange(mapDataPreloaded, false)
                           ? mapData.EntryCount() > 0
                           : LoadMapDocument(MapDocumentPath(gm, stageNumber), mapData, why) == MapLoad::Ok;

  if (haveDoc) {
    groundList.clear();
    entryIndex = 0;
    bool spread = false;
    // Places the entries of one list, spreading them over frames by the adaptive batch.
    struct Batch {
      static bool After(GameScene& s) {
        // A wait comes after batchSize + 2 entries: with size 1, the third call finds a count of 2
        // and yields. The size then grows by one, or shrinks toward 1 if the frame ran over
        // budget.
        const bool wait = s.batchCount > s.batchSize;
        ++s.batchCount;
        if (!wait) return false;
        s.batchCount = 0;
        s.batchSize = engine::Time::deltaTime > kFrameBudget ? std::max(1, s.batchSize - 1) : s.batchSize + 1;
        return true;
      }
    };
    const std::pair<std::vector<GSE_SubClass>*, const char*> lists[] = {
        {&mapData.InGamePlane, "Plane"},
        {&mapData.InGamePlayer, "Player"},
        {&mapData.InGameObject, "Object"},
        {&mapData.InGameMissionObject, "MissionObject"},
    };
    for (const auto& [list, catName] : lists) {
      if (std::string(catName) == "Object") itemCoinIndex = 0;
      for (size_t i = 0; i < list->size(); ++i) {
        engine::Node* category = cat[catName].get();
        if (!category) {
          Debug::Log(std::string("GameScene category node vanished: ") + catName);
          co_return;
        }
        const GSE_SubClass& entry = (*list)[i];
        engine::Node* placed = PlaceEntry(entry, category);
        ++entryIndex;
        // Every object that reports to the play gets the view to report to.
        if (placed)
          if (GameView* view = _view.get()) HandPlayReport(placed, view);
        if (placed && std::string(catName) == "Plane" && entry.Name == "Ground") groundList.push_back(CellOf(placed->position()));
        if (placed && std::string(catName) == "Object") {
          auto* item = placed->GetComponent<ItemObject>();
          if (item && item->type == ItemObject::coin) {
            // Coins are numbered in list order and looked up by that number, so reordering the
            // Object list changes which coins count as already taken.
            item->itemIndex = itemCoinIndex++;
            placed->SetActive(MainManager::Instance()->GetStageCoinIsRemain(stageNumber, item->itemIndex));
          }
        }
        if (Batch::After(*this)) {
          spread = true;
          co_await engine::NextFrame{};
          if (!self) co_return;
        }
      }
    }
    // Needs the complete groundList, so it waits until all lists are placed.
    if (engine::Node* deco = cat["Deco"].get()) Decorate(deco, groundList);
    groundList.clear();
    mapData = GSE_MainClass();
    // The view's set-up walks the whole stage: a build already spread over frames gives it a
    // frame of its own instead of the one its last batch filled.
    if (spread && batchCount > 0) {
      co_await engine::NextFrame{};
      if (!self) co_return;
    }
  }

  if (GameView* view = _view.get()) view->SetChild2();
  ui->Hide(LoadingPopup::GetViewName(), false);
  co_await engine::NextFrame{};
}

bool StartSetStage(engine::Node* runner, GameMode gm, std::int32_t stageNumber, const Options& option) {
  engine::Node* uiRoot = engine::Scene::FindIncludingInactive("UIRoot");
  GameScene* scene = uiRoot ? uiRoot->GetComponent<GameScene>() : nullptr;
  if (!scene) {
    Debug::Log("GameScene: the scene has no UIRoot with a GameScene script; the stage cannot be built");
    return false;
  }
  // True means the routine has started, not that the stage is finished.
  return engine::Routines::Start(runner, scene->SetStage(gm, stageNumber, option)) != 0;
}

bool StartStage(GameMode gm, std::int32_t stageNumber, const Options& option, std::string* why) {
  // A stage without a usable document is not there: the running scene stays as it is.
  GSE_MainClass doc;
  std::string reason;
  if (LoadMapDocument(MapDocumentPath(gm, stageNumber), doc, reason) >= MapLoad::Missing) {
    if (why) *why = reason;
    return false;
  }
  // Up to here a failure leaves the running scene untouched; after a successful load, false can
  // also mean that the new scene is up without a stage.
  if (!engine::Scene::Load(GameScene::GetScenePath())) {
    if (why) *why = "the game scene cannot be loaded";
    return false;
  }
  GameScene* scene = engine::Scene::FindObjectOfType<GameScene>(true);
  if (!scene) {
    Debug::Log("GameScene: the scene has no GameScene script");
    if (why) *why = "the game scene has no GameScene script";
    return false;
  }
  // Data and flag go together and must be set before SetStage runs, or it loads the document
  // again.
  scene->mapData = std::move(doc);
  scene->mapDataPreloaded = true;
  return StartSetStage(FindOrCreateManagersNode(), gm, stageNumber, option);
}

}  // namespace game
