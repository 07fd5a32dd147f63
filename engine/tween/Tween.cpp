// Handles, value plugins and the factories of tweens and sequences.
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/tween/TweenCore.h"

namespace engine {
namespace tweening {
namespace {

// The overloads share one name so that Factory::Value can test its end value without knowing T.
bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Finite(const Vec3& v) { return IsFinite(v); }
bool Finite(const Vec4& v) { return Finite(Vec2(v.x, v.y)) && Finite(Vec2(v.z, v.w)); }

// Startup fixes start and change once, and Apply then computes each value from those two rather
// than from the last one written, so rounding does not build up from update to update.
template <class T>
struct ValuePlugin : Plugin {
  std::function<T()> get;
  std::function<void(T)> set;
  T end;
  bool clamp01 = false;
  T start{}, change{};

  void Startup(bool relative) override {
    start = get();
    // A relative end is already the change. With a start of 2 and an end of 5, the change is 3
    // when absolute and 5 when relative.
    change = relative ? end : end - start;
  }
  void Apply(float eased, int increments) override {
    // Each finished incremental pass counts as one whole change. With start 2, change 3, two
    // increments and eased 0.5, the value is 2 + 3 * 2.5 = 9.5.
    T v = start + change * (static_cast<float>(increments) + eased);
    // The clamp call compiles only for float, so vector types must discard this branch at compile
    // time. It limits the written value and not the change: from 0.8 with a change of 0.5, the
    // value reaches 1 at eased 0.4 and stays there.
    if constexpr (std::is_same_v<T, float>)
      if (clamp01) v = std::clamp(v, 0.0f, 1.0f);
    set(v);
  }
};

struct RotatePlugin : Plugin {
  Node* node = nullptr;  // guarded by the tween's link
  bool world = false;
  RotateMode mode = RotateMode::Fast;
  Vec3 euler{0};
  Quat start{1, 0, 0, 0};
  // FastBeyond360 uses both of these and LocalAxisAdd only changeEuler, while Fast works from axis
  // and angle alone.
  Vec3 startEuler{0}, changeEuler{0};
  Vec3 axis{1, 0, 0};
  float angle = 0;

  Quat Get() const { return world ? node->rotation() : node->localRotation(); }
  void Set(const Quat& q) const {
    if (world) node->SetRotation(q);
    else node->SetLocalRotation(q);
  }
  void Startup(bool relative) override {
    start = Get();
    switch (mode) {
      case RotateMode::Fast: {
        // A relative turn is added angle by angle to the Euler form of the start. It is not
        // composed as a second rotation.
        const Quat end = EulerToQuat(relative ? QuatToEuler(start) + euler : euler);
        // This is the turn from start to end expressed in the start's own frame, which is why
        // Apply multiplies it on the right of start.
        Quat d = glm::normalize(glm::inverse(start) * end);
        // A quaternion and its negative are the same orientation, and w is the cosine of half the
        // angle. A 270 degree turn has w of about -0.707; negated, it becomes 90 degrees the other
        // way.
        if (d.w < 0) d = -d;  // the short way round
        // Rounding can leave w just outside [-1, 1], where acos gives NaN.
        angle = 2.0f * std::acos(std::clamp(d.w, -1.0f, 1.0f));
        const Vec3 v(d.x, d.y, d.z);
        // With almost no turn there is no direction to normalize, and dividing by a zero length
        // would spread NaN into the rotation. The angle is then close to zero, so an arbitrary
        // unit axis will do.
        axis = glm::length(v) > 1e-7f ? glm::normalize(v) : Vec3(1, 0, 0);
        break;
      }
      case RotateMode::FastBeyond360:
        startEuler = QuatToEuler(start);
        // The difference is not wrapped, so whole turns survive: from 0 to -720 the change is
        // -720, and halfway through the angle is -360.
        changeEuler = relative ? euler : euler - startEuler;
        break;
      case RotateMode::LocalAxisAdd:
        // The relative flag is not consulted here, because Apply composes this turn with start in
        // either case.
        changeEuler = euler;
        break;
    }
  }
  void Apply(float eased, int increments) override {
    // In incremental loops s goes past 1. Halfway through the second pass it is 1.5, so a 90
    // degree turn in Fast mode stands at 135 degrees.
    const float s = static_cast<float>(increments) + eased;
    switch (mode) {
      case RotateMode::Fast:
        Set(glm::normalize(start * glm::angleAxis(angle * s, axis)));
        break;
      case RotateMode::FastBeyond360:
        Set(EulerToQuat(startEuler + changeEuler * s));
        break;
      case RotateMode::LocalAxisAdd:
        // The Euler angles are scaled before the conversion, so a turn of more than 180 degrees is
        // played in full instead of collapsing to its short equivalent.
        Set(glm::normalize(start * EulerToQuat(changeEuler * s)));
        break;
    }
  }
};

struct PathPlugin : Plugin {
  Node* node = nullptr;  // guarded by the tween's link
  bool world = true;
  std::vector<Vec3> waypoints;
  int samples = 10;
  CatmullRomPath path;

