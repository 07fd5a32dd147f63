#include "game/ui/LoadingPopup.h"

#include "engine/tween/Tween.h"

namespace game {
CURBSIDE_REGISTER_COMPONENT(LoadingPopup);

void LoadingPopup::SetChild() {
  if (!node()) return;
  imgBg = node()->Find("imgBg");
  imgTire1 = node()->Find("imgTire1");
  imgTire2 = node()->Find("imgTire2");
}

void LoadingPopup::Initialize(const Options& options) {
  (void)options;
  SetChild();
  for (engine::Node* tire : {imgTire1.get(), imgTire2.get()}) {
    if (!tire) continue;
    // A kept popup opens again: one spin per tyre, not one more each time.
    engine::TweenManager::KillTarget(tire);
    engine::Tween::LocalRotate(tire, engine::Vec3(0, 0, kTireDegreesPerSecond), 1.0f, engine::RotateMode::FastBeyond360)
        .SetRelative()
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Incremental)
        .SetUpdate(true);
  }
}

}  // namespace game
