/*
 * Runs the moving and reacting objects of a stage from physics callbacks. Patrol cars and carts
 * build a looping tween in Start; their callbacks only change flags, and Update plays or pauses
 * the tween to match. The gate passes contact on to its animator and sounds from the angle it has
 * reached, while the checkpoint clears its mission once and reports it.
 */
#include "game/vehicle/MovingObstacles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "game/data/MetaInfo.h"
#include "game/vehicle/PlayReport.h"
#include "game/support/AudioManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(PatrolCarObject);
CURBSIDE_REGISTER_COMPONENT(CartObject);
CURBSIDE_REGISTER_COMPONENT(GateObject);
CURBSIDE_REGISTER_COMPONENT(CrossObject);

namespace {
// A missing collider or node gives -1, so callers can compare layers without a null check of their
// own.
int LayerOf(const engine::Collider* c) { return c && c->node() ? c->node()->layer() : -1; }

// A stretch that cannot be travelled (no speed, or values that are not numbers) keeps the object
// where it stands; the reason goes to the log.
bool CheckStretch(const char* cls, const engine::Node* n, float& velo, float& wait, float& dist) {
  // The finite test is needed beside the comparison, because NaN < 0 is false. The parameters are
  // references, so a corrected value is written back into the component's field.
  if (!std::isfinite(wait) || wait < 0) {
    Debug::Log(std::string(cls) + " " + n->name() + ": bad wait time; uses 1");
    wait = 1;
  }
  if (!std::isfinite(dist)) {
    Debug::Log(std::string(cls) + " " + n->name() + ": bad distance; uses 0");
    dist = 0;
  }
  if (!std::isfinite(velo) || velo <= 0) {
    Debug::Log(std::string(cls) + " " + n->name() + ": no travel speed; stands still");
    return false;
  }
  return true;
}
}  // namespace

bool IsPlayerBody(const engine::Collider* other) { return LayerOf(other) == engine::Layers::Player; }

// ---- patrol car

void PatrolCarObject::Start() {
  if (!CheckStretch("PatrolCarObject", node(), _moveVelo, _waitTime, _distance)) return;
  _moveTime = _distance / _moveVelo;
  const engine::Vec3 d = node()->forward() * _distance;
  // The tween callback holds a reference instead of the bare this, so an update arriving after the
  // component is gone finds null and does nothing.
  engine::Ref<PatrolCarObject> self(this);
  _mySequence = engine::Sequence::Create();
  // One loop is wait, out, wait, back. With distance 10, speed 2 and wait 1, each leg takes 5
  // seconds and the loop 12. The easing makes the speed an average: slow at the ends, faster in
  // the middle.
  _mySequence.AppendInterval(_waitTime)
      .Append(engine::Tween::LocalMove(node(), d, _moveTime).SetRelative().SetEase(engine::Ease::InOutSine))
      .AppendInterval(_waitTime)
      .Append(engine::Tween::LocalMove(node(), -d, _moveTime).SetRelative().SetEase(engine::Ease::InOutSine))
      .SetLoops(-1, engine::LoopType::Restart)
      .SetLink(node())
      .OnUpdate([self] {
        if (PatrolCarObject* p = self.get()) p->TurnWheels();
      });
}

// Derives the roll from the position along the heading instead of adding it up, so pausing causes
// no drift and the way back unrolls the wheels. At yaw 0 and z = 4 it is 4 * 114 = 456, which
// wraps to 96 degrees; at z = -4 it is -96.
void PatrolCarObject::TurnWheels() {
  engine::Node* body = node()->GetChild(0);
  if (!body) return;
  const engine::Vec3 p = node()->position();
  const float yaw = glm::radians(node()->eulerAngles().y);
  // fmod keeps the sign of the travelled distance.
  const float a = std::fmod((p.x * std::sin(yaw) + p.z * std::cos(yaw)) * kWheelRoll, 360.0f);
  for (auto& child : body->children())
    for (const char* w : kWheelNames)
      if (child->name() == w) child->SetLocalEulerAngles(engine::Vec3(a, 0, 0));
}

void PatrolCarObject::Update() {
  _delayTime = std::max(0.0f, _delayTime - engine::Time::deltaTime);
  // Both conditions must hold: the obstacle has left, and the delay since the last contact has run
  // out. Pausing keeps the tween's place, so the car goes on from where it stopped.
  if (_delayTime <= 0 && _isRun) {
    if (!_mySequence.IsPlaying()) _mySequence.Play();
  } else if (_mySequence.IsPlaying()) {
    _mySequence.Pause();
  }
}

void PatrolCarObject::OnDestroy() { _mySequence.Kill(); }

