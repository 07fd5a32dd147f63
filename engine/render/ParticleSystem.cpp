/*
 * Simulates a particle effect on the CPU, one time step at a time. Simulate sorts the keys, ages
 * and moves the living particles, removes the dead, emits new ones along the cycle clock, then
 * derives colour and size from age. Play resets the clock and the burst cursor, while Stop just
 * ends emission; the stop action runs from a later Simulate, once no particle is left. Particles
 * are stored in the simulation space, and WorldPosition and WorldSize convert them for whoever
 * draws them.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Picture.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(ParticleSystem);

namespace {
// Stepped by each system that has no seed of its own, so that effects started together differ.
std::uint32_t g_seedCounter = 0x9E3779B9u;

template <class K, class V, class Get>
V SampleKeys(const std::vector<K>& keys, float t, V fallback, Get get) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return get(keys.front());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      const float f = span > 1e-6f ? (t - keys[i - 1].time) / span : 1.0f;
      return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * f;
    }
  }
  return get(keys.back());
}
}  // namespace

ParticleSystem::~ParticleSystem() { live_.Remove(this); }

void ParticleSystem::OnEnable() {
  live_.Add(this);
  if (rng_ == 0) {
    rng_ = randomSeed != 0 ? static_cast<std::uint32_t>(randomSeed) : (g_seedCounter += 0x6D2B79F5u);
    // Zero would stay zero through every xorshift step, giving the same number forever.
    if (rng_ == 0) rng_ = 1;
  }
  // A system disabled midway carries on when enabled again; a finished one stays finished until
  // Play is called.
  if (playOnAwake && !playing_ && !finished_) Play();
}

void ParticleSystem::OnDisable() { live_.Remove(this); }

void ParticleSystem::Update() { Simulate(useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime); }

float ParticleSystem::Random01() {
  // xorshift32: cheap, and the same seed gives the same effect.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result stays below 1; converting all 32 could
  // round up to 1.
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

// The random state is not reset, so a replay continues the sequence instead of repeating the first
// run.
void ParticleSystem::Play() {
  playing_ = emitting_ = true;
  finished_ = false;
  time_ = 0;
  emitCarry_ = 0;
  nextBurst_ = 0;
  delayLeft_ = std::max(0.0f, startDelay);
}

// playing_ stays set so that Simulate can still reach Finish, even after a clear.
void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
}

// Averages the axes without their signs: scale (1, -2, 3) gives 2.
float ParticleSystem::UniformScale(const Node* n) {
  if (!n) return 1.0f;
  const Vec3 s = glm::abs(n->lossyScale());
  return (s.x + s.y + s.z) / 3.0f;
}

// At the limit the particle is dropped, not postponed.
void ParticleSystem::EmitOne() {
  if (static_cast<std::int32_t>(particles_.size()) >= std::max(0, maxParticles)) return;
  Vec3 pos(0), dir(0, 1, 0);
  auto randomUnit = [&] {
    const float z = Random01() * 2 - 1, a = Random01() * 6.2831853f, r = std::sqrt(std::max(0.0f, 1 - z * z));
    return Vec3(r * std::cos(a), z, r * std::sin(a));
  };
  switch (shape) {
    case kSphere:
    case kHemisphere: {
      dir = randomUnit();
      if (shape == kHemisphere) dir.y = std::abs(dir.y);
      // The cube root spreads particles evenly through the ball's volume: a draw of 0.125 lands at
      // half the radius.
      pos = dir * (shapeRadius * std::cbrt(Random01()));
      break;
    }
    case kBox:
      pos = (Vec3(Random01(), Random01(), Random01()) - 0.5f) * shapeBoxSize;
      break;
    default: {  // cone about +y
      // The square root does the same for the disc's area: a draw of 0.25 gives half the radius.
      const float a = Random01() * 6.2831853f, r = shapeRadius * std::sqrt(Random01());
      pos = Vec3(r * std::cos(a), 0, r * std::sin(a));
      const float spread = glm::radians(std::clamp(shapeAngle, 0.0f, 90.0f));
      // Directions lean outwards with the distance from the axis, like a real cone.
      const float lean = shapeRadius > 1e-6f ? r / shapeRadius : Random01();
      // With a radius of 0.2 and an angle of 25, a particle born 0.1 from the axis tilts by 12.5
      // degrees. A zero radius has no such distance, so lean and heading are drawn at random.
      const float tilt = spread * lean, b = shapeRadius > 1e-6f ? a : Random01() * 6.2831853f;
      dir = Vec3(std::sin(tilt) * std::cos(b), std::cos(tilt), std::sin(tilt) * std::sin(b));
      break;
    }
  }
  Particle p;
  p.lifetime = std::max(0.01f, Range(startLifetime));
  p.startSize = p.size = std::max(0.0f, Range(startSize));
  p.rotation = Range(startRotation);
  p.angularVelocity = Range(angularVelocity);
  p.color = startColor;
  const float speed = Range(startSpeed);
  if (simulationSpace == kWorld && node()) {
    p.position = node()->TransformPoint(pos);
    p.velocity = node()->TransformDirection(dir) * speed;
    // World particles take the node's scale once, at birth; local ones get it when WorldSize is
    // read.
    p.startSize *= UniformScale(node());
    p.size = p.startSize;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

// Relies on sorted bursts; the cursor lets each fire once per cycle.
void ParticleSystem::FireBurstsUpTo(float t) {
  while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= t) {
    Emit(std::max(0, bursts[nextBurst_].count));
    ++nextBurst_;
  }
}

// The flags change before the action, and finished_ keeps OnEnable from replaying the effect.
void ParticleSystem::Finish() {
  finished_ = true;
  playing_ = false;
  if (!node()) return;
  if (stopAction == kDestroy) Node::Destroy(node());
  else if (stopAction == kDisable) node()->SetActive(false);
}

void ParticleSystem::SortKeys() {
  // Keys may come from a template or from code in any order.
  auto byTime = [](auto& a, auto& b) { return a.time < b.time; };
  if (!std::is_sorted(bursts.begin(), bursts.end(), byTime)) {
    std::stable_sort(bursts.begin(), bursts.end(), byTime);
    // The cursor counted places in the old order, so it is found again from the cycle clock.
    nextBurst_ = 0;
    while (nextBurst_ < bursts.size() && bursts[nextBurst_].time < time_) ++nextBurst_;
  }
  if (!std::is_sorted(colorOverLifetime.begin(), colorOverLifetime.end(), byTime))
    std::stable_sort(colorOverLifetime.begin(), colorOverLifetime.end(), byTime);
  if (!std::is_sorted(sizeOverLifetime.begin(), sizeOverLifetime.end(), byTime))
    std::stable_sort(sizeOverLifetime.begin(), sizeOverLifetime.end(), byTime);
}

void ParticleSystem::Simulate(float dt) {
  if (!(dt >= 0)) return;  // NaN or negative
  SortKeys();
  // Age and move what is alive first, so particles born in this step start at their origin.
  Vec3 gravity(0, -9.81f * gravityModifier, 0);
  // Turns world down into the node's frame, so local particles of a tilted emitter still fall
  // downwards.
  if (simulationSpace != kWorld && node()) gravity = node()->InverseTransformDirection(gravity);
  // Clamped so that a long step stops particles rather than reversing them: damping 3 over 0.5 s
  // would give -0.5.
  const float keep = std::max(0.0f, 1.0f - damping * dt);
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
  }
  // Removing the dead before emitting frees their places under maxParticles for this step.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());

  if (playing_ && emitting_) {
    float step = dt;
    // The delay uses up part of the step and the rest emits: 0.3 s left in a 0.5 s step leaves 0.2
    // s.
    if (delayLeft_ > 0) {
      const float used = std::min(delayLeft_, step);
      delayLeft_ -= used;
      step -= used;
    }
    const float cycle = std::max(duration, 1e-3f);
    // A long step is cut at cycle ends, so no loop's bursts are lost: 2.5 s from the start of a 1
    // s cycle runs as 1, 1 and 0.5.
    while (step > 0 && emitting_) {
      const float room = cycle - time_;
      const float adv = std::min(step, room);
      emitCarry_ += std::max(0.0f, emissionRate) * adv;
      // Fractions carry over: 10 per second at 0.016 s adds 0.16 a step, so the seventh reaches
      // 1.12, emits one and keeps 0.12.
      const int n = static_cast<int>(emitCarry_);
      emitCarry_ -= static_cast<float>(n);
      time_ += adv;
      step -= adv;
      FireBurstsUpTo(time_);
      Emit(n);
      if (time_ >= cycle - 1e-6f) {
        if (looping) {
          time_ = 0;
          nextBurst_ = 0;
          FireBurstsUpTo(0);  // a burst at 0 opens every cycle
        } else {
          emitting_ = false;
        }
      }
    }
    // A burst at time 0 fires as soon as the system plays, even before time moves.
    if (dt == 0 && delayLeft_ <= 0) FireBurstsUpTo(0);
  }

  // Runs after emission so that newborn particles get their first key's values before they are
  // drawn.
  for (auto& p : particles_) {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    p.color = startColor * SampleKeys(colorOverLifetime, t, Vec4(1), [](const ParticleColorKey& k) { return k.color; });
    p.size = p.startSize * SampleKeys(sizeOverLifetime, t, 1.0f, [](const ParticleSizeKey& k) { return k.size; });
  }
  // Comes last because the stop action may destroy or disable the node.
  if (playing_ && !emitting_ && particles_.empty()) Finish();
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  if (simulationSpace == kWorld || !node()) return p.position;
  return node()->TransformPoint(p.position);
}

float ParticleSystem::WorldSize(const Particle& p) const {
  return simulationSpace == kWorld ? p.size : p.size * UniformScale(node());
}

// A path that fails is remembered as well, so it is not loaded again on every call.
std::shared_ptr<Texture> ParticleSystem::GetTexture() {
  if (texture != texturePath_) {
    texturePath_ = texture;
    texture_ = texture.empty() ? nullptr : Picture::Load(texture);
  }
  return texture_;
}

}  // namespace engine
