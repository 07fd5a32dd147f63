#pragma once
// The four-position gear lever ("btnGear"). The knob follows the finger along the lever and
// snaps to the nearest position on release; bottom to top: 0 drive, 1 hold, 2 reverse, 3 park.
// Desktop play moves it a notch at a time with the up and down arrow keys or a gamepad's
// shoulder buttons.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/ui/EventSystem.h"
#include "game/vehicle/PlayReportUser.h"
#include "engine/ui/UIEvent.h"

namespace game {

class GearButton : public engine::Component,
                   public PlayReportUser,
                   public engine::IPointerDownHandler,
                   public engine::IInitializePotentialDragHandler,
                   public engine::IDragHandler,
                   public engine::IPointerUpHandler {
  CURBSIDE_COMPONENT(GearButton)
 public:
  // The knob moves along the lever's local y at this x.
  static constexpr float kKnobX = 29;

  engine::NodeRef _objCursor;
  std::vector<engine::NodeRef> _imgGear;
  std::int32_t _cursorIndex = 0;
  bool _isClick = false;
  std::vector<std::int32_t> _listGear{-96, -32, 32, 96};
  // Template: the knob and the four highlight images by path from this node, in position order.
  std::string objCursorPath = "objCursor";
  std::vector<std::string> imgGearPaths{"imgGear0", "imgGear1", "imgGear2", "imgGear3"};
  // Runs on every knob move, before the new position is stored (the camera button listens).
  engine::UIEvent<> onMove;

  void Fields(engine::FieldIO& io) override {
    io("_objCursor", objCursorPath);
    io("_imgGear", imgGearPaths);
    io("_listGear", _listGear);
  }

  void Awake() override;
  void Update() override;
  std::int32_t GetCursor() const { return _cursorIndex; }
  // Moves the knob to a pointer position (canvas units); with pointerUp 1 it snaps into place.
  void MoveObject(engine::Vec2 position, std::int32_t pointerUp);
  // Drops the knob at position `index` as a released finger would, then refreshes the view.
  void SetCursor(std::int32_t index);

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

 private:
  void MoveKnob(float localY, std::int32_t pointerUp);
  void ShowImages();
  void RefreshView();
  float LocalY(engine::Vec2 position) const;
  bool ListValid() const;
};

}  // namespace game
