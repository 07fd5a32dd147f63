/*
 * Prepares a scene for playing a hand-arranged stage straight away. On start it empties the UI
 * root, turns the nodes under "GameRoot" into a map document and rebuilds them from it, adds the
 * cameras that are missing, and opens the game view. The order matters: the rebuild destroys the
 * old car, so the player node is looked up afterwards, and the view must exist before the stage is
 * reported to it. The rebuild goes through GameScene::PlaceEntry, so what appears has passed
 * through the document's integer values.
 */
#include "game/play/GameController.h"

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "game/play/GameScene.h"
#include "game/play/GameView.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/CameraTraking.h"
#include "game/vehicle/MovingObstacles.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(GameController);

namespace {
// A component by class name with template-style settings, as a template would add it.
void AddConfigured(engine::Node* n, const char* cls, const engine::Json& fields) {
  // Settings go through the component's own Fields reader, and a bad field is logged without
  // stopping the rest. A class that cannot be added is skipped.
  engine::Component* c = n->AddComponent(std::string(cls));
  if (!c) return;
  engine::FieldIO io = engine::FieldIO::Reader(fields);
  c->Fields(io);
  for (auto& e : io.errors()) Debug::Log(std::string("GameController ") + cls + " " + e);
}

// Turns one node into a document entry of nine integers: position, rotation, then scale, each as
// x, y, z and all local to the parent. The car is stored as "PlayerCar" whatever its node is
// called.
GSE_SubClass EntryOf(const engine::Node& n, bool isPlayer) {
  GSE_SubClass e;
  e.Name = isPlayer ? "PlayerCar" : n.name();
  const engine::Vec3 p = n.localPosition(), r = n.localEulerAngles(), s = n.localScale();
  for (float v : {p.x, p.y, p.z, r.x, r.y, r.z, s.x, s.y, s.z}) e.Transform.push_back(ToMapInt(v));
  // A stretching obstacle also needs its speed, wait and distance, in this order; other nodes
  // leave Option empty.
  if (auto* obstacle = n.GetComponent<StretchObstacle>())
    e.Option = {ToMapInt(obstacle->_moveVelo), ToMapInt(obstacle->_waitTime), ToMapInt(obstacle->_distance)};
  return e;
}
}  // namespace

// Reads the direct children of the four category nodes and ignores other children of the root. A
// null root gives an empty document.
GSE_MainClass GameController::CaptureDocument(engine::Node* gameRoot) {
  GSE_MainClass doc;
  if (!gameRoot) return doc;
  for (auto& child : gameRoot->children()) {
    std::vector<GSE_SubClass>* list = nullptr;
    const std::string& n = child->name();
    if (n == "Plane") list = &doc.InGamePlane;
    else if (n == "Object") list = &doc.InGameObject;
    else if (n == "Player") list = &doc.InGamePlayer;
    else if (n == "MissionObject") list = &doc.InGameMissionObject;
    if (!list) continue;
    for (auto& k : child->children()) list->push_back(EntryOf(*k, list == &doc.InGamePlayer));
  }
  return doc;
}

void GameController::RefreshObject() {
  engine::Node* root = engine::Scene::Find("GameRoot");
  if (!root) {
    Debug::Log("Cannot Find GameRoot!");
    return;
  }
  // The document must be complete before anything is destroyed, since from then on it is the sole
  // record of the layout.
  const GSE_MainClass doc = CaptureDocument(root);
  for (const char* name : {"Object", "Plane", "Player", "MissionObject"})
    if (engine::Node* c = root->Find(name)) {
      // A copy of the child list is walked, because destroying a child at once changes the list it
      // hangs in.
      auto kids = c->children();
      for (auto& k : kids) engine::Node::DestroyImmediate(k.get());
    }
  const std::pair<const std::vector<GSE_SubClass>*, const char*> lists[] = {
      {&doc.InGamePlane, "Plane"},
      {&doc.InGamePlayer, "Player"},
      {&doc.InGameObject, "Object"},
      {&doc.InGameMissionObject, "MissionObject"},
  };
  for (const auto& [list, catName] : lists) {
    engine::Node* category = root->Find(catName);
    // A category absent from the scene is created, even if it has no entries to place.
    if (!category) category = engine::Node::Create(catName, root);
    for (const auto& e : *list) GameScene::PlaceEntry(e, category);
  }
}

void GameController::Start() {
  if (engine::Node* uiRoot = engine::Scene::FindIncludingInactive("UIRoot")) {
    auto kids = uiRoot->children();
    for (auto& k : kids) engine::Node::DestroyImmediate(k.get());
  }
  if (refreshObject) RefreshObject();
  // Cameras are added just when the scene has none of that name, so ones set up by hand keep their
  // settings. The mask 1 << 5 is 32, a single bit, so this camera draws layer 5 alone.
  if (!engine::Scene::Find("UICamera")) {
    engine::Node* cam = engine::Node::Create("UICamera");
    cam->SetLocalPosition(engine::Vec3(640, 360, -1000));
    AddConfigured(cam, "Camera",
                  engine::Json{{"clearFlags", 1},
                               {"cullingMask", 1 << 5},
                               {"fieldOfView", 39.6f},
                               {"farClipPlane", 1200.0f}});
  }
  if (!engine::Scene::Find("MainCamera")) {
    engine::Node* cam = engine::Node::Create("MainCamera");
    cam->SetLocalPosition(engine::Vec3(3.23f, 48.0f, -30.96f));
    cam->SetLocalEulerAngles(engine::Vec3(52, 0, 0));
    AddConfigured(cam, "Camera", engine::Json{{"clearFlags", 0}});
    AddConfigured(cam, "CameraTraking", engine::Json::object());
  } else if (engine::Node* cam = engine::Scene::Find("MainCamera"); !cam->GetComponent<CameraTraking>()) {
    // A scene camera without the follower would leave the edited stage under a fixed view.
    cam->AddComponent<CameraTraking>();
  }
  Options opts;
  opts.Set("gameMode", gameMode);
  opts.Set("stageNumber", std::int32_t{1});
  _gameView = UIManager::Instance()->Show<GameView>(opts);
  // Taken after the rebuild, so this is the newly placed car and not the destroyed one.
  if (engine::Node* player = engine::Scene::Find("Player")) _carControl = player->GetChild(0);
  _missionObject = node()->Find("MissionObject");
  // Show may give no view, in which case the stage stays without one. The report goes in before
  // SetChild2.
  if (GameView* v = _gameView.get()) {
    if (engine::Node* root = engine::Scene::Find("GameRoot")) HandPlayReport(root, v);
    v->SetChild2();
  }
}

}  // namespace game
