/*
 * Turns the node trees under the active root canvases into a layout and then a draw list.
 * UpdateLayout brings rectangles and grids up to date, by a shorter path when no structure changed
 * since its last pass. ForEachGraphic walks each canvas depth first, passing alpha, clip and
 * raycast blocking down by value, and hands enabled graphics to a callback. It does no layout
 * itself, so UpdateLayout has to run first, as in BuildDrawList.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

UIDrawList g_list;
// What the last layout pass saw: the layout nodes' version after it, and the root canvases.
std::uint64_t g_laidOutVersion = 0;
// Compared by pointer and order, never dereferenced, so an entry may outlive its canvas.
std::vector<Canvas*> g_laidOutRoots;

struct WalkState {
  float alpha = 1;
  bool blocks = true;
  // x, y, width, height in draw-list units; a negative width means no clip yet.
  Vec4 clip{0, 0, -1, -1};
};

// (0, 0, 100, 50) with (80, 20, 60, 60) gives (80, 20, 20, 30). Rectangles that do not meet give a
// zero size, not a negative one, so the result still clips instead of reading as "no clip".
Vec4 Intersect(const Vec4& a, const Vec4& b) {
  if (a.z < 0) return b;
  if (b.z < 0) return a;
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
  return Vec4(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

struct Walker {
  bool forRaycast;
  const std::function<void(Graphic&, const UIPaintContext&)>& fn;
  float toList;         // canvas units to draw-list units
  float pixelsPerUnit;  // screen pixels per canvas unit

  void Visit(Node* n, WalkState st, bool isRoot) const {
    if (!n->activeInHierarchy()) return;
    for (auto& c : n->components()) {
      if (c->destroyed()) continue;
      // A root's own canvas was already checked by RootCanvases; a disabled nested one drops its
      // whole subtree.
      if (!isRoot)
        if (auto* nested = dynamic_cast<Canvas*>(c.get()); nested && !nested->enabled()) return;
      if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->enabled()) {
        const float a = std::clamp(g->alpha, 0.0f, 1.0f);
        // Alpha 0.5 under a group of 0.5 gives 0.25, or 0.5 when the inner group ignores its
        // parents.
        st.alpha = g->ignoreParentGroups ? a : st.alpha * a;
        st.blocks = g->ignoreParentGroups ? g->blocksRaycasts : (st.blocks && g->blocksRaycasts);
      }
    }
    if (forRaycast && !st.blocks) return;
    UIPaintContext ctx;
    ctx.toList = glm::scale(Mat4(1), Vec3(toList, toList, 1)) * n->localToWorld();
    ctx.groupAlpha = st.alpha;
    ctx.clip = st.clip;
    ctx.pixelsPerUnit = pixelsPerUnit;
    for (size_t i = 0; i < n->components().size(); ++i) {
      Component* c = n->components()[i].get();
      if (c->destroyed() || !c->enabled()) continue;
      if (auto* g = dynamic_cast<Graphic*>(c)) fn(*g, ctx);
    }
    // Masks are applied after this node's graphics got their context, so a mask clips only the
    // children.
    for (auto& c : n->components()) {
      auto* mask = dynamic_cast<RectMask*>(c.get());
      if (!mask || mask->destroyed() || !mask->enabled()) continue;
      if (auto* rt = n->GetComponent<RectTransform>()) {
        const Rect w = rt->WorldRect();
        st.clip = Intersect(st.clip, Vec4(w.x * toList, w.y * toList, w.width * toList, w.height * toList));
      }
    }
    for (size_t i = 0; i < n->childCount(); ++i)
      if (Node* k = n->GetChild(i)) Visit(k, st, false);
  }
};

// Parent before children: a child's frame depends on its parent's rectangle, and a grid places its
// children before they are reconciled.
void LayoutWalk(Node* n) {
  if (!n->activeInHierarchy()) return;
  if (auto* rt = n->GetComponent<RectTransform>()) rt->Reconcile();
  if (auto* grid = n->GetComponent<GridLayout>()) grid->LayoutIfDirty();
  for (size_t i = 0; i < n->childCount(); ++i)
    if (Node* k = n->GetChild(i)) LayoutWalk(k);
}

}  // namespace

std::vector<Canvas*> UI::RootCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : Canvas::Enabled())
    if (c && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  // Ascending sorting order, then scene order (sibling indices from the top).
  auto sceneOrder = [](const Node* n) {
    std::vector<size_t> path;
    for (; n; n = n->parent()) path.insert(path.begin(), n->GetSiblingIndex());
    return path;
  };
  std::stable_sort(out.begin(), out.end(), [&](Canvas* a, Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    // Paths compare element by element from the top: {0, 2} comes before {1}, and a parent's path
    // before its descendants'.
    return sceneOrder(a->node()) < sceneOrder(b->node());
  });
  return out;
}

void UI::UpdateLayout() {
  std::vector<Canvas*> roots = RootCanvases();
  for (Canvas* c : roots) c->Drive();
  const auto moved = Node::TakeMovedLayoutNodes();
  if (Node::layoutVersion() == g_laidOutVersion && roots == g_laidOutRoots) {
    // No rectangle appeared, went, changed parent or settings since the last pass: a moved one
    // only folds its move into its anchored position (its children's frames do not change), and
    // the grids' own settings may have changed.
    for (const auto& w : moved)
      if (auto n = w.lock(); n && n->activeInHierarchy())
        if (auto* rt = n->GetComponent<RectTransform>()) rt->Reconcile();
    const std::vector<GridLayout*> grids = GridLayout::Enabled();
    for (GridLayout* grid : grids)
      if (grid) grid->LayoutIfDirty();
    return;
  }
  for (Canvas* c : roots) LayoutWalk(c->node());
  // Read after the walk, so version changes made by the layout itself do not force another full
  // pass.
  g_laidOutVersion = Node::layoutVersion();
  g_laidOutRoots = std::move(roots);
}

void UI::ForEachGraphic(bool forRaycast, const std::function<void(Graphic&, const UIPaintContext&)>& fn) {
  for (Canvas* c : RootCanvases()) {
    const float scale = c->scaleFactor();
    Walker w{forRaycast, fn, c->toInputUnits(), scale};
    w.Visit(c->node(), WalkState{}, true);
  }
}

// The reference is to the one shared list, which the next call clears and refills.
const UIDrawList& UI::BuildDrawList() {
  UpdateLayout();
  g_list.Clear();
  g_list.canvasSize = Screen::canvasSize();
  ForEachGraphic(false, [](Graphic& g, const UIPaintContext& ctx) { g.Populate(g_list, ctx); });
  return g_list;
}

const UIDrawList& UI::drawList() { return g_list; }

}  // namespace engine