  void Startup(bool relative) override {
    const Vec3 origin = world ? node->position() : node->localPosition();
    // The node's own position becomes the first point, so the path leaves from where the node
    // stands at Startup. Relative waypoints are all measured from that origin, not from one
    // another: from x = 1, offsets 2 and 4 give 3 and 5.
    std::vector<Vec3> points{origin};
    for (const Vec3& w : waypoints) points.push_back(relative ? origin + w : w);
    path = CatmullRomPath(std::move(points), samples);
  }
  void Apply(float eased, int increments) override {
    const auto& pts = path.points();
    // Each increment shifts the whole curve by the distance between its ends, so a pass begins
    // where the previous one stopped. Startup must have run first, since a default path has no
    // points for front and back to return.
    const Vec3 p = path.PointAt(eased) + (pts.back() - pts.front()) * static_cast<float>(increments);
    if (world) node->SetPosition(p);
    else node->SetLocalPosition(p);
  }
};

// Returns void so that void methods can log and leave in one statement, as in `return Fail(...)`.
void Fail(const std::string& line) { Debug::Log(line); }

}  // namespace
}  // namespace tweening

using tweening::Core;
using tweening::Fail;

// ---- handles

std::shared_ptr<Core> TweenHandle::Lock() const {
  auto c = core_.lock();
  // The root is tested as well as the tween itself, so a step whose sequence has ended counts as
  // ended even if its own flag is still set.
  return c && c->active && tweening::Root(*c).active ? c : nullptr;
}

bool TweenHandle::IsActive() const { return Lock() != nullptr; }

bool TweenHandle::IsPlaying() const {
  auto c = Lock();
  if (!c) return false;
  const Core& r = tweening::Root(*c);
  // The pause flag is taken from the root, because a step inside a sequence cannot be paused by
  // itself.
  return !r.paused && !c->complete;
}

float TweenHandle::Elapsed(bool includeLoops) const {
  auto c = Lock();
  if (!c) return 0;
  // A zero duration must leave here, before the fmod below would divide by it.
  if (includeLoops || c->duration <= 0) return static_cast<float>(c->elapsed);
  // At the very end fmod would give 0. With three passes of 2 s, 5 s elapsed gives 1, but 6 s
  // gives 2, the full length of the last pass.
  if (c->loops > 0 && c->elapsed >= c->FullLength()) return static_cast<float>(c->duration);
  return static_cast<float>(std::fmod(c->elapsed, c->duration));
}

float TweenHandle::Duration(bool includeLoops) const {
  auto c = Lock();
  if (!c) return 0;
  return static_cast<float>(includeLoops ? c->FullLength() : c->duration);
}

int TweenHandle::CompletedLoops() const {
  auto c = Lock();
  return c ? c->completedLoops : 0;
}

void TweenHandle::Kill(bool complete) const {
  auto c = Lock();
  if (!c) return;
  if (c->parent) return Fail("Tween.Kill: a tween inside a sequence ends with its sequence");
  // Endless loops have no end to jump to and Complete ignores them, so they fall through to a
  // plain kill even when `complete` is set.
  if (complete && c->loops > 0) return Complete();
  tweening::KillNow(*c, true);
}

void TweenHandle::Complete() const {
  auto c = Lock();
  if (!c) return;
  if (c->parent) return Fail("Tween.Complete: a tween inside a sequence is driven by its sequence");
  if (c->loops < 0) return;
  // While the tween is busy the request is only recorded, so completion does not run inside an
  // update that is still in progress.
  if (c->busy > 0) {
    c->completeRequested = true;
    return;
  }
  // The local shared pointer keeps the core alive through this call, even if a callback drops the
  // tween.
  tweening::RunGuarded(*c, [&] { tweening::CompleteNow(*c); });
}

void TweenHandle::Pause() const {
  auto c = Lock();
  if (!c) return;
  if (c->parent) return Fail("Tween.Pause: a tween inside a sequence is driven by its sequence");
  c->paused = true;
}

void TweenHandle::Play() const {
  auto c = Lock();
  if (!c) return;
  if (c->parent) return Fail("Tween.Play: a tween inside a sequence is driven by its sequence");
  c->paused = false;
}

bool TweenHandle::operator==(const TweenHandle& other) const {
  // Compares ownership, not the pointed-to core, so copies of a handle stay equal after the tween
  // is gone. Two empty handles are equal too, and a Sequence equals the Tween converted from it.
  return !core_.owner_before(other.core_) && !other.core_.owner_before(core_);
}

void TweenHandle::DoSetEase(Ease ease) {
  // Allowed inside a sequence, unlike delay and loops, because the ease does not alter the length
  // the sequence recorded for this step.
  if (auto c = Lock()) c->ease = ease;
}

void TweenHandle::DoSetDelay(float seconds) {
  auto c = Lock();
  if (!c) return;
  // Place has already stored delay plus full length in the sequence's entry, and a later change
  // here would leave that length stale.
  if (c->parent) return Fail("Tween.SetDelay: a tween inside a sequence keeps the timing it was placed with");
  if (!std::isfinite(seconds) || seconds < 0) {
    Fail("Tween.SetDelay: bad delay " + std::to_string(seconds) + ", using 0");
    seconds = 0;
  }
  c->delay = seconds;
}

void TweenHandle::DoSetLoops(int loops, LoopType type) {
  auto c = Lock();
  if (!c) return;
  if (c->parent) return Fail("Tween.SetLoops: a tween inside a sequence keeps the timing it was placed with");
  if (c->isSequence && type == LoopType::Incremental) {
    Fail("Sequence.SetLoops: incremental loops of a sequence act as restart");
    type = LoopType::Restart;
  }
  // Normalizes the count so that other code can test its sign alone: -3 becomes -1 for endless, 0
  // becomes 1, and 4 stays 4.
  c->loops = loops < 0 ? -1 : std::max(loops, 1);
  c->loopType = type;
}

void TweenHandle::DoSetRelative(bool relative) {
  if (auto c = Lock()) c->relative = relative;
}

void TweenHandle::DoSetUpdate(bool unscaled) {
  if (auto c = Lock()) c->unscaled = unscaled;
}

void TweenHandle::DoSetTarget(const void* target, Node* link) {
  auto c = Lock();
  if (!c) return;
  c->target = target;
  // A null link leaves the existing one in place. Giving a node tween another plain target
  // therefore changes its identity for KillTarget, but it still dies with its original node.
  if (link) DoSetLink(link);
}

void TweenHandle::DoSetLink(Node* node) {
  auto c = Lock();
  if (!c) return;
  c->link = NodeRef(node);
  // Kept beside the reference because an empty reference alone would not tell whether a node was
  // ever given. Passing null removes the link.
  c->linked = node != nullptr;
}

void TweenHandle::DoSetId(std::string id) {
  if (auto c = Lock()) c->id = std::move(id);
}

void TweenHandle::DoSetCallback(int kind, std::function<void()> fn) {
  // The kinds are the numbers 0 to 4 that OnStart to OnKill pass in. Setting a kind again replaces
  // the earlier callback.
  if (kind < 0 || kind >= tweening::kCallbackCount) return;
  if (auto c = Lock()) c->callbacks[kind] = std::move(fn);
}

// ---- tweens

namespace tweening {
// Creation goes through here, where checks come before registration: a rejected request leaves
// nothing running and returns an empty handle, on which chained settings do nothing. Bad durations
// and sample counts are replaced instead of rejected.
struct Factory {
  static Tween Make(const std::string& op, std::unique_ptr<Plugin> plugin, float duration) {
    if (!std::isfinite(duration) || duration < 0) {
      Fail(op + ": bad duration " + std::to_string(duration) + ", using 0");
      duration = 0;
    }
    auto c = std::make_shared<Core>();
    c->duration = duration;
    // Read once at creation, so changing the default later does not affect tweens that already
    // exist.
    c->ease = TweenManager::defaultEase;
    c->plugin = std::move(plugin);
    // The returned handle holds only a weak reference, so the core needs its owner before `c` goes
    // out of scope.
    Register(c);
    return Tween(c);
  }

