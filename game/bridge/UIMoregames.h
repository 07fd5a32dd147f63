#pragma once
// The catalogue screen: the background, twelve games from the catalogue in random order (wide
// screens 2 rows x 6 columns, tall ones 4 x 3, the games filling it column by column), installed
// games dimmed and badged, and the close, more and start pictures. Every picture is a cached file
// of the catalogue, loaded when the screen opens; the back key leaves for the lobby.
#include <vector>

#include "engine/Node.h"
#include "game/bridge/MoreButton.h"
#include "game/ui/ViewBase.h"

namespace game {

class UIMoregames : public ViewBase {
  CURBSIDE_COMPONENT(UIMoregames)
 public:
  static const char* GetViewName() { return "UIMoregames"; }
  static constexpr float kInstalledAlpha = 0.2941f;

  engine::NodeRef _imgBg, _imgClose, _imgMore, _imgStart, _grdGames;
  std::vector<engine::Ref<MoreButton>> _moreBtns;

  void SetChild() override;
  // Builds the screen from the catalogue; a catalogue that is not ready leaves it as it was.
  void Initialize(const Options& options) override;
  void BackKeyAction() override;
};

}  // namespace game
