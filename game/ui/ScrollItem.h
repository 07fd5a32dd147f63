#pragma once
// One page of the stage list: its first 20 children are stage buttons, each with its number label
// as first child. A page shows stages index * 20 + 1 ... as locked, next to play or cleared with
// their stars, and starts a stage when pressed.
#include <cstdint>

#include "engine/Component.h"
#include "engine/Node.h"

namespace game {

class ScrollItem : public engine::Component {
  CURBSIDE_COMPONENT(ScrollItem)
 public:
  static constexpr int kButtons = 20;

  void Awake() override;
  // Shows page `index` (-1: none).
  void SetData(std::int32_t index);
  std::int32_t GetIndex() const { return _index; }
  void OnClick(engine::Node* go, std::int32_t btnIndex);

  std::int32_t _index = -1;

 private:
  void BindButtons();
  bool _bound = false;
};

}  // namespace game
