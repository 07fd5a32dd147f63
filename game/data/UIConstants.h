#pragma once
// Constants of the view stack and of button feedback shared by every screen and popup.
#include <cstdint>
#include <string>

namespace Consts {

class UIConstants {
 public:
  UIConstants() = delete;

  // Depth step between one stacked view and the next.
  static constexpr std::int32_t DepthOffset = 3;
  // Click sound of buttons that confirm or go on.
  static inline const std::string DefaultButtonSound{"Sounds/SFX/Sn5"};
  // Click sound of buttons that cancel or close.
  static inline const std::string CancelButtonSound{"Sounds/SFX/Sn6"};
};

}  // namespace Consts
