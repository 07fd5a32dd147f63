#pragma once
// The rectangle of a UI node, in the units of its canvas (1280 x 720 reference, y up).
//
// Model (the usual engines' one): a UI node's own frame has its origin at its pivot, so its rect in
// local coordinates is (-pivot * size) .. ((1 - pivot) * size). Its size is
//   parentSize * (anchorMax - anchorMin) + sizeDelta
// and its pivot sits at `anchoredPosition` from the anchor reference point, the point of the
// parent's rect at lerp(anchorMin, anchorMax, pivot). The Node's local position is kept equal to
// that pivot position in the parent's frame (whose origin is the parent's pivot), so code that
// moves a UI node through Node::SetLocalPosition or SetPosition works; the next read of the
// rectangle (or the frame's layout pass) folds such a move back into anchoredPosition. A parent
// that changes size moves its children so that their anchored positions stay. z is left alone.
//
// Templates place UI nodes with "anchoredPosition"; a node's own non-zero "position" is used only
// when its RectTransform gives no anchoredPosition.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return Vec2(x, y); }
  Vec2 max() const { return Vec2(x + width, y + height); }
  Vec2 size() const { return Vec2(width, height); }
  Vec2 center() const { return Vec2(x + width * 0.5f, y + height * 0.5f); }
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool Overlaps(const Rect& o) const {
    return o.x < x + width && o.x + o.width > x && o.y < y + height && o.y + o.height > y;
  }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
  CURBSIDE_COMPONENT(RectTransform)
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left, Right, Top, Bottom };

  void Fields(FieldIO& io) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  Vec2 anchoredPosition();
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetSizeDelta(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  // Corner offsets from the anchors: lower-left and upper-right.
  Vec2 offsetMin();
  Vec2 offsetMax();
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);

  Vec2 size() const;
  // In the node's own frame (origin at the pivot).
  Rect rect() const;
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors to one parent edge, `inset` from it, with `size` along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // Corners in world (canvas) coordinates, counter-clockwise from the bottom-left one.
  void GetWorldCorners(Vec3 out[4]);
  // Axis-aligned bounds of the world corners.
  Rect WorldRect();
  // True when the world point lies in the rectangle (rotation and scale respected).
  bool ContainsWorldPoint(Vec2 world);

  // The parent's RectTransform, null at the top of a UI tree.
  RectTransform* parentRect() const;
  // Folds a move of the node into anchoredPosition and writes the pivot position back into the
  // node; run by the layout pass and by every read.
  void Reconcile();
  // Reconciles this rectangle's ancestors from the top, then this one (fresh world positions).
  void ReconcileChain();

 private:
  Vec2 AnchorReference() const;
  void Apply();
  void PropagateToChildren();

  Vec2 anchorMin_{0.5f};
  Vec2 anchorMax_{0.5f};
  Vec2 anchoredPosition_{0};
  Vec2 sizeDelta_{100};
  Vec2 pivot_{0.5f};
  bool anchoredSet_ = false;  // given by a template or a setter
  bool synced_ = false;       // written_ holds what the node was last given
  Vec2 written_{0};
};

}  // namespace engine
