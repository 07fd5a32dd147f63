#pragma once
// The countdown before a multi race: three pictures in turn, each fading in large and bouncing
// down to size, held, then blown up and faded away; 3 seconds on real time in all, then the popup
// closes (kept) and the race starts. The back key does nothing meanwhile.
#include <vector>

#include "engine/Node.h"
#include "engine/tween/Tween.h"
#include "game/ui/Options.h"
#include "game/ui/ViewBase.h"

namespace game {

class MultiStartPopup : public ViewBase {
  CURBSIDE_COMPONENT(MultiStartPopup)
 public:
  static const char* GetViewName() { return "MultiStartPopup"; }
  static constexpr float kSeconds = 3.0f;

  engine::NodeRef imgBg;
  std::vector<engine::NodeRef> imgCount;  // "imgCount1", "imgCount2", "imgCount3", shown in this order
  LambdaFunc exitCallback;

  void SetChild() override;
  void Initialize(const Options& options) override;
  void BackKeyAction() override {}
  const engine::Sequence& countdown() const { return _sequence; }

 private:
  void Finish();
  engine::Sequence _sequence;
  bool _finished = false;
};

}  // namespace game
