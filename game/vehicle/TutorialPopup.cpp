/*
 * Plays a scripted hand movement chosen by stage number, then closes the popup and calls the
 * caller's exit callback. Initialize reads the options, finds the child nodes and camera parts,
 * stops what an earlier run left behind and builds one tween sequence. Its callbacks move the
 * hand, feed the camera control and snap the follower, and its end leads to Finish, the single way
 * out. Camera parts may be missing, and the hand then moves without them.
 */
#include "game/vehicle/TutorialPopup.h"

#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/Scene.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/CameraControlButton.h"
#include "game/vehicle/CameraTraking.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(TutorialPopup);

namespace {
const char* kTag = "TutorialPopup ";
constexpr float kStep = 0.5f;
constexpr float kPause = 0.1f;
const engine::Vec3 kRest(10, -10, 0);

// The caller must put the default into the field first, since a missing key leaves it untouched.
template <class T>
void ReadOption(const Options& options, const std::string& key, T& field) {
  if (!options.ContainsKey(key)) {
    Debug::Log(std::string(kTag) + "Initialize: no option \"" + key + "\"; uses the default");
  } else if (!options.TryGet(key, field)) {
    Debug::Log(std::string(kTag) + "Initialize: option \"" + key + "\" has the wrong type; uses the default");
  }
}
}  // namespace

void TutorialPopup::SetChild() {
  engine::Node* self = node();
  _imgBg = self->Find("imgBg");
  _imgSideArrow = self->Find("imgSideArrow");
  _imgSteeringArrow = self->Find("imgSteeringArrow");
  _imgHand = self->Find("imgHand");
  _imgHandle = self->Find("imgHandle");
  // Both demonstrations use the hand without a null check, so it must exist even when the template
  // lacks it. The other children may stay null and are tested at each use.
  if (!_imgHand) {
    Debug::Log(std::string(kTag) + "SetChild: no \"imgHand\"; made an empty one");
    _imgHand = engine::Node::Create("imgHand", self);
  }
}

void TutorialPopup::Initialize(const Options& options) {
  _stageNum = 0;
  _targetPos = engine::Vec3(0);
  _exitCallback = nullptr;
  _finished = false;
  ReadOption(options, "stageNum", _stageNum);
  ReadOption(options, "targetPos", _targetPos);
  ReadOption(options, "exit", _exitCallback);
  if (!engine::IsFinite(_targetPos)) {
    Debug::Log(std::string(kTag) + "Initialize: \"targetPos\" is not a number; uses the centre");
    _targetPos = engine::Vec3(0);
  }
  SetChild();
  _cameraCon = CameraControlButton::Find();
  _tracking = nullptr;
  if (engine::Node* cam = engine::Scene::Find("MainCamera")) _tracking = cam->GetComponent<CameraTraking>();
  _cameraTarget = engine::Scene::Find("MainCameraTarget");
  if (!_cameraCon || !_tracking || !_cameraTarget)
    Debug::Log(std::string(kTag) + "Initialize: camera area, follower or target missing; the hand plays alone");

  // A sequence left from an earlier run would still call Finish and close the new run too early,
  // so it goes before a new one is built.
  _sequence.Kill();
  for (const engine::NodeRef& n : {_imgHand, _imgSideArrow})
    if (engine::Node* p = n.get()) engine::TweenManager::KillTarget(p);
  // The camera demonstration leaves the arrow turned by 90 degrees; a repeat has to start with it
  // level.
  if (engine::Node* arrow = _imgSideArrow.get()) arrow->SetLocalEulerAngles(engine::Vec3(0));

  if (_stageNum == 1) {
    CameraDemonstration();
  } else if (_stageNum == 3) {
    SteeringDemonstration();
  } else {
    // Stages 2 and 4 close without a log line; other numbers, including the default 0, are
    // reported first.
    if (_stageNum != 2 && _stageNum != 4)
      Debug::Log(std::string(kTag) + "Initialize: stage " + std::to_string(_stageNum) +
                 " has no demonstration; closes at once so the play can start");
    // The view goes on the stack only after Initialize, so close on the next tween update.
    _sequence = engine::Sequence::Create();
    _sequence.AppendCallback([this] { Finish(); }).SetUpdate(true).SetLink(node());
  }
}

void TutorialPopup::SnapCamera() {
  if (CameraTraking* t = _tracking.get()) t->SnapToTarget();
}