  // Does not use Make, since a sequence has no plugin, ignores the default ease and gets its
  // duration from the steps added later.
  static Sequence MakeSequence() {
    auto c = std::make_shared<Core>();
    c->isSequence = true;
    c->ease = Ease::Linear;
    Register(c);
    return Sequence(c);
  }

  template <class T>
  static Tween Value(const std::string& op, std::function<T()> get, std::function<void(T)> set, const T& end,
                     float duration, bool clamp01 = false) {
    if (!get || !set) {
      Fail(op + ": missing getter or setter");
      return {};
    }
    if (!Finite(end)) {
      Fail(op + ": end value is not finite");
      return {};
    }
    auto p = std::make_unique<ValuePlugin<T>>();
    p->get = std::move(get);
    p->set = std::move(set);
    p->end = end;
    p->clamp01 = clamp01;
    return Make(op, std::move(p), duration);
  }

  template <class T>
  static Tween NodeValue(const char* op, Node* node, std::function<T()> get, std::function<void(T)> set, const T& end,
                         float duration) {
    // Checked before the value tween is made, because the getter and setter use the captured node
    // without testing it.
    if (!node) {
      Fail(std::string(op) + ": no node");
      return {};
    }
    Tween t = Value<T>(op, std::move(get), std::move(set), end, duration);
    // Chooses the Node* overload, which sets the link as well as the target. The lambdas hold a
    // raw node pointer and depend on that link to end the tween with the node.
    t.SetTarget(node);
    return t;
  }

