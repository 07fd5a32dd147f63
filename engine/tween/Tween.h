#pragma once
// Value tweening: float and vector tweens, node moves, rotations and scales, fades, Catmull-Rom
// path moves at constant speed, and sequences of them with intervals and callbacks. Namespace
// `engine`.
//
//   Tween::LocalMove(car, delta, 2).SetRelative().SetEase(Ease::InOutSine);
//   Sequence s = Sequence::Create();
//   s.AppendInterval(1).Append(Tween::Scale(img, 1.3f, 0.5f)).AppendCallback([] { ... });
//   s.SetLoops(-1).SetUpdate(true);
//
// Model:
// - `Tween` and `Sequence` are weak handles. The one `TweenManager` owns the running tweens and
//   advances them once per frame (AfterUpdate phase, order `TweenManager::kSystemOrder`) by
//   Time::deltaTime, or by Time::unscaledDeltaTime after SetUpdate(true), so game-time tweens
//   stand still at time scale 0. A tween created before the tween system runs in a frame takes
//   that frame's whole delta: a 1 s tween made between frames ends exactly on the 60th frame.
// - A tween ends when it completes (OnComplete, then OnKill) or is killed (OnKill). A handle to
//   an ended tween answers IsActive() false and ignores every call, so handles may be kept and
//   tested freely.
// - Start values are read when a tween starts: after its delay, or inside a sequence when the
//   sequence first reaches it. Tweens placed one after the other therefore chain up, and a
//   relative move starts where the previous step left the node. Restart loops of a sequence put
//   every step back to those first start values.
// - Tweens on a node (the node shortcuts, SetTarget(Node*), SetLink) are killed once the node is
//   destroyed, silently: their callbacks may reach objects that died with the node. An inactive
//   node does not stop its tweens.
// - Default eases: `TweenManager::defaultEase` (OutQuad) for tweens, Linear for sequences.
// - Inside a sequence a tween is driven by the sequence: its own delay shifts it, its loops (an
//   endless count plays once) lengthen it, and Kill/Complete/Pause on it are refused (a log
//   line); kill the sequence instead. KillTarget looks at top-level tweens and sequences only.
// - Yoyo passes play the previous pass backwards in time (the ease reversed too); sequence
//   callbacks fire whenever their time is crossed, in either direction. Incremental loops move
//   on by the whole change each pass; on a sequence they act as Restart.
// - Killing, completing or creating tweens from any callback is safe. A Complete asked for from
//   a tween's own callback runs once its current update is over; a tween created from a callback
//   starts advancing at the next update.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Node;

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InBounce,
  OutBounce,
  InOutBounce,
};
// The eased value of t in [0, 1] (t is clamped).
float EaseValue(Ease ease, float t);

enum class LoopType {
  Restart,      // each pass starts again from the start values
  Yoyo,         // each pass reverses the previous one
  Incremental,  // each pass continues from where the previous one ended
};

enum class RotateMode {
  Fast,           // the short way round to the target orientation
  FastBeyond360,  // Euler angles interpolated as given, so -720 turns twice
  LocalAxisAdd,   // adds the Euler turn in the node's own frame (always relative)
};

// A Catmull-Rom spline through points, walked at constant speed: the arc length is measured on
// `samplesPerSegment` chords per segment (each by Simpson's rule on the curve's speed), and the
// pace within a chord follows that speed.
// The ends are extended by reflecting the neighbouring point, so the curve leaves the first point
// towards the second.
class CatmullRomPath {
 public:
  CatmullRomPath() = default;
  explicit CatmullRomPath(std::vector<Vec3> points, int samplesPerSegment = 10);
  // The point at `fraction` (0 to 1, clamped) of the measured length.
  Vec3 PointAt(float fraction) const;
  // The point at parameter t (0 to 1) on segment `segment` (from point segment to segment + 1).
  Vec3 PointOnSegment(size_t segment, float t) const;
  float Length() const { return length_; }
  size_t SegmentCount() const { return points_.size() < 2 ? 0 : points_.size() - 1; }
  const std::vector<Vec3>& points() const { return points_; }
  // Uniform Catmull-Rom point between p1 (t = 0) and p2 (t = 1).
  static Vec3 PointOnCurve(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t);

