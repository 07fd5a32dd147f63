#pragma once
// The paged stage list: keeps alive only the pages that overlap its window, reusing page objects
// from a pool, and moves with its own drag, inertia and snap to the nearest page.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/ui/EventSystem.h"
#include "game/ui/ScrollItem.h"

namespace game {

class ScrollList : public engine::Component,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler,
                   public engine::IDragHandler {
  CURBSIDE_COMPONENT(ScrollList)
 public:
  engine::Ref<ScrollItem> _item;
  bool _horizontal = true;
  bool _vertical = false;
  bool _reverse = true;
  std::int32_t _indexCount = 0;
  bool _isClick = false;
  float _scrollPoint = 0;
  float _deltaPoint = 0;
  float _listLength = 1;
  float _itemLength = 1;
  std::vector<engine::Ref<ScrollItem>> _stackItem;

  void Fields(engine::FieldIO& io) override;
  void Start() override;
  void Update() override;

  void SetObject();
  void Refresh();
  std::int32_t GetCenterIndex() const;
  // Visible pages in the order they are filled (centre first), each with its offset from the
  // list's centre.
  std::vector<std::pair<std::int32_t, float>> GetItemPosList() const;
  void Refresh_Item(std::int32_t index, float pos);

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

  // Moves the list by whole pages (keys and buttons), the snap doing the motion.
  void TurnPage(int pages);
  // Page objects under the list, active or pooled (the template not counted).
  int PageObjectCount() const;
  int ActivePageCount() const;
  // Forgets every page object (they are destroyed) and the pool.
  void ClearPages();

 private:
  bool _started = false;
};

}  // namespace game
