/*
 * Turns component fields into per-frame poses. Animator pairs each motion with a live entry of the
 * same index, made in Awake; SetBool only changes that entry's goal, Update moves its phase
 * towards it, and Apply turns the phase into a pose. Animation needs no commands: it records its
 * node's pose in Start and then computes spin and bob from that pose and the game time gathered
 * since.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/ui/NodePath.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(Animator);
CURBSIDE_REGISTER_COMPONENT(Animation);

namespace {
bool Finite3(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Slow at both ends and linear in neither: 0 gives 0, 0.25 gives about 0.146, 0.5 gives 0.5 and 1
// gives 1.
float EaseInOutSine(float t) { return 0.5f - 0.5f * std::cos(glm::pi<float>() * t); }
}  // namespace

void AnimatorMotion::Fields(FieldIO& io) {
  io("parameter", parameter);
  io("target", target);
  io("offEuler", offEuler);
  io("onEuler", onEuler);
  io("offPosition", offPosition);
  io("onPosition", onPosition);
  io("movesPosition", movesPosition);
  io("duration", duration);
}

void Animator::Fields(FieldIO& io) { io("motions", motions); }

void Animator::Awake() {
  live_.assign(motions.size(), Live{});
  for (size_t i = 0; i < motions.size(); ++i) {
    AnimatorMotion& m = motions[i];
    // Zero duration passes this check; Update takes it as a jump to the goal in one step.
    if (!Finite3(m.offEuler) || !Finite3(m.onEuler) || !Finite3(m.offPosition) || !Finite3(m.onPosition) ||
        !std::isfinite(m.duration) || m.duration < 0) {
      Log::Write("Animator " + node()->name() + ": motion \"" + m.parameter + "\" has a bad pose or duration; held still");
      m.offEuler = m.onEuler = Vec3(0);
      m.movesPosition = false;
      m.duration = 1;
    }
    live_[i].target = ResolveNodePath(node(), m.target);
    if (!live_[i].target) Log::Write("Animator " + node()->name() + ": no node at \"" + m.target + "\"");
    // Phase is 0 here, so the target takes its off pose at once, replacing the rotation it was
    // built with.
    Apply(i);
  }
}

// Motions may share a parameter name, and all of them are switched. An unknown name is remembered
// so that repeated calls log it once.
bool Animator::SetBool(std::string_view name, bool value) {
  bool found = false;
  for (size_t i = 0; i < motions.size() && i < live_.size(); ++i)
    if (motions[i].parameter == name) {
      live_[i].value = value;
      found = true;
    }
  if (!found && std::find(unknownLogged_.begin(), unknownLogged_.end(), name) == unknownLogged_.end()) {
    unknownLogged_.emplace_back(name);
    Log::Write("Animator " + node()->name() + ": no parameter " + std::string(name));
  }
  return found;
}

bool Animator::GetBool(std::string_view name) const {
  for (size_t i = 0; i < motions.size() && i < live_.size(); ++i)
    if (motions[i].parameter == name) return live_[i].value;
  return false;
}

// The raw phase before easing, taken from the first motion with this name.
float Animator::Progress(std::string_view name) const {
  for (size_t i = 0; i < motions.size() && i < live_.size(); ++i)
    if (motions[i].parameter == name) return live_[i].phase;
  return 0;
}

void Animator::Update() {
  const float dt = Time::deltaTime;
  for (size_t i = 0; i < motions.size() && i < live_.size(); ++i) {
    Live& l = live_[i];
    const float goal = l.value ? 1.0f : 0.0f;
    // Exact comparison works because the clamping below ends on exactly 0 or 1.
    if (l.phase == goal) continue;
    const float d = motions[i].duration;
    // With a duration of 1.2 and a 0.03 s frame the phase moves 0.025, so the whole way takes
    // about 40 frames.
    const float step = d > 0 ? dt / d : 1.0f;
    l.phase = l.value ? std::min(1.0f, l.phase + step) : std::max(0.0f, l.phase - step);
    Apply(i);
  }
}

void Animator::Apply(size_t i) {
  Node* n = live_[i].target.get();
  if (!n) return;
  const AnimatorMotion& m = motions[i];
  const float t = EaseInOutSine(live_[i].phase);
  n->SetLocalEulerAngles(m.offEuler + (m.onEuler - m.offEuler) * t);
  if (m.movesPosition) n->SetLocalPosition(m.offPosition + (m.onPosition - m.offPosition) * t);
}

void Animation::Fields(FieldIO& io) {
  io("spin", spin);
  io("bobHeight", bobHeight);
  io("bobPeriod", bobPeriod);
}

// Before the first frame is drawn, so that the shadow map never takes it for a still caster.
void Animation::Awake() {
  if (spin != Vec3(0) || bobHeight != 0) node()->MarkMovable();
}

void Animation::Start() {
  startPosition_ = node()->localPosition();
  startRotation_ = node()->localRotation();
  if (!Finite3(spin) || !std::isfinite(bobHeight) || !std::isfinite(bobPeriod) || bobPeriod <= 0) {
    Log::Write("Animation " + node()->name() + ": bad spin or bob; held still");
    spin = Vec3(0);
    bobHeight = 0;
    bobPeriod = 2;
  }
  started_ = true;
}

void Animation::Update() {
  // A pose that does not change is not set again: a node that is set every frame never counts as
  // standing still, and its shadow would be redrawn each frame for nothing.
  if (!started_ || Time::deltaTime <= 0 || (spin == Vec3(0) && bobHeight == 0)) return;
  time_ += Time::deltaTime;
  // 90 degrees per second after 5 s is 450, which wraps to 90.
  const Vec3 turned(std::fmod(spin.x * time_, 360.0f), std::fmod(spin.y * time_, 360.0f),
                    std::fmod(spin.z * time_, 360.0f));
  node()->SetLocalRotation(startRotation_ * EulerToQuat(turned));
  // Without a bob the position is never written, so other code may move the node.
  if (bobHeight != 0) {
    const float y = bobHeight * std::sin(2 * glm::pi<float>() * time_ / bobPeriod);
    node()->SetLocalPosition(startPosition_ + Vec3(0, y, 0));
  }
}

}  // namespace engine
