#pragma once
// Small keyframe-free animation for stage objects, on game time (still at time scale 0).
//
// Animator: an animation controller with named boolean parameters. Each parameter drives one
// motion: a node (by path from the animator's node) swings between two local poses, given as
// Euler angles and positions, taking `duration` seconds for the whole way with a sine ease; a
// change of mind halfway turns it back from where it is. Template:
//   {"class": "Animator", "fields": {"motions": [{"parameter": "isOpen", "target": ".",
//       "onEuler": [0, 0, -92], "duration": 1.2}]}}
//
// Animation: a simple looping animation of its own node: a spin about its local axes and an
// up-and-down bob, around the pose it had when it started.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Node.h"

namespace engine {

struct AnimatorMotion {
  std::string parameter;
  std::string target = ".";
  Vec3 offEuler{0};
  Vec3 onEuler{0};
  Vec3 offPosition{0};
  Vec3 onPosition{0};
  bool movesPosition = false;  // positions are applied only when set
  float duration = 1;
  void Fields(FieldIO& io);
};

class Animator : public Component {
  CURBSIDE_COMPONENT(Animator)
 public:
  std::vector<AnimatorMotion> motions;

  void Fields(FieldIO& io) override;
  void Awake() override;
  void Update() override;

  // False for a parameter no motion uses (with one log line per name).
  bool SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  // 0 at the off pose, 1 at the on pose.
  float Progress(std::string_view name) const;

 private:
  struct Live {
    bool value = false;
    float phase = 0;
    NodeRef target;
  };
  void Apply(size_t i);
  std::vector<Live> live_;
  std::vector<std::string> unknownLogged_;
};

class Animation : public Component {
  CURBSIDE_COMPONENT(Animation)
 public:
  Vec3 spin{0};          // degrees per second about the local x, y and z axes
  float bobHeight = 0;   // metres up and down from the start
  float bobPeriod = 2;   // seconds for one bob

  void Fields(FieldIO& io) override;
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  Vec3 startPosition_{0};
  Quat startRotation_{1, 0, 0, 0};
  float time_ = 0;
  bool started_ = false;
};

}  // namespace engine
