/*
 * Fits root canvases to the screen and works out how CanvasGroups combine over a node's ancestors.
 * The scale comes from the topmost canvas: scaleFactor gives pixels per unit, size divides the
 * screen by it, and Drive writes the result into the node's rectangle and pose. Nothing here
 * watches the screen, so Drive has to run again after it changes. The group queries keep no state
 * and walk the parents on each call.
 */
#include "engine/ui/Canvas.h"

#include "engine/render/Registry.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(Canvas);
CURBSIDE_REGISTER_COMPONENT(CanvasGroup);
CURBSIDE_REGISTER_COMPONENT(RectMask);

namespace {
Vec2 ScreenPixels() { return Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())); }

RectTransform* EnsureRect(Component* c) {
  Node* n = c->node();
  if (!n) return nullptr;
  if (auto* rt = n->GetComponent<RectTransform>()) return rt;
  return n->AddComponent<RectTransform>();
}
}  // namespace

namespace {
LiveList<Canvas>& EnabledCanvases() {
  static LiveList<Canvas> list;
  return list;
}
}  // namespace

void Canvas::OnEnable() { EnabledCanvases().Add(this); }
void Canvas::OnDisable() { EnabledCanvases().Remove(this); }
const std::vector<Canvas*>& Canvas::Enabled() { return EnabledCanvases().items(); }

void Canvas::Fields(FieldIO& io) {
  io("referenceResolution", referenceResolution);
  io("matchWidthOrHeight", matchWidthOrHeight);
  io("sortingOrder", sortingOrder);
}

void Canvas::Awake() {
  EnsureRect(this);
  if (isRootCanvas()) Drive();
}

RectTransform* Canvas::rectTransform() { return EnsureRect(this); }

bool Canvas::isRootCanvas() const {
  Node* n = node();
  if (!n) return false;
  for (Node* p = n->parent(); p; p = p->parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

// Later hits overwrite earlier ones on the way up, so the topmost canvas wins, not the nearest.
Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  if (!node()) return root;
  for (Node* p = node()->parent(); p; p = p->parent())
    if (auto* c = p->GetComponent<Canvas>()) root = c;
  return root;
}

// Blends the two axis ratios as logarithms, so doubling and halving weigh the same. A 2560 x 1080
// screen with a 1280 x 720 reference has ratios 2 and 1.5: match 0 gives 2, match 1 gives 1.5,
// match 0.5 gives about 1.73.
float Canvas::scaleFactor() {
  Canvas* root = rootCanvas();
  if (root != this) return root->scaleFactor();
  Vec2 ref = referenceResolution;
  // Written as !(x > 0) so that NaN fails too. One bad axis replaces both, which keeps the aspect
  // of the fallback.
  if (!(ref.x > 0) || !(ref.y > 0) || !std::isfinite(ref.x) || !std::isfinite(ref.y)) ref = Vec2(1280, 720);
  const float m = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 1.0f;
  const Vec2 screen = ScreenPixels();
  const float lw = std::log2(screen.x / ref.x), lh = std::log2(screen.y / ref.y);
  return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::size() {
  if (!isRootCanvas()) {
    RectTransform* rt = rectTransform();
    return rt ? rt->size() : Vec2(0);
  }
  return ScreenPixels() / scaleFactor();
}

float Canvas::toInputUnits() { return scaleFactor() / Screen::canvasScale(); }

void Canvas::Drive() {
  if (!isRootCanvas()) return;
  RectTransform* rt = rectTransform();
  Node* n = node();
  if (!rt || !n) return;
  const Vec2 s = size();
  if (rt->anchorMin() != Vec2(0.5f) || rt->anchorMax() != Vec2(0.5f)) rt->SetAnchors(Vec2(0.5f), Vec2(0.5f));
  if (rt->pivot() != Vec2(0.5f)) rt->SetPivot(Vec2(0.5f));
  if (rt->sizeDelta() != s) rt->SetSizeDelta(s);
  // Half the size puts the bottom-left corner at the origin: a 1280 x 720 canvas is centred at
  // (640, 360).
  const Vec3 centre(s * 0.5f, 0);
  if (n->localScale() != Vec3(1)) n->SetLocalScale(Vec3(1));
  if (n->rotation() != Quat(1, 0, 0, 0)) n->SetRotation(Quat(1, 0, 0, 0));
  if (glm::any(glm::greaterThan(glm::abs(n->position() - centre), Vec3(1e-4f)))) n->SetPosition(centre);
  rt->Reconcile();
}

void CanvasGroup::Fields(FieldIO& io) {
  io("alpha", alpha);
  io("interactable", interactable);
  io("blocksRaycasts", blocksRaycasts);
  io("ignoreParentGroups", ignoreParentGroups);
}

namespace {
// Calls `fn` from the node upwards until it returns false. A group with ignoreParentGroups stops
// the walk only after its own node is finished, so other groups beside it still count.
template <class Fn>
void ForGroups(const Node* node, Fn&& fn) {
  for (const Node* n = node; n; n = n->parent()) {
    bool stop = false;
    for (auto& c : n->components()) {
      auto* g = dynamic_cast<CanvasGroup*>(c.get());
      if (!g || !g->enabled() || g->destroyed()) continue;
      if (!fn(*g)) return;
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

// Alphas multiply: 0.5 under 0.4 gives 0.2. A non-finite alpha counts as 1, and so does having no
// group.
float CanvasGroup::EffectiveAlpha(const Node* node) {
  float a = 1;
  ForGroups(node, [&](CanvasGroup& g) {
    a *= std::isfinite(g.alpha) ? std::clamp(g.alpha, 0.0f, 1.0f) : 1.0f;
    return true;
  });
  return a;
}

bool CanvasGroup::IsInteractable(const Node* node) {
  bool ok = true;
  ForGroups(node, [&](CanvasGroup& g) {
    ok = ok && g.interactable;
    return ok;
  });
  return ok;
}

bool CanvasGroup::BlocksRaycasts(const Node* node) {
  bool ok = true;
  ForGroups(node, [&](CanvasGroup& g) {
    ok = ok && g.blocksRaycasts;
    return ok;
  });
  return ok;
}

void RectMask::Awake() { EnsureRect(this); }

}  // namespace engine