  static Tween Axis(const char* op, Node* node, int axis, bool world, float end, float duration) {
    return NodeValue<float>(
        op, node, [node, axis, world] { return (world ? node->position() : node->localPosition())[axis]; },
        [node, axis, world](float v) {
          // The position is read afresh on each write and only one component replaced, so MoveX
          // and MoveY can run on the same node without undoing each other.
          Vec3 p = world ? node->position() : node->localPosition();
          p[axis] = v;
          if (world) node->SetPosition(p);
          else node->SetLocalPosition(p);
        },
        end, duration);
  }

  static Tween Rotation(const char* op, Node* node, bool world, const Vec3& euler, float duration, RotateMode mode) {
    if (!node) {
      Fail(std::string(op) + ": no node");
      return {};
    }
    if (!Finite(euler)) {
      Fail(std::string(op) + ": angles are not finite");
      return {};
    }
    auto p = std::make_unique<RotatePlugin>();
    p->node = node;
    p->world = world;
    p->mode = mode;
    p->euler = euler;
    Tween t = Make(op, std::move(p), duration);
    t.SetTarget(node);
    return t;
  }

  static Tween PathMove(const char* op, Node* node, bool world, std::vector<Vec3> waypoints, float duration,
                        int samples) {
    if (!node) {
      Fail(std::string(op) + ": no node");
      return {};
    }
    for (const Vec3& w : waypoints)
      if (!Finite(w)) {
        Fail(std::string(op) + ": a waypoint is not finite");
        return {};
      }
    if (samples < 1) {
      Fail(std::string(op) + ": samples per segment " + std::to_string(samples) + " below 1, using 10");
      samples = 10;
    }
    auto p = std::make_unique<PathPlugin>();
    p->node = node;
    p->world = world;
    p->waypoints = std::move(waypoints);
    p->samples = samples;
    Tween t = Make(op, std::move(p), duration);
    t.SetTarget(node);
    return t;
  }
};
}  // namespace tweening

using tweening::Factory;

Tween Tween::To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  return Factory::Value<float>("Tween.To", std::move(getter), std::move(setter), end, duration);
}
Tween Tween::To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, const Vec2& end, float duration) {
  return Factory::Value<Vec2>("Tween.To", std::move(getter), std::move(setter), end, duration);
}
Tween Tween::To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, const Vec3& end, float duration) {
  return Factory::Value<Vec3>("Tween.To", std::move(getter), std::move(setter), end, duration);
}
Tween Tween::To(std::function<Vec4()> getter, std::function<void(Vec4)> setter, const Vec4& end, float duration) {
  return Factory::Value<Vec4>("Tween.To", std::move(getter), std::move(setter), end, duration);
}

Tween Tween::ToAlpha(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  return Factory::Value<float>("Tween.ToAlpha", std::move(getter), std::move(setter), end, duration, true);
}

