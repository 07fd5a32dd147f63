#pragma once
// Keeps a popup whole on narrow screens: the canvas is as tall as the reference (720 units) but on
// a square or 4:3 screen narrower than 1280, so a popup wider than the screen is scaled down about
// the view's centre, never up.
#include <algorithm>
#include <initializer_list>

#include "engine/Node.h"
#include "engine/ui/RectTransform.h"

namespace game {

// `view` the popup's root (stretched over the screen); `parts` its children that make up the
// popup, scaled and moved together; `width` and `height` the room the popup needs, in units.
inline float FitPopupToScreen(engine::Node* view, std::initializer_list<engine::Node*> parts, float width,
                              float height, float margin = 16) {
  auto* root = view ? view->GetComponent<engine::RectTransform>() : nullptr;
  if (!root) return 1;
  root->ReconcileChain();
  const engine::Vec2 screen = root->size();
  if (screen.x <= 0 || screen.y <= 0) return 1;
  const float s = std::min({1.0f, (screen.x - 2 * margin) / width, (screen.y - 2 * margin) / height});
  for (engine::Node* n : parts) {
    auto* rt = n ? n->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt) continue;
    // The template's position is the unscaled one: remember it on the first fit.
    const engine::Vec3 base = n->localScale();
    const engine::Vec2 pos = rt->anchoredPosition() / std::max(base.x, 1e-6f);
    n->SetLocalScale(engine::Vec3(s, s, 1));
    rt->SetAnchoredPosition(pos * s);
  }
  return s;
}

}  // namespace game
