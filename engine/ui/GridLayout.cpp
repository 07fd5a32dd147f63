/*
 * Arranges a node's active children in equal cells, working out columns and rows from the
 * constraint, then the block's position from the alignment, then each child's cell from its index.
 * Enabled grids sit in a shared live list for the layout pass, which calls LayoutIfDirty on them.
 * That compares a signature of the settings, node size and child ids with the one stored by the
 * last Layout, so plain field writes are noticed without setters.
 */
#include "engine/ui/GridLayout.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "engine/Node.h"
#include "engine/render/Registry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(GridLayout);

namespace {
// Floats are compared by bit pattern, so a NaN setting equals itself and does not force a new
// layout every frame.
std::uint64_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

LiveList<GridLayout>& Live() {
  static LiveList<GridLayout> live;
  return live;
}

// Child order is cell order; inactive children and those without a RectTransform take no cell.
std::vector<RectTransform*> LayoutChildren(Node* n) {
  std::vector<RectTransform*> out;
  for (auto& c : n->children())
    if (c->activeSelf())
      if (auto* rt = c->GetComponent<RectTransform>()) out.push_back(rt);
  return out;
}
}  // namespace

void GridLayout::Fields(FieldIO& io) {
  io("padding", padding);
  io("cellSize", cellSize);
  io("spacing", spacing);
  io("startCorner", startCorner);
  io("startAxis", startAxis);
  io("childAlignment", childAlignment);
  io("constraint", constraint);
  io("constraintCount", constraintCount);
  if (io.reading()) dirty_ = true;
}

void GridLayout::Awake() {
  if (node() && !node()->GetComponent<RectTransform>()) node()->AddComponent<RectTransform>();
}

void GridLayout::OnEnable() {
  Live().Add(this);
  dirty_ = true;
  Layout();
}

void GridLayout::OnDisable() {
  Live().Remove(this);
  dirty_ = true;
}

// The live list holds raw pointers, so a grid has to leave it before its memory goes.
GridLayout::~GridLayout() { Live().Remove(this); }

const std::vector<GridLayout*>& GridLayout::Enabled() { return Live().items(); }

std::vector<std::uint64_t> GridLayout::Signature() const {
  std::vector<std::uint64_t> s;
  Node* n = node();
  if (!n) return s;
  const RectTransform* rt = n->GetComponent<RectTransform>();
  const Vec2 size = rt ? rt->size() : Vec2(0);
  s = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(padding.left)),
       static_cast<std::uint64_t>(static_cast<std::uint32_t>(padding.right)),
       static_cast<std::uint64_t>(static_cast<std::uint32_t>(padding.top)),
       static_cast<std::uint64_t>(static_cast<std::uint32_t>(padding.bottom)),
       Bits(cellSize.x), Bits(cellSize.y), Bits(spacing.x), Bits(spacing.y),
       static_cast<std::uint64_t>(startCorner), static_cast<std::uint64_t>(startAxis),
       static_cast<std::uint64_t>(childAlignment), static_cast<std::uint64_t>(constraint),
       static_cast<std::uint64_t>(static_cast<std::uint32_t>(constraintCount)), Bits(size.x), Bits(size.y)};
  // Ids go in by child order, so reordering siblings changes the signature as surely as adding or
  // removing one.
  for (auto& c : n->children())
    if (c->activeSelf() && c->GetComponent<RectTransform>()) s.push_back(c->id());
  return s;
}

void GridLayout::LayoutIfDirty() {
  if (!isActiveAndEnabled()) return;
  if (!dirty_ && Signature() == lastSignature_) return;
  Layout();
}

void GridLayout::Layout() {
  Node* n = node();
  if (!n || !isActiveAndEnabled()) return;
  RectTransform* self = n->GetComponent<RectTransform>();
  if (!self) return;
  // The flag and signature are settled before the empty-grid return below; otherwise a grid
  // without children would be laid out again on every pass.
  dirty_ = false;
  lastSignature_ = Signature();
  ++layoutCount_;
  const std::vector<RectTransform*> kids = LayoutChildren(n);
  const int count = static_cast<int>(kids.size());
  if (count == 0) return;
  const Vec2 size = self->size();
  const float padH = static_cast<float>(padding.left + padding.right);
  const float padV = static_cast<float>(padding.top + padding.bottom);

  int cellsX = 1, cellsY = 1;
  // At least 1, since the count is a divisor below.
  const int fixed = std::max(1, constraintCount);
  if (constraint == Constraint::FixedColumnCount) {
    cellsX = fixed;
    // Division rounded up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    cellsY = (count + cellsX - 1) / cellsX;
  } else if (constraint == Constraint::FixedRowCount) {
    cellsY = fixed;
    cellsX = (count + cellsY - 1) / cellsY;
  } else {
    auto fit = [](float avail, float cell, float gap) {
      if (cell + gap <= 0) return INT_MAX;
      // n cells have only n - 1 gaps, so one gap is added to the space: 320 units with cell 100
      // and gap 10 give 330 / 110 = 3. The 0.001 keeps rounding error from losing a cell that fits
      // exactly.
      return std::max(1, static_cast<int>(std::floor((avail + gap + 0.001f) / (cell + gap))));
    };
    cellsX = fit(size.x - padH, cellSize.x, spacing.x);
    cellsY = fit(size.y - padV, cellSize.y, spacing.y);
  }

  // Corner values split into two bits: the remainder is 1 for the right-hand corners, the quotient
  // 1 for the lower ones.
  const int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  int perMainAxis, actualX, actualY;
  if (startAxis == Axis::Horizontal) {
    perMainAxis = cellsX;
    // The block is only as wide as the cells in use, so 2 children in a row with room for 5 are
    // aligned as a block of 2.
    actualX = std::clamp(cellsX, 1, count);
    actualY = std::clamp(cellsY, 1, (count + perMainAxis - 1) / perMainAxis);
  } else {
    perMainAxis = cellsY;
    actualY = std::clamp(cellsY, 1, count);
    actualX = std::clamp(cellsX, 1, (count + perMainAxis - 1) / perMainAxis);
  }
  const Vec2 required(static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
                      static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y);
  const int align = std::clamp(static_cast<int>(childAlignment), 0, 8);
  // The column of the anchor (0, 1, 2) takes none, half or all of the free width: 80 spare units
  // shift a centred block by 40. A block wider than the node gives a negative share and sticks
  // out.
  const float startX = static_cast<float>(padding.left) + (size.x - (required.x + padH)) * (align % 3) * 0.5f;
  const float startY = static_cast<float>(padding.top) + (size.y - (required.y + padV)) * (align / 3) * 0.5f;

  for (int i = 0; i < count; ++i) {
    int px, py;
    if (startAxis == Axis::Horizontal) {
      px = i % perMainAxis;
      py = i / perMainAxis;
    } else {
      px = i / perMainAxis;
      py = i % perMainAxis;
    }
    // Starting from the right or the bottom mirrors the index within the block: in 3 columns, 0
    // becomes 2.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    RectTransform* c = kids[static_cast<size_t>(i)];
    c->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, startX + (cellSize.x + spacing.x) * static_cast<float>(px),
                                     cellSize.x);
    // The inset is measured down from the top edge, so row 0 is the highest.
    c->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, startY + (cellSize.y + spacing.y) * static_cast<float>(py),
                                     cellSize.y);
  }
}

}  // namespace engine