Tween Tween::Float(float from, float to, float duration, std::function<void(float)> onValue) {
  // Value checks only the end value, so the start needs its own test.
  if (!std::isfinite(from)) {
    Fail("Tween.Float: start value is not finite");
    return {};
  }
  // The constant getter makes `from` the start value. With SetRelative, `to` becomes an offset:
  // from 2 with to 5 then ends at 7.
  return Factory::Value<float>("Tween.Float", [from] { return from; }, std::move(onValue), to, duration);
}

Tween Tween::DelayedCall(float seconds, std::function<void()> fn) {
  if (!fn) {
    Fail("Tween.DelayedCall: no callback");
    return {};
  }
  // Without a plugin the tween only measures time. The function sits in the OnComplete slot, so
  // calling OnComplete on the returned handle replaces it, and a plain Kill drops it without
  // running it.
  Tween t = Factory::Make("Tween.DelayedCall", nullptr, seconds);
  t.SetEase(Ease::Linear).OnComplete(std::move(fn));
  return t;
}

Tween Tween::Move(Node* node, const Vec3& end, float duration) {
  return Factory::NodeValue<Vec3>(
      "Tween.Move", node, [node] { return node->position(); }, [node](Vec3 v) { node->SetPosition(v); }, end,
      duration);
}
Tween Tween::MoveX(Node* node, float end, float duration) {
  return Factory::Axis("Tween.MoveX", node, 0, true, end, duration);
}
Tween Tween::MoveY(Node* node, float end, float duration) {
  return Factory::Axis("Tween.MoveY", node, 1, true, end, duration);
}
Tween Tween::MoveZ(Node* node, float end, float duration) {
  return Factory::Axis("Tween.MoveZ", node, 2, true, end, duration);
}

Tween Tween::LocalMove(Node* node, const Vec3& end, float duration) {
  return Factory::NodeValue<Vec3>(
      "Tween.LocalMove", node, [node] { return node->localPosition(); },
      [node](Vec3 v) { node->SetLocalPosition(v); }, end, duration);
}
Tween Tween::LocalMoveX(Node* node, float end, float duration) {
  return Factory::Axis("Tween.LocalMoveX", node, 0, false, end, duration);
}
Tween Tween::LocalMoveY(Node* node, float end, float duration) {
  return Factory::Axis("Tween.LocalMoveY", node, 1, false, end, duration);
}
Tween Tween::LocalMoveZ(Node* node, float end, float duration) {
  return Factory::Axis("Tween.LocalMoveZ", node, 2, false, end, duration);
}

Tween Tween::Rotate(Node* node, const Vec3& euler, float duration, RotateMode mode) {
  return Factory::Rotation("Tween.Rotate", node, true, euler, duration, mode);
}
Tween Tween::LocalRotate(Node* node, const Vec3& euler, float duration, RotateMode mode) {
  return Factory::Rotation("Tween.LocalRotate", node, false, euler, duration, mode);
}

Tween Tween::Scale(Node* node, const Vec3& end, float duration) {
  return Factory::NodeValue<Vec3>(
      "Tween.Scale", node, [node] { return node->localScale(); }, [node](Vec3 v) { node->SetLocalScale(v); }, end,
      duration);
}
Tween Tween::Scale(Node* node, float end, float duration) { return Scale(node, Vec3(end), duration); }

Tween Tween::Path(Node* node, std::vector<Vec3> waypoints, float duration, int samplesPerSegment) {
  return Factory::PathMove("Tween.Path", node, true, std::move(waypoints), duration, samplesPerSegment);
}
Tween Tween::LocalPath(Node* node, std::vector<Vec3> waypoints, float duration, int samplesPerSegment) {
  return Factory::PathMove("Tween.LocalPath", node, false, std::move(waypoints), duration, samplesPerSegment);
}

// ---- sequences

Sequence Sequence::Create() { return Factory::MakeSequence(); }

