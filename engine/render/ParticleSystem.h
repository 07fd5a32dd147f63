#pragma once
// CPU particle effects. Simulated in Update on game time (or real time with useUnscaledTime),
// headless too, and drawn by the renderer as camera-facing quads. A system that does not loop
// stops emitting after `duration`; once its last particle has died it runs its stop action (by
// default it destroys its node, as one-shot effect templates expect).
//
// Emitter shapes, in the node's local space: sphere (random directions from a ball of
// `shapeRadius`), hemisphere (the upper half, +y), cone (around +y, opening by `shapeAngle`
// degrees from a disc of `shapeRadius`), box (from a box of `shapeBoxSize`, moving along +y).
// Ranges are Vec2 (min, max), picked uniformly per particle. Colour and size over lifetime are
// key lists over the particle's normalised age (0..1), linearly interpolated, multiplying the
// start colour and size; empty lists keep the start values.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/render/Registry.h"
#include "engine/render/Texture.h"

namespace engine {

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  std::int32_t count = 10;
  void Fields(FieldIO& io) {
    io("time", time);
    io("count", count);
  }
};

struct ParticleColorKey {
  float time = 0;
  Vec4 color{1};
  void Fields(FieldIO& io) {
    io("time", time);
    io("color", color);
  }
};

struct ParticleSizeKey {
  float time = 0;
  float size = 1;
  void Fields(FieldIO& io) {
    io("time", time);
    io("size", size);
  }
};

class ParticleSystem : public Component {
  CURBSIDE_COMPONENT(ParticleSystem)
 public:
  enum SimulationSpace : std::int32_t { kLocal = 0, kWorld = 1 };
  enum StopAction : std::int32_t { kNone = 0, kDestroy = 1, kDisable = 2 };
  enum Shape : std::int32_t { kSphere = 0, kHemisphere = 1, kCone = 2, kBox = 3 };

  struct Particle {
    Vec3 position{0};  // in the simulation space
    Vec3 velocity{0};
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    float size = 1;
    float rotation = 0;         // degrees, about the view direction
    float angularVelocity = 0;  // degrees per second
    Vec4 color{1};
  };

  ~ParticleSystem() override;

  float duration = 1.0f;
  bool looping = false;
  bool playOnAwake = true;
  float startDelay = 0;
  Vec2 startLifetime{1, 1};
  Vec2 startSpeed{3, 3};
  Vec2 startSize{0.5f, 0.5f};
  Vec4 startColor{1};
  Vec2 startRotation{0, 0};    // degrees
  Vec2 angularVelocity{0, 0};  // degrees per second
  float gravityModifier = 0;   // times 9.81 m/s^2 downwards
  float damping = 0;           // share of the speed lost per second
  std::int32_t simulationSpace = kLocal;
  bool useUnscaledTime = false;
  std::int32_t maxParticles = 500;
  float emissionRate = 10;  // per second while emitting
  std::vector<ParticleBurst> bursts;
  std::int32_t shape = kCone;
  float shapeAngle = 25;
  float shapeRadius = 0.2f;
  Vec3 shapeBoxSize{1, 1, 1};
  std::vector<ParticleColorKey> colorOverLifetime;
  std::vector<ParticleSizeKey> sizeOverLifetime;
  std::string texture;  // picture resource; empty: a soft round dot
  bool additive = false;
  std::int32_t stopAction = kDestroy;
  std::int32_t randomSeed = 0;  // 0: a fresh seed for each system

  void Fields(FieldIO& io) override {
    io("duration", duration);
    io("looping", looping);
    io("playOnAwake", playOnAwake);
    io("startDelay", startDelay);
    io("startLifetime", startLifetime);
    io("startSpeed", startSpeed);
    io("startSize", startSize);
    io("startColor", startColor);
    io("startRotation", startRotation);
    io("angularVelocity", angularVelocity);
    io("gravityModifier", gravityModifier);
    io("damping", damping);
    io("simulationSpace", simulationSpace);
    io("useUnscaledTime", useUnscaledTime);
    io("maxParticles", maxParticles);
    io("emissionRate", emissionRate);
    io("bursts", bursts);
    io("shape", shape);
    io("shapeAngle", shapeAngle);
    io("shapeRadius", shapeRadius);
    io("shapeBoxSize", shapeBoxSize);
    io("colorOverLifetime", colorOverLifetime);
    io("sizeOverLifetime", sizeOverLifetime);
    io("texture", texture);
    io("additive", additive);
    io("stopAction", stopAction);
    io("randomSeed", randomSeed);
  }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Starts (or restarts) a cycle; existing particles live on.
  void Play();
  // Stops emitting; with `clear` the live particles go at once.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // Emits `count` particles now, playing or not.
  void Emit(int count);
  // Advances the system by `dt` seconds (Update calls it with the frame's time).
  void Simulate(float dt);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  // Emitting or with live particles.
  bool IsAlive() const { return isEmitting() || !particles_.empty(); }
  float time() const { return time_; }
  size_t particleCount() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  Vec3 WorldPosition(const Particle& p) const;
  // World size of a particle (its size times the node's scale for local simulation).
  float WorldSize(const Particle& p) const;

  // The texture drawn (resolved from `texture`; null: the renderer's round dot).
  std::shared_ptr<Texture> GetTexture();

  static const std::vector<ParticleSystem*>& All() { return live_.items(); }

 private:
  float Random01();
  float Range(const Vec2& r) { return r.x + (r.y - r.x) * Random01(); }
  void EmitOne();
  void FireBurstsUpTo(float t);
  void SortKeys();
  void Finish();
  static float UniformScale(const Node* n);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  bool finished_ = false;
  float delayLeft_ = 0;
  float time_ = 0;
  float emitCarry_ = 0;
  size_t nextBurst_ = 0;
  std::uint32_t rng_ = 0;
  std::string texturePath_;
  std::shared_ptr<Texture> texture_;
  static inline LiveList<ParticleSystem> live_;
};

}  // namespace engine