 private:
  static constexpr float kNoLength = 1e-6f;
  // Speed along one chord as a quadratic in x (0 to 1 across the chord), per unit of t.
  struct ChordModel {
    float v0, b, c;
    float Speed(float x) const { return v0 + (b + c * x) * x; }
    float Distance(float x) const { return (v0 + (b / 2 + c / 3 * x) * x) * x; }
  };
  void Controls(size_t segment, Vec3 out[4]) const;
  float SpeedOnSegment(size_t segment, float t) const;  // |d point / dt|
  ChordModel ChordSpeeds(size_t segment, float t0) const;

  std::vector<Vec3> points_;
  int samples_ = 10;
  std::vector<float> cumulative_;  // arc length at each sample, samples_ per segment
  float length_ = 0;
};

namespace tweening {
struct Core;
struct Factory;
}

// What Tween and Sequence handles share: state queries and control.
class TweenHandle {
 public:
  // False once the tween has completed or been killed (or for an empty handle).
  bool IsActive() const;
  // Active, not paused, not complete (a tween waiting out its delay is playing).
  bool IsPlaying() const;
  // Seconds played, delay excluded; with includeLoops false, within the current pass.
  float Elapsed(bool includeLoops = true) const;
  // Length of one pass, or of all of them (infinity for endless loops); 0 for an ended tween.
  float Duration(bool includeLoops = true) const;
  int CompletedLoops() const;
  // Ends the tween; with `complete` it first jumps to its end (see Complete).
  void Kill(bool complete = false) const;
  // Jumps to the end of the last pass, firing the callbacks met on the way, then OnComplete and
  // OnKill. Does nothing for endless loops.
  void Complete() const;
  void Pause() const;
  void Play() const;
  bool operator==(const TweenHandle& other) const;

 protected:
  TweenHandle() = default;
  explicit TweenHandle(std::weak_ptr<tweening::Core> core) : core_(std::move(core)) {}
  std::shared_ptr<tweening::Core> Lock() const;
  void DoSetEase(Ease ease);
  void DoSetDelay(float seconds);
  void DoSetLoops(int loops, LoopType type);
  void DoSetRelative(bool relative);
  void DoSetUpdate(bool unscaled);
  void DoSetTarget(const void* target, Node* link);
  void DoSetLink(Node* node);
  void DoSetId(std::string id);
  void DoSetCallback(int kind, std::function<void()> fn);

  std::weak_ptr<tweening::Core> core_;
  friend class Sequence;
  friend struct tweening::Factory;
};

// Chainable settings; each returns the handle it was called on.
template <class Self>
class TweenSettings : public TweenHandle {
 public:
  Self& SetEase(Ease ease) { DoSetEase(ease); return self(); }
  Self& SetDelay(float seconds) { DoSetDelay(seconds); return self(); }
  // loops: -1 (or any negative) endless, 0 and 1 one pass.
  Self& SetLoops(int loops, LoopType type = LoopType::Restart) { DoSetLoops(loops, type); return self(); }
  // The end value is an offset from the start value.
  Self& SetRelative(bool relative = true) { DoSetRelative(relative); return self(); }
  // true: advance on real time (runs at time scale 0).
  Self& SetUpdate(bool unscaled) { DoSetUpdate(unscaled); return self(); }
  // Identity for KillTarget / IsTweening (never dereferenced).
  Self& SetTarget(const void* target) { DoSetTarget(target, nullptr); return self(); }
  // Identity and lifetime: the tween dies with the node.
  Self& SetTarget(Node* node) { DoSetTarget(node, node); return self(); }
  // Lifetime only: the tween dies with the node.
  Self& SetLink(Node* node) { DoSetLink(node); return self(); }
  Self& SetId(std::string id) { DoSetId(std::move(id)); return self(); }
  // When the tween starts (after its delay, once).
  Self& OnStart(std::function<void()> fn) { DoSetCallback(0, std::move(fn)); return self(); }
  // After every update that moved it.
  Self& OnUpdate(std::function<void()> fn) { DoSetCallback(1, std::move(fn)); return self(); }
  // At the end of every pass.
  Self& OnStepComplete(std::function<void()> fn) { DoSetCallback(2, std::move(fn)); return self(); }
  Self& OnComplete(std::function<void()> fn) { DoSetCallback(3, std::move(fn)); return self(); }
  // When the tween ends for any reason but the death of its linked node.
  Self& OnKill(std::function<void()> fn) { DoSetCallback(4, std::move(fn)); return self(); }