namespace {
void AddEntry(Core& seq, tweening::Entry entry) {
  // upper_bound inserts behind entries with the same start, so steps placed at one time keep the
  // order they were added in.
  auto at = std::upper_bound(seq.entries.begin(), seq.entries.end(), entry.start,
                             [](double start, const tweening::Entry& e) { return start < e.start; });
  seq.lastStart = entry.start;
  // Only ever grows. With a duration of 3, a 1 s step at 1 leaves it at 3, while a 5 s step there
  // makes it 6. The entry is read here and above because the insert below moves from it.
  seq.duration = std::max(seq.duration, entry.start + entry.length);
  seq.entries.insert(at, std::move(entry));
}

// The sequence when steps may still be added to it, else null (and a log line).
std::shared_ptr<Core> Open(const std::shared_ptr<Core>& seq, const char* op) {
  if (!seq) return nullptr;
  // Waiting out its delay already closes a sequence. So does having a parent, because the parent
  // has recorded this sequence's length.
  if (seq->started || seq->delayElapsed > 0 || seq->parent) {
    Fail(std::string(op) + ": steps can only be added before the sequence starts");
    return nullptr;
  }
  return seq;
}

// Corrects t in place; the callers here ignore the result and go on with the corrected time.
bool ValidTime(double& t, const char* op) {
  if (std::isfinite(t) && t >= 0) return true;
  Fail(std::string(op) + ": bad time " + std::to_string(t) + ", using 0");
  t = 0;
  return false;
}
}  // namespace

Sequence& Sequence::Place(double atTime, const TweenHandle& tween, const char* op) {
  auto seq = Open(Lock(), op);
  if (!seq) return *this;
  auto child = tween.Lock();
  if (!child) {
    Fail(std::string(op) + ": the tween has ended or was never made");
    return *this;
  }
  // A sequence cannot hold itself. As Open also refuses a sequence that has a parent, nesting
  // cannot form a cycle.
  if (child == seq || child->parent || child->started || child->delayElapsed > 0) {
    Fail(std::string(op) + ": a tween joins one sequence, before it runs");
    return *this;
  }
  ValidTime(atTime, op);
  // Must happen before FullLength is read below, or the infinite length would make the whole
  // sequence infinite.
  if (child->loops < 0) {
    Fail(std::string(op) + ": endless loops inside a sequence play once");
    child->loops = 1;
  }
  // From here on the child refuses changes to delay and loops, which keeps the recorded length
  // true. Its pause is cleared because Play would be refused as well.
  child->parent = seq.get();
  child->paused = false;
  // The delay is part of the step's length: placed at 2 with a 0.5 s delay and two passes of 1 s,
  // it takes 2.5 s and ends at 4.5.
  AddEntry(*seq, tweening::Entry{atTime, child->delay + child->FullLength(), child, {}});
  return *this;
}

Sequence& Sequence::PlaceCallback(double atTime, std::function<void()> fn, const char* op) {
  auto seq = Open(Lock(), op);
  if (!seq) return *this;
  if (!fn) {
    Fail(std::string(op) + ": no callback");
    return *this;
  }
  ValidTime(atTime, op);
  // A callback has no length, but one placed past the current end still extends the sequence to
  // its time.
  AddEntry(*seq, tweening::Entry{atTime, 0, nullptr, std::move(fn)});
  return *this;
}

Sequence& Sequence::Append(const TweenHandle& tween) {
  auto seq = Lock();
  // The duration is the latest end of all steps, not the end of the last one added, so an append
  // after a long Insert waits for that too.
  return Place(seq ? seq->duration : 0, tween, "Sequence.Append");
}

Sequence& Sequence::Join(const TweenHandle& tween) {
  auto seq = Lock();
  // After a 2 s step at 0 and a 1 s step appended at 2, a joined tween starts at 2; if it lasts 3
  // s, the sequence grows to 5.
  return Place(seq ? seq->lastStart : 0, tween, "Sequence.Join");
}

Sequence& Sequence::Insert(float atTime, const TweenHandle& tween) {
  return Place(atTime, tween, "Sequence.Insert");
}

Sequence& Sequence::AppendInterval(float seconds) {
  auto seq = Open(Lock(), "Sequence.AppendInterval");
  if (!seq) return *this;
  double t = seconds;
  ValidTime(t, "Sequence.AppendInterval");
  // An interval adds no entry, only time, and its start must be noted before the duration grows.
  // With a duration of 2 and an interval of 1, a Join then starts at 2 and an Append at 3.
  seq->lastStart = seq->duration;
  seq->duration += t;
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  auto seq = Lock();
  return PlaceCallback(seq ? seq->duration : 0, std::move(fn), "Sequence.AppendCallback");
}

Sequence& Sequence::InsertCallback(float atTime, std::function<void()> fn) {
  return PlaceCallback(atTime, std::move(fn), "Sequence.InsertCallback");
}

}  // namespace engine
