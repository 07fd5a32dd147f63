// Console read-outs of the play's camera and of the tutorial pointer, for play scripts that drive
// the game through its input commands and check what the player sees.
#include <cmath>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Scene.h"
#include "engine/Startup.h"
#include "engine/ui/Canvas.h"
#include "game/vehicle/CameraControlButton.h"
#include "game/vehicle/CameraTraking.h"
#include "game/vehicle/TutorialPointerImage.h"

namespace game {
namespace {

// Coordinates go out as a bare array in x, y, z order, so scripts read them by index.
engine::Json Vec(const engine::Vec3& v) { return engine::Json::array({v.x, v.y, v.z}); }

// Reports on the drag area's stored mode and angles even when the target or camera node is absent;
// only a missing drag area ends the command early.
void CameraState(const engine::Console::Args& a) {
  if (!a.empty()) return engine::Console::PrintUsage("camera");
  CameraControlButton* area = CameraControlButton::Find();
  if (!area) return engine::Console::Print("camera: no camera drag area in the scene");
  engine::Json j;
  j["type"] = area->type;
  // The orbit angles are kept in radians: the default yRot of 0.90757126 prints as about 52.
  j["yRotDegrees"] = area->yRot * 57.29578f;
  j["xRotDegrees"] = area->xRot * 57.29578f;
  // The radius of the last placement: 0 in mode 3, and the field's initial 10 until the target is
  // first placed.
  j["distance"] = area->distance;
  engine::Node* target = engine::Scene::Find("MainCameraTarget");
  // Relative to the target's parent, the car, so it shows the orbit offset; the camera position
  // below is in world space.
  j["target"] = target ? Vec(target->localPosition()) : engine::Json();
  if (engine::Node* cam = engine::Scene::Find("MainCamera")) {
    j["camera"] = Vec(cam->position());
    if (auto* f = cam->GetComponent<CameraTraking>()) j["immediate"] = f->_isImmidiatly;
    // Both ends are world positions, so this gap shrinks toward 0 as the follower catches up.
    if (target) j["cameraToTarget"] = glm::distance(cam->position(), target->position());
  }
  engine::Console::Print(engine::DumpJson(j));
}

void PointerState(const engine::Console::Args& a) {
  if (!a.empty()) return engine::Console::PrintUsage("pointer");
  auto* p = engine::Scene::FindObjectOfType<TutorialPointerImage>(true);
  if (!p) return engine::Console::Print("pointer: no tutorial pointer in the scene");
  engine::Json j;
  j["shown"] = p->IsShown();
  j["center"] = Vec(p->_centerPos);
  j["jump"] = Vec(p->_jumpPos);
  // Children count from 0, so the hand is the second child; without it the two hand entries are
  // left out.
  if (engine::Node* hand = p->node()->GetChild(1)) {
    j["handTurn"] = hand->localEulerAngles().z;
    j["mirrored"] = hand->localScale().y < 0;
  }
  engine::Console::Print(engine::DumpJson(j));
}

}  // namespace
}  // namespace game

CURBSIDE_STARTUP(CameraCommands, 100) {
  engine::Console::Register("camera", "camera", game::CameraState);
  engine::Console::Register("pointer", "pointer", game::PointerState);
}
