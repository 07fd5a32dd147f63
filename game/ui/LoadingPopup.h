#pragma once
// The loading cover shown while a scene loads or a stage is built.
#include "game/ui/ViewBase.h"

namespace game {

class LoadingPopup : public ViewBase {
  CURBSIDE_COMPONENT(LoadingPopup)
 public:
  static const char* GetViewName() { return "LoadingPopup"; }
};

}  // namespace game
