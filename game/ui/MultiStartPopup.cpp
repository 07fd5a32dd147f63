/*
 * Builds one tween sequence out of three picture steps and runs a callback when it ends.
 * Initialize takes the callback, finds the pictures and queues their steps; the sequence's
 * completion calls Finish, which hides the popup and then runs the callback.
 */
#include "game/ui/MultiStartPopup.h"

#include <string>

#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "game/support/AudioManager.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MultiStartPopup);

void MultiStartPopup::SetChild() {
  imgBg = node()->Find("imgBg");
  // Initialize may run again on a kept popup, so the old references go first. A missing picture
  // still gets an entry, which later holds its second in the count.
  imgCount.clear();
  for (const char* name : {"imgCount1", "imgCount2", "imgCount3"}) {
    engine::Node* n = node()->Find(name);
    if (!n) Debug::Log(std::string("MultiStartPopup SetChild: no \"") + name + "\"; that step shows nothing");
    imgCount.emplace_back(n);
  }
}

void MultiStartPopup::Initialize(const Options& options) {
  exitCallback = nullptr;
  _finished = false;
  if (!options.TryGet("exit", exitCallback) || !exitCallback)
    Debug::Log("MultiStartPopup Initialize: no \"exit\" callback; the countdown only closes");
  SetChild();
  _sequence.Kill();
  engine::Sequence s = engine::Sequence::Create();
  for (size_t k = 0; k < imgCount.size(); ++k) {
    engine::Node* img = imgCount[k].get();
    auto* g = img ? img->GetComponent<engine::Graphic>() : nullptr;
    if (!img || !g) {
      s.AppendInterval(1.0f);  // keep the count's pace without the picture
      continue;
    }
    engine::TweenManager::KillTarget(img);
    g->color = engine::Vec4(1, 1, 1, 0);
    img->SetLocalScale(engine::Vec3(2));
    auto alpha = [g] { return g->color.w; };
    auto setAlpha = [g](float a) { g->color.w = a; };
    const char* clip = k < 2 ? "Sounds/SFX/Sn16" : "Sounds/SFX/Sn17";
    // One step lasts 1 s: the fade and the longer bounce share the first 0.4 s, the hold takes 0.4
    // s and the fade out 0.2 s.
    s.Append(engine::Tween::ToAlpha(alpha, setAlpha, 1, 0.2f).SetLink(img).SetEase(engine::Ease::Linear).OnComplete(
        [clip] { AudioManager::Instance()->PlaySFX(clip); }));
    s.Join(engine::Tween::Scale(img, 1.0f, 0.4f).SetEase(engine::Ease::OutBounce));
    s.AppendInterval(0.4f);
    s.Append(engine::Tween::ToAlpha(alpha, setAlpha, 0, 0.2f).SetLink(img).SetEase(engine::Ease::Linear));
    s.Join(engine::Tween::Scale(img, 3.0f, 0.2f).SetEase(engine::Ease::Linear));
  }
  s.SetUpdate(true).SetLink(node()).OnComplete([this] { Finish(); });
  _sequence = s;
}

void MultiStartPopup::Finish() {
  if (_finished) return;
  _finished = true;
  // The callback is moved out and its field cleared before it runs, so it may open this popup
  // again without its new callback being wiped.
  LambdaFunc exit = std::move(exitCallback);
  exitCallback = nullptr;
  UIManager::Instance()->Hide(GetViewName(), false);
  if (exit) exit();
}

}  // namespace game