 protected:
  using TweenHandle::TweenHandle;

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

class Tween : public TweenSettings<Tween> {
 public:
  Tween() = default;  // empty: inactive, ignores every call

  // A value read through `getter` and written through `setter`.
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
  static Tween To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, const Vec2& end, float duration);
  static Tween To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, const Vec3& end, float duration);
  static Tween To(std::function<Vec4()> getter, std::function<void(Vec4)> setter, const Vec4& end, float duration);
  // An alpha, kept within [0, 1]; for fades of UI images and the like.
  static Tween ToAlpha(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
  // A free value from `from` to `to`, handed to `onValue` on every update.
  static Tween Float(float from, float to, float duration, std::function<void(float)> onValue);
  // Runs `fn` once `seconds` have passed.
  static Tween DelayedCall(float seconds, std::function<void()> fn);

  // Node shortcuts: target and link are the node.
  static Tween Move(Node* node, const Vec3& end, float duration);
  static Tween MoveX(Node* node, float end, float duration);
  static Tween MoveY(Node* node, float end, float duration);
  static Tween MoveZ(Node* node, float end, float duration);
  static Tween LocalMove(Node* node, const Vec3& end, float duration);
  static Tween LocalMoveX(Node* node, float end, float duration);
  static Tween LocalMoveY(Node* node, float end, float duration);
  static Tween LocalMoveZ(Node* node, float end, float duration);
  // Euler angles in degrees (engine order: z, then x, then y).
  static Tween Rotate(Node* node, const Vec3& euler, float duration, RotateMode mode = RotateMode::Fast);
  static Tween LocalRotate(Node* node, const Vec3& euler, float duration, RotateMode mode = RotateMode::Fast);
  static Tween Scale(Node* node, const Vec3& end, float duration);
  static Tween Scale(Node* node, float end, float duration);
  // Along a Catmull-Rom path from the node's position at the start through `waypoints`, at
  // constant speed (arc length on `samplesPerSegment` chords per segment). Relative waypoints
  // are offsets from that start.
  static Tween Path(Node* node, std::vector<Vec3> waypoints, float duration, int samplesPerSegment = 10);
  static Tween LocalPath(Node* node, std::vector<Vec3> waypoints, float duration, int samplesPerSegment = 10);

 private:
  using TweenSettings::TweenSettings;
  friend class Sequence;
  friend struct tweening::Factory;
};

class Sequence : public TweenSettings<Sequence> {
 public:
  Sequence() = default;  // empty: inactive, ignores every call
  static Sequence Create();

  // Steps can be added until the sequence starts; a tween can join one sequence, before it runs.
  Sequence& Append(const TweenHandle& tween);
  // At the start time of the last step placed (tween, interval or callback).
  Sequence& Join(const TweenHandle& tween);
  Sequence& Insert(float atTime, const TweenHandle& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float atTime, std::function<void()> fn);

  operator Tween() const { return Tween(core_); }  // NOLINT(implicit): a sequence is a tween

 private:
  using TweenSettings::TweenSettings;
  friend struct tweening::Factory;
  Sequence& Place(double atTime, const TweenHandle& tween, const char* op);
  Sequence& PlaceCallback(double atTime, std::function<void()> fn, const char* op);
};

// The one owner of running tweens.
class TweenManager {
 public:
  static constexpr int kSystemOrder = 100;  // late in AfterUpdate: what earlier systems start moves at once
  static inline Ease defaultEase = Ease::OutQuad;

  // Advances every top-level tween; the engine calls it once per frame.
  static void Update(float scaledDelta, float unscaledDelta);
  // Ends the tweens whose target is `target`; answers how many.
  static int KillTarget(const void* target, bool complete = false);
  static int KillId(std::string_view id, bool complete = false);
  static int KillAll(bool complete = false);
  static void PauseTarget(const void* target);
  static void PlayTarget(const void* target);
  static bool IsTweening(const void* target, bool onlyPlaying = false);
  // Top-level tweens and sequences alive.
  static int ActiveCount();
  // Drops every tween without callbacks (tests, resets).
  static void Clear();
};

}  // namespace engine
