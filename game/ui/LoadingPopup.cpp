#include "game/ui/LoadingPopup.h"

#include "engine/Time.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"

namespace game {
CURBSIDE_REGISTER_COMPONENT(LoadingPopup);

namespace {
// The popup whose cover the renderer keeps: an old scene's popup going away late must not lift
// the cover of the new one.
const LoadingPopup* g_coverOwner = nullptr;
}  // namespace

LoadingPopup::~LoadingPopup() {
  if (g_coverOwner == this) {
    g_coverOwner = nullptr;
    engine::Renderer::Uncover();
  }
}

void LoadingPopup::SetChild() {
  if (!node()) return;
  imgBg = node()->Find("imgBg");
  imgTire1 = node()->Find("imgTire1");
  imgTire2 = node()->Find("imgTire2");
}

void LoadingPopup::Initialize(const Options& options) {
  (void)options;
  SetChild();
  _settleFrames = -1;
  g_coverOwner = this;
  engine::Renderer::Cover();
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

void LoadingPopup::Hide() {
  // Nothing is drawn without a GL context (headless runs): gone at once.
  if (g_coverOwner != this || !engine::Renderer::ready() || !node() || !node()->activeInHierarchy()) {
    FinishHide();
    return;
  }
  engine::Renderer::SettleCover();
  node()->SetAsLastSibling();
  _settleFrames = 0;
  _framesDrawn = engine::Renderer::framesDrawn();
  _hiddenInFrame = engine::Time::frameCount;
}

void LoadingPopup::Update() {
  if (!settling()) return;
  // Still the cover: the popups the new scene opens meanwhile stay under it until it goes.
  if (engine::Node* n = node()) n->SetAsLastSibling();
  if (engine::Time::frameCount == _hiddenInFrame) return;
  const std::uint64_t drawn = engine::Renderer::framesDrawn();
  const bool drawing = drawn != _framesDrawn;
  _framesDrawn = drawn;
  if (!drawing || engine::Renderer::coverSettled() || ++_settleFrames > kMaxSettleFrames) FinishHide();
}

void LoadingPopup::OnDisable() {
  _settleFrames = -1;
  if (g_coverOwner == this) {
    g_coverOwner = nullptr;
    engine::Renderer::Uncover();
  }
}

void LoadingPopup::FinishHide() {
  _settleFrames = -1;
  ViewBase::Hide();
  // Already inactive (never shown, or hidden before): the cover is lifted all the same.
  if (g_coverOwner == this) {
    g_coverOwner = nullptr;
    engine::Renderer::Uncover();
  }
}

}  // namespace game
