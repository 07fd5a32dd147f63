/*
 * Keeps a rectangle's anchored position and its node's local position in step, with written_
 * recording what the node was last given. A local position that differs from written_ is an
 * outside move and is folded in by Reconcile; Apply goes one way, from the anchored position to
 * the node. Setters that change the shape therefore reconcile first, change their value, apply it
 * and then update the children. Sizes are not stored but computed up the parent chain on each
 * call.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/Node.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(RectTransform);

namespace {
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

void RectTransform::Fields(FieldIO& io) {
  // Folds in a pending outside move first, so the position written out is the current one.
  if (!io.reading()) Reconcile();
  io("anchorMin", anchorMin_);
  io("anchorMax", anchorMax_);
  if (io.reading()) {
    // A NaN marker tells whether the template gave an anchored position at all.
    const Vec2 before = anchoredPosition_;
    anchoredPosition_ = Vec2(std::numeric_limits<float>::quiet_NaN());
    io("anchoredPosition", anchoredPosition_);
    if (Finite(anchoredPosition_)) {
      anchoredSet_ = true;
    } else {
      anchoredPosition_ = before;
    }
  } else {
    io("anchoredPosition", anchoredPosition_);
  }
  io("sizeDelta", sizeDelta_);
  io("pivot", pivot_);
  if (io.reading()) Node::BumpLayoutVersion();
  // Before the first sync the node is left untouched, because Reconcile still has to read the
  // node's own position.
  if (io.reading() && synced_) {
    Apply();
    PropagateToChildren();
  }
}

void RectTransform::Awake() { Reconcile(); }

void RectTransform::OnEnable() {
  if (Node* n = node()) n->MarkLayoutNode();
  Node::BumpLayoutVersion();
  Reconcile();
}

void RectTransform::OnDisable() { Node::BumpLayoutVersion(); }

RectTransform* RectTransform::parentRect() const {
  Node* n = node();
  if (!n || !n->parent()) return nullptr;
  return n->parent()->GetComponent<RectTransform>();
}

Vec2 RectTransform::size() const {
  const RectTransform* p = parentRect();
  const Vec2 ps = p ? p->size() : Vec2(0);
  // With a parent 1280 wide, anchors 0 and 1 and a sizeDelta of -20, the width is 1260. With equal
  // anchors the parent's size drops out and sizeDelta is the size.
  return ps * (anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect RectTransform::rect() const {
  const Vec2 s = size();
  const Vec2 m = -pivot_ * s;
  return Rect{m.x, m.y, s.x, s.y};
}

Vec2 RectTransform::AnchorReference() const {
  const RectTransform* p = parentRect();
  if (!p) return Vec2(0);
  const Vec2 ps = p->size();
  const Vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  // Measured from the parent's pivot: in a parent 200 wide with pivot 0.5, anchors at 0 give 200 *
  // (0 - 0.5) = -100, its left edge.
  return ps * (anchor - p->pivot_);
}

void RectTransform::Reconcile() {
  Node* n = node();
  if (!n || destroyed()) return;
  const Vec3 lp = n->localPosition();
  const Vec2 ref = AnchorReference();
  if (!synced_) {
    if (!anchoredSet_ && (lp.x != 0 || lp.y != 0)) anchoredPosition_ = Vec2(lp) - ref;
    // Compares with written_, not with the new target, to tell an outside move from a parent's
    // resize. If the reference goes from 100 to 150 with an anchored position of 10, the node
    // still holds the written 110, so the 10 is kept and the node goes to 160.
    synced_ = true;
  } else if (lp.x != written_.x || lp.y != written_.y) {
    anchoredPosition_ = Vec2(lp) - ref;
  }
  const Vec2 want = ref + anchoredPosition_;
  written_ = want;
  if (want.x != lp.x || want.y != lp.y) n->SetLocalPosition(Vec3(want, lp.z));
}

void RectTransform::ReconcileChain() {
  std::vector<RectTransform*> chain;
  for (RectTransform* r = this; r; r = r->parentRect()) chain.push_back(r);
  // The index is tested before it is decremented, so the unsigned counter ends at 0 without
  // wrapping.
  for (size_t i = chain.size(); i-- > 0;) chain[i]->Reconcile();
}

// Overwrites the node's x and y without looking for an outside move; one not yet reconciled is
// lost here.
void RectTransform::Apply() {
  Node* n = node();
  if (!n || destroyed()) return;
  const Vec3 lp = n->localPosition();
  const Vec2 want = AnchorReference() + anchoredPosition_;
  written_ = want;
  synced_ = true;
  if (want.x != lp.x || want.y != lp.y) n->SetLocalPosition(Vec3(want, lp.z));
}

void RectTransform::PropagateToChildren() {
  Node* n = node();
  if (!n) return;
  for (auto& child : n->children())
    if (auto* rt = child->GetComponent<RectTransform>()) {
      // Reconcile rather than Apply, so a child moved by other code keeps that move. The descent
      // stops at a child without a RectTransform, just as parentRect looks no further than the
      // direct parent.
      rt->Reconcile();
      rt->PropagateToChildren();
    }
}

Vec2 RectTransform::anchoredPosition() {
  Reconcile();
  return anchoredPosition_;
}

void RectTransform::SetAnchorMin(Vec2 v) { SetAnchors(v, anchorMax_); }
void RectTransform::SetAnchorMax(Vec2 v) { SetAnchors(anchorMin_, v); }

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  // One non-finite component rejects the whole call, since a NaN would spread to the positions of
  // the children.
  if (!Finite(min) || !Finite(max)) return;
  Reconcile();
  anchorMin_ = min;
  anchorMax_ = max;
  Apply();
  PropagateToChildren();
}

void RectTransform::SetPivot(Vec2 v) {
  if (!Finite(v)) return;
  Reconcile();
  pivot_ = v;
  // The anchored position stays, so the rectangle itself shifts: at width 100, going from pivot
  // 0.5 to 0 moves its left edge 50 to the right.
  Apply();
  PropagateToChildren();
}

void RectTransform::SetSizeDelta(Vec2 v) {
  if (!Finite(v)) return;
  Reconcile();
  sizeDelta_ = v;
  Apply();
  PropagateToChildren();
}

// Needs no Reconcile, as the new value replaces any outside move, and no pass over the children,
// whose places depend on this rectangle's size and pivot.
void RectTransform::SetAnchoredPosition(Vec2 v) {
  if (!Finite(v)) return;
  anchoredPosition_ = v;
  anchoredSet_ = true;
  Apply();
}

Vec2 RectTransform::offsetMin() { return anchoredPosition() - sizeDelta_ * pivot_; }
Vec2 RectTransform::offsetMax() { return anchoredPosition() + sizeDelta_ * (Vec2(1) - pivot_); }

void RectTransform::SetOffsetMin(Vec2 v) {
  if (!Finite(v)) return;
  // offsetMin() also reconciles. With sizeDelta 100, pivot 0.5 and position 10 the offsets are -40
  // and 60; setting the lower one to -20 gives sizeDelta 80 and position 20, so the upper one is
  // still 60.
  const Vec2 offset = v - offsetMin();
  sizeDelta_ -= offset;
  anchoredPosition_ += offset * (Vec2(1) - pivot_);
  anchoredSet_ = true;
  Apply();
  PropagateToChildren();
}

void RectTransform::SetOffsetMax(Vec2 v) {
  if (!Finite(v)) return;
  const Vec2 offset = v - offsetMax();
  sizeDelta_ += offset;
  anchoredPosition_ += offset * pivot_;
  anchoredSet_ = true;
  Apply();
  PropagateToChildren();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float s) {
  if (!std::isfinite(s)) return;
  const int a = static_cast<int>(axis);
  const RectTransform* p = parentRect();
  const float ps = p ? p->size()[a] : 0.0f;
  Vec2 sd = sizeDelta_;
  // Solves the formula in size() for sizeDelta: a width of 150 in a parent of 200 with anchors 0
  // and 1 needs -50.
  sd[a] = s - ps * (anchorMax_[a] - anchorMin_[a]);
  SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float s) {
  if (!std::isfinite(inset) || !std::isfinite(s)) return;
  const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool end = edge == Edge::Top || edge == Edge::Right;
  Reconcile();
  const float anchor = end ? 1.0f : 0.0f;
  anchorMin_[axis] = anchor;
  anchorMax_[axis] = anchor;
  sizeDelta_[axis] = s;
  // Places the pivot so that the near edge lies at the inset. For the right edge, inset 10, size
  // 40 and pivot 0.5 give -10 - 20 = -30, which puts the right side at -10.
  anchoredPosition_[axis] = end ? -inset - s * (1 - pivot_[axis]) : inset + s * pivot_[axis];
  anchoredSet_ = true;
  Apply();
  PropagateToChildren();
}

void RectTransform::GetWorldCorners(Vec3 out[4]) {
  // localToWorld depends on the ancestors' positions too, so the whole chain has to be current.
  ReconcileChain();
  const Rect r = rect();
  Node* n = node();
  const Mat4 m = n ? n->localToWorld() : Mat4(1);
  const Vec2 c[4] = {r.min(), Vec2(r.x + r.width, r.y), r.max(), Vec2(r.x, r.y + r.height)};
  for (int i = 0; i < 4; ++i) out[i] = Vec3(m * Vec4(c[i], 0, 1));
}

Rect RectTransform::WorldRect() {
  Vec3 c[4];
  GetWorldCorners(c);
  // Starts from a real corner, then widens; a 100 by 100 square turned by 45 degrees gives bounds
  // about 141 wide.
  Vec2 lo(c[0]), hi(c[0]);
  for (int i = 1; i < 4; ++i) {
    lo = glm::min(lo, Vec2(c[i]));
    hi = glm::max(hi, Vec2(c[i]));
  }
  return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ContainsWorldPoint(Vec2 world) {
  ReconcileChain();
  Node* n = node();
  if (!n) return false;
  const Mat4 inv = glm::inverse(n->localToWorld());
  const Vec4 local = inv * Vec4(world, 0, 1);
  // A node scaled to zero has no usable inverse; the non-finite result counts as a miss.
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
  return rect().Contains(Vec2(local));
}

}  // namespace engine