void TutorialPopup::CameraDemonstration() {
  const engine::Vec3 T = _targetPos;
  engine::Node* hand = _imgHand.get();
  if (engine::Node* n = _imgSteeringArrow.get()) n->SetActive(false);
  if (engine::Node* n = _imgHandle.get()) n->SetActive(false);
  if (engine::Node* n = _imgSideArrow.get()) {
    n->SetActive(true);
    n->SetLocalPosition(T);
  }
  hand->SetLocalPosition(T + kRest);
  if (CameraControlButton* c = _cameraCon.get()) c->TutorialCameraCon(engine::Vec3(0));

  // The camera control gets the hand's offset from the target rather than its position, so the
  // left end of the first drag reports (-150, 0, 0) wherever the target lies. The hand is a raw
  // pointer, so the sequence using it is linked to this node.
  auto drag = [this, hand, T](const engine::Vec3& to) {
    return engine::Tween::LocalMove(hand, to, kStep).OnUpdate([this, hand, T] {
      if (CameraControlButton* c = _cameraCon.get()) c->TutorialCameraCon(hand->localPosition() - T);
    });
  };
  engine::Sequence s = engine::Sequence::Create();
  s.Append(engine::Tween::LocalMove(hand, T, kStep)).AppendInterval(kPause);
  s.Append(drag(T + engine::Vec3(-150, 0, 0))).Append(drag(T + engine::Vec3(150, 0, 0))).Append(drag(T));
  s.Append(engine::Tween::LocalMove(hand, T + kRest, kStep)).AppendInterval(kPause);
  // Runs between the passes, while the hand is back at rest, so that the arrow matches the
  // vertical drags that follow.
  s.AppendCallback([this] {
    if (engine::Node* n = _imgSideArrow.get()) n->SetLocalEulerAngles(engine::Vec3(0, 0, 90));
  });
  s.Append(engine::Tween::LocalMove(hand, T, kStep)).AppendInterval(kPause);
  s.Append(drag(T + engine::Vec3(0, 150, 0))).Append(drag(T + engine::Vec3(0, -150, 0))).Append(drag(T));
  s.Append(engine::Tween::LocalMove(hand, T + kRest, kStep)).AppendInterval(kPause);
  s.SetUpdate(true).SetLink(node()).OnUpdate([this] { SnapCamera(); }).OnComplete([this] { Finish(); });
  _sequence = s;
}

void TutorialPopup::SteeringDemonstration() {
  const engine::Vec3 T = _targetPos;
  engine::Node* hand = _imgHand.get();
  if (engine::Node* n = _imgSideArrow.get()) n->SetActive(false);
  if (engine::Node* n = _imgHandle.get()) {
    n->SetActive(true);
    n->SetLocalPosition(T);
  }
  if (engine::Node* n = _imgSteeringArrow.get()) {
    n->SetActive(true);
    n->SetLocalPosition(T + engine::Vec3(0, 100, 0));
  }
  hand->SetLocalPosition(T);
  SnapCamera();
  engine::Sequence s = engine::Sequence::Create();
  // Each run takes 0.8 seconds of sweep and 0.3 of pause; two make the 2.2 of kSteeringSeconds.
  for (int run = 0; run < 2; ++run) {
    // From 150 degrees over the top to 30: left to right, the way the wheel turns clockwise.
    s.Append(engine::Tween::Float(2.6179938f, 0.5235988f, 0.8f, [this, hand, T](float a) {
               // On a circle of radius 160 around the target, the hand goes from about (-139, 80)
               // over (0, 160) to (139, 80).
               hand->SetLocalPosition(T + engine::Vec3(std::cos(a), std::sin(a), 0) * 160.0f);
               SnapCamera();
             }).SetEase(engine::Ease::InQuad));
    s.AppendInterval(0.3f);
  }
  s.SetUpdate(true).SetLink(node()).OnComplete([this] { Finish(); });
  _sequence = s;
}

// The callback is moved into a local before the view is hidden, so the call does not depend on the
// popup's own state afterwards. It runs last, once the popup has been told to hide, and the flag
// keeps it to one call per Initialize. Without a callback the popup just closes.
void TutorialPopup::Finish() {
  if (_finished) return;
  _finished = true;
  LambdaFunc exit = std::move(_exitCallback);
  _exitCallback = nullptr;
  UIManager::Instance()->Hide(GetViewName(), false);
  if (exit) exit();
}

}  // namespace game
