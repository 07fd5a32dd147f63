/*
 * Scrolls through pages of stages with only the pages near the view in existence. _scrollPoint is
 * the distance scrolled along the axis, and page k sits at k * _itemLength - _scrollPoint from the
 * centre. Start measures the list and opens it at the player's progress; dragging, coasting and
 * snapping then change _scrollPoint and call Refresh, which places the visible pages and recycles
 * the rest. Update leaves the list alone while a finger holds it, then lets it coast and finally
 * settle on a page.
 */
#include "game/ui/ScrollList.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(ScrollList);

using Consts::MetaInfo;

void ScrollList::Fields(engine::FieldIO& io) {
  io("_horizontal", _horizontal);
  io("_vertical", _vertical);
  io("_reverse", _reverse);
}

void ScrollList::Start() {
  if (_started) return;
  _started = true;
  const std::int32_t per = MetaInfo::scrollItemCount;
  // Rounded up so that a partly filled last page counts: 45 stages at 20 per page give 64 / 20 = 3
  // pages.
  _indexCount = (MainManager::Instance()->GetStageCount() + per - 1) / per;
  SetObject();
}

void ScrollList::SetObject() {
  engine::Node* self = node();
  if (!self) return;
  if (!_item && self->childCount() > 0) _item = self->GetChild(0)->GetComponent<ScrollItem>();
  ScrollItem* tpl = _item.get();
  if (!tpl) {
    Debug::Log("ScrollList SetObject() : no page template");
    return;
  }
  // Exactly one axis must be chosen; both or neither set falls back to horizontal.
  if (_horizontal == _vertical) {
    _horizontal = true;
    _vertical = false;
  }
  // The sizes read below are only current once the layout has been worked out.
  engine::UI::UpdateLayout();
  auto along = [this](engine::RectTransform* rt) {
    if (!rt) return 0.0f;
    const engine::Vec2 s = rt->size();
    return _horizontal ? s.x : s.y;
  };
  _listLength = along(self->GetComponent<engine::RectTransform>());
  _itemLength = along(tpl->node()->GetComponent<engine::RectTransform>());
  if (tpl->node()->parent() == self) tpl->node()->SetActive(false);
  // Opens at the page of the next stage: 45 cleared at 20 per page gives page 2, which starts at
  // stage 41.
  const std::int32_t cleared = static_cast<std::int32_t>(MainManager::Instance()->GetUserInfo().starList.size());
  // Never past the last page, whatever the record says.
  const std::int32_t page = std::clamp(cleared / MetaInfo::scrollItemCount, 0, std::max(0, _indexCount - 1));
  _scrollPoint = _itemLength * static_cast<float>(page);
  Refresh();
}

// The result may lie before the first page or past the last one while the list is pulled beyond
// its ends; callers limit it where they need a real page.
std::int32_t ScrollList::GetCenterIndex() const {
  if (_itemLength == 0) return 0;
  const float v = _scrollPoint / _itemLength;
  if (!std::isfinite(v)) return 0;
  // Halves to the even neighbour.
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(v, -1.0e6f, 1.0e6f)));
}

std::vector<std::pair<std::int32_t, float>> ScrollList::GetItemPosList() const {
  std::vector<std::pair<std::int32_t, float>> out;
  if (_listLength == 0 || _itemLength == 0) return out;
  const std::int32_t c = GetCenterIndex();
  auto take = [&](std::int32_t k) {
    if (k < 0 || k >= _indexCount) return;
    const float p = _itemLength * static_cast<float>(k) - _scrollPoint;
    // Drops a page only when it lies wholly outside the view. With a list of 1000 and pages of
    // 800, a page at 900 begins exactly at the edge, 500, and is kept.
    if (p + _itemLength / 2 < -_listLength / 2 || p - _itemLength / 2 > _listLength / 2) return;
    out.emplace_back(k, p);
  };
  take(c);
  const float span = _listLength / _itemLength;
  // Tries enough neighbours to cover the view: 1000 / 800 = 1.25 gives two candidates on each
  // side, and take() sorts out those not visible.
  for (int i = 1; static_cast<float>(i - 1) < span; ++i) take(c + i);
  for (int i = 1; static_cast<float>(i - 1) < span; ++i) take(c - i);
  return out;
}

void ScrollList::Refresh() {
  engine::Node* self = node();
  if (!self) return;
  const auto visible = GetItemPosList();
  for (const auto& [k, p] : visible) Refresh_Item(k, p);
  ScrollItem* tpl = _item.get();
  for (size_t i = 0; i < self->childCount(); ++i) {
    engine::Node* n = self->GetChild(i);
    auto* item = n ? n->GetComponent<ScrollItem>() : nullptr;
    if (!item || item == tpl || !n->activeSelf()) continue;
    const bool shown = std::any_of(visible.begin(), visible.end(), [&](auto& v) { return v.first == item->_index; });
    if (shown) continue;
    // A recycled page must lose its index, or Refresh_Item would find it by its old number while
    // it also waits in _stackItem.
    item->_index = -1;
    _stackItem.emplace_back(item);
    n->SetActive(false);
  }
}

