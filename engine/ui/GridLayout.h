#pragma once
// Places the active children of its node in a grid of equal cells. The children's rectangles are
// driven (anchored to the top-left corner, cell-sized). The layout is redone by the frame's layout
// pass whenever it is out of date: the component was switched on, a setting changed, the set of
// active children changed or the node's size changed. A child moved by code stays where it was put
// until then.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/text/TextLayout.h"

namespace engine {

struct RectOffset {
  std::int32_t left = 0, right = 0, top = 0, bottom = 0;
  void Fields(FieldIO& io) {
    io("left", left);
    io("right", right);
    io("top", top);
    io("bottom", bottom);
  }
  bool operator==(const RectOffset&) const = default;
};

class GridLayout : public Component {
  CURBSIDE_COMPONENT(GridLayout)
 public:
  enum class Corner : std::int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis : std::int32_t { Horizontal = 0, Vertical = 1 };
  enum class Constraint : std::int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  RectOffset padding;
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  Constraint constraint = Constraint::Flexible;
  std::int32_t constraintCount = 2;

  void Fields(FieldIO& io) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  ~GridLayout() override;

  // The enabled grids: the layout pass asks each of them even in a frame in which no rectangle
  // changed, since their settings are plain fields.
  static const std::vector<GridLayout*>& Enabled();

  // Lays out now if anything changed since the last layout (the layout pass calls it).
  void LayoutIfDirty();
  // Lays out now.
  void Layout();
  void SetDirty() { dirty_ = true; }
  int layoutCount() const { return layoutCount_; }

 private:
  std::vector<std::uint64_t> Signature() const;
  std::vector<std::uint64_t> lastSignature_;
  bool dirty_ = true;
  int layoutCount_ = 0;
};

}  // namespace engine
