#pragma once
// How stage objects and the driving controls report to the rules of a play without knowing the
// in-game view: the stage builder hands every placed object a PlayReportRef (the view implements
// PlayReport), and the view hands one to its own controls. The calls keep the rules' names:
// AddCrashCount (the car), RefreshMission (bays and crossings), GetItem and GetCrashCount
// (pickups), Refresh (the pedals and the lever after a change).
//
// The play side depends on this header, never the other way round: nothing under game/vehicle
// includes a header of game/play.
#include <cstdint>

#include "engine/Math.h"
#include "engine/Node.h"
#include "game/vehicle/ItemObject.h"
#include "game/vehicle/PlayReportUser.h"

namespace game {

class PlayReport {
 public:
  // A counted contact of the car at a world position.
  virtual void AddCrashCount(const engine::Vec3& crashPoint) = 0;
  // A bay reports the car's presence (clearMission false) or a mission is done (true).
  virtual void RefreshMission(bool pIsOnParkingArea, bool clearMission) = 0;
  // A pickup was taken.
  virtual void GetItem(ItemObject::ItemType type, std::int32_t itemIndex) = 0;
  virtual std::int32_t GetCrashCount() const = 0;
  // Redraw after a control changed its state.
  virtual void Refresh() = 0;
  // The node the reporter lives on; a PlayReportRef goes null with it.
  virtual engine::Node* ReportNode() const = 0;

 protected:
  ~PlayReport() = default;
};

}  // namespace game