void ScrollList::Refresh_Item(std::int32_t index, float pos) {
  engine::Node* self = node();
  ScrollItem* tpl = _item.get();
  if (!self || !tpl) return;
  ScrollItem* item = nullptr;
  for (size_t i = 0; i < self->childCount() && !item; ++i) {
    engine::Node* n = self->GetChild(i);
    auto* it = n ? n->GetComponent<ScrollItem>() : nullptr;
    // A page already showing this index is just moved; its buttons are not filled again.
    if (it && it != tpl && it->_index == index) {
      item = it;
      n->SetActive(true);
    }
  }
  if (!item) {
    // An entry may refer to a page that is gone, so empty ones are skipped until a live page turns
    // up or the stack runs out.
    while (!_stackItem.empty() && !item) {
      item = _stackItem.front().get();
      _stackItem.erase(_stackItem.begin());
    }
    if (!item) {
      engine::Node* copy = engine::Instantiate(tpl->node(), self);
      item = copy ? copy->GetComponent<ScrollItem>() : nullptr;
      if (!item) return;
      copy->SetName("Page");
    }
    item->node()->SetActive(true);
    item->SetData(index);
  }
  engine::Node* n = item->node();
  const engine::Vec2 at = _horizontal ? engine::Vec2(pos, 0) : engine::Vec2(0, pos);
  if (auto* rt = n->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition(at);
  else n->SetLocalPosition(engine::Vec3(at, 0));
}

void ScrollList::OnPointerDown(engine::PointerEventData&) {
  // A touch stops any coasting at once.
  _deltaPoint = 0;
  _isClick = true;
}

void ScrollList::OnDrag(engine::PointerEventData& e) {
  float d = _horizontal ? e.delta.x : e.delta.y;
  // A single NaN or infinity added to _scrollPoint would stay there and spoil every later
  // position.
  if (!std::isfinite(d)) return;
  if (_reverse) d = -d;
  // The last delta is kept as the speed per frame with which the list coasts after release. With
  // _reverse, a delta of 10 lowers _scrollPoint by 10, so the pages' positions rise by 10.
  _deltaPoint = d;
  _scrollPoint += _deltaPoint;
  Refresh();
}

void ScrollList::OnPointerUp(engine::PointerEventData&) { _isClick = false; }

void ScrollList::Update() {
  if (const engine::Finger* f = engine::Input::GetFinger(0)) {
    if (f->pressedThisFrame) {
      _deltaPoint = 0;
      _isClick = true;
      return;
    }
    if (f->releasedThisFrame) _isClick = false;
  } else if (_isClick && !engine::EventSystem::GetPointer(0)) {
    // The finger vanished without a release (input reset).
    _isClick = false;
  }
  if (_isClick) return;
  std::int32_t c = GetCenterIndex();
  const float dt = engine::Time::deltaTime;
  // Fast coasting shrinks by a factor each frame, and far harder once the centre is past either
  // end: 200 falls to 10 in one frame there, against 190 inside the list.
  if (std::fabs(_deltaPoint) > 100) {
    _deltaPoint *= (c < 0 || c > _indexCount - 1) ? 0.05f : 0.95f;
  } else if (_deltaPoint > 10) {
    // Medium speeds lose 100 per second, so 50 becomes 48 after a 0.02 s frame. Stopping at 0
    // keeps the list from turning back.
    _deltaPoint = std::max(0.0f, _deltaPoint - 100 * dt);
  } else if (_deltaPoint < -10) {
    _deltaPoint = std::min(0.0f, _deltaPoint + 100 * dt);
  } else {
    _deltaPoint = 0;
  }
  if (_deltaPoint != 0) {
    _scrollPoint += _deltaPoint;
    Refresh();
    return;
  }
  // A list let go beyond its ends returns to the first or last page.
  c = std::clamp(c, 0, std::max(0, _indexCount - 1));
  const float target = _itemLength * static_cast<float>(c);
  if (std::fabs(target - _scrollPoint) > 1) {
    // Halves the remaining distance each frame until it is within 1 unit: 40, 20, 10, 5, 2.5,
    // 1.25, 0.625.
    _scrollPoint += (target - _scrollPoint) * 0.5f;
    Refresh();
  }
}

void ScrollList::TurnPage(int pages) {
  const std::int32_t c = std::clamp(GetCenterIndex() + pages, 0, std::max(0, _indexCount - 1));
  // With no speed left, Update goes straight to snapping.
  _deltaPoint = 0;
  // A nudge just short of half a page past the current one: the snap carries it to page c.
  const float target = _itemLength * static_cast<float>(c);
  const float from = _itemLength * static_cast<float>(GetCenterIndex());
  if (target == from) return;
  // For one page of 800 units from page 0 this gives 440; 0.55 rounds to page 1, and Update then
  // pulls the list on to 800.
  _scrollPoint = from + (target - from) * 0.55f;
  Refresh();
}

// Counts hidden, recycled pages too, but not the template.
int ScrollList::PageObjectCount() const {
  int n = 0;
  if (!node()) return 0;
  for (auto& k : node()->children())
    if (auto* it = k->GetComponent<ScrollItem>(); it && it != _item.get()) ++n;
  return n;
}

int ScrollList::ActivePageCount() const {
  int n = 0;
  if (!node()) return 0;
  for (auto& k : node()->children())
    if (auto* it = k->GetComponent<ScrollItem>(); it && it != _item.get() && k->activeSelf()) ++n;
  return n;
}

void ScrollList::ClearPages() {
  if (!node()) return;
  // Collected first, because destroying a page changes the child list being walked.
  std::vector<engine::Node*> doomed;
  for (auto& k : node()->children())
    if (auto* it = k->GetComponent<ScrollItem>(); it && it != _item.get()) doomed.push_back(k.get());
  for (engine::Node* n : doomed) engine::Node::DestroyImmediate(n);
  // The stacked pages were among those destroyed; the next Refresh makes new copies from the
  // template.
  _stackItem.clear();
}

}  // namespace game