void PatrolCarObject::Block(engine::Collider* other) {
  const int layer = LayerOf(other);
  if (layer != engine::Layers::Player && layer != engine::Layers::PatrolStop) return;
  _isRun = false;
  // Contact that lasts renews the full delay through OnTriggerStay, so the countdown only gets
  // anywhere once contact ends.
  _delayTime = Consts::MetaInfo::patrolCarDelay;
}

void PatrolCarObject::OnTriggerEnter(engine::Collider* other) { Block(other); }
void PatrolCarObject::OnTriggerStay(engine::Collider* other) { Block(other); }

void PatrolCarObject::OnTriggerExit(engine::Collider* other) {
  const int layer = LayerOf(other);
  if (layer != engine::Layers::Player && layer != engine::Layers::PatrolStop) return;
  // If another part of the car is still inside, its next stay callback blocks again. With _isLive
  // false, a blocked patrol car never restarts.
  if (_isLive) _isRun = true;
}

// ---- cart

void CartObject::Start() {
  if (!CheckStretch("CartObject", node(), _moveVelo, _waitTime, _distance)) return;
  _moveTime = _distance / _moveVelo;
  const engine::Vec3 d = node()->forward() * _distance;
  engine::NodeRef self(node());
  _mySequence = engine::Sequence::Create();
  // The cart rolls to the end, is hidden for _waitTime, then shown as the loop restarts from the
  // beginning; there is no way back as for the patrol car. The Float tween changes nothing and
  // serves only as the timed gap.
  _mySequence.Append(engine::Tween::LocalMove(node(), d, _moveTime).SetRelative().SetEase(engine::Ease::InOutSine))
      .AppendCallback([self] {
        if (engine::Node* n = self.get()) n->SetActive(false);
      })
      .Append(engine::Tween::Float(0, 1, _waitTime, [](float) {}).SetEase(engine::Ease::Linear))
      .AppendCallback([self] {
        if (engine::Node* n = self.get()) n->SetActive(true);
      })
      .SetLoops(-1, engine::LoopType::Restart)
      .SetLink(node());
}

void CartObject::Update() {
  if (_isRun) {
    if (!_mySequence.IsPlaying()) _mySequence.Play();
  } else if (_mySequence.IsPlaying()) {
    _mySequence.Pause();
  }
}

void CartObject::OnDestroy() { _mySequence.Kill(); }

void CartObject::OnCollisionEnter(const engine::Collision& collision) {
  // Stopped for good: nothing sets it running again.
  if (IsPlayerBody(collision.collider)) _isRun = false;
}

// ---- gate

void GateObject::SetOpen(engine::Collider* other, bool open) {
  if (!IsPlayerBody(other)) return;
  if (auto* anim = node()->GetComponent<engine::Animator>()) anim->SetBool(kOpenParameter, open);
}

void GateObject::OnTriggerEnter(engine::Collider* other) { SetOpen(other, true); }
// Repeating the open keeps the gate up when one part of the car leaves while another is still
// inside.
void GateObject::OnTriggerStay(engine::Collider* other) { SetOpen(other, true); }
void GateObject::OnTriggerExit(engine::Collider* other) { SetOpen(other, false); }

void GateObject::Update() {
  engine::Node* arm = node()->GetChild(0);
  if (!arm || arm->layer() != engine::Layers::HitObject) return;
  const float z = node()->localEulerAngles().z;
  // A turn of -30 degrees reads as 330 and counts; exactly 0 does not, so a gate at rest there is
  // silent. The playing check below keeps the sound from restarting every frame.
  if (z > 270 && z < 360) {
    AudioManager* audio = AudioManager::Instance();
    if (!audio->IsPlayingSFX("Sounds/SFX/Sn4")) audio->PlaySFX("Sounds/SFX/Sn4");
  }
}

// ---- crossing checkpoint

void CrossObject::OnTriggerEnter(engine::Collider* other) {
  if (_cleared || !IsPlayerBody(other)) return;
  engine::Node* mission = node()->parent();
  if (!mission) return;
  // Set before the report and the destruction, so a second part of the car entering the trigger
  // cannot clear the mission twice.
  _cleared = true;
  // Out of the mission container first, so the count of open missions drops now.
  if (engine::Node* missions = mission->parent()) mission->SetParent(missions->parent());
  if (PlayReport* report = playReport()) report->RefreshMission(false, true);
  else Debug::Log("CrossObject " + mission->name() + ": no play to report the crossing to");
  AudioManager::Instance()->PlaySFX("Sounds/SFX/Sn9");
  engine::Node::Destroy(mission);
}

}  // namespace game
