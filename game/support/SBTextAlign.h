#pragma once
// A vertical text box that scrolls through a list of texts with only three label slots: the
// slots are refilled as the list moves under the window, so a long list costs three labels. A
// flick keeps scrolling and slows by 2 % a frame; pulled past either end it springs back.
//
// The component sits on the scrolled content rectangle (anchored at the top of its window, y
// growing as the content moves up); the label slots are stacked inside it from its top.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

namespace game {

class SBTextAlign : public engine::Component,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IDragHandler {
  CURBSIDE_COMPONENT(SBTextAlign)
 public:
  static constexpr float SCROLL_SHIFT_OFFSET = 50;
  static constexpr int kSlotCount = 3;
  static constexpr float kFriction = 0.98f;

  // Template settings: the texts, three label slots and the window, by path from this node.
  std::vector<std::string> _texts;
  std::vector<std::string> _txtLabels;
  std::string _viewPort;
  bool _isSpring = true;
  float _springValue = 50;

  void Fields(engine::FieldIO& io) override;
  void OnEnable() override;
  void OnDisable() override;

  // Fills the slots from `_realIndex` down from the content's top and sizes the content to them.
  void resetTextBox();
  engine::Routine refreshScroll();

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;

  // State, for the console and tests.
  int applyIndex() const { return _applyIndex; }
  int realIndex() const { return _realIndex; }
  int maxIndex() const { return _maxIndex; }
  float deltaValue() const { return _deltaValue; }
  bool isDrag() const { return _isDrag; }
  bool isSpringBackZero() const { return _isSpringBackZero; }
  bool isSpringBackMax() const { return _isSpringBackMax; }
  engine::Label* slot(int i) const;
  engine::RectTransform* content() const { return _content.get(); }

 private:
  void ResolveSlots();
  const std::string& TextAt(int index) const;
  float SlotHeight(int i) const;
  float ViewHeight() const;
  // Input units to the content's local units.
  float ToContentUnits(float inputDelta) const;

  engine::Ref<engine::RectTransform> _content;
  engine::Ref<engine::RectTransform> rectTransform;
  std::vector<engine::Ref<engine::Label>> _slots;
  engine::Ref<engine::RectTransform> _window;
  bool _isDrag = false;
  int _applyIndex = 0;
  int _realIndex = 0;
  int _maxIndex = 0;
  float _deltaValue = 0;
  bool _isSpringBackZero = false;
  bool _isSpringBackMax = false;
  engine::RoutineId _routine = 0;
};

}  // namespace game
