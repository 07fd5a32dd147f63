/*
 * Fills the catalogue screen once, when it is initialized. It collects its nodes, takes a random
 * set of games and the frame pictures from MoreManager, fits the grid to the wide or tall layout,
 * and gives each button one game. If the catalogue is not ready or the button count is wrong, it
 * logs that and leaves the layout's pictures untouched.
 */
#include "game/bridge/UIMoregames.h"

#include "engine/Log.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "game/bridge/MoreManager.h"
#include "game/data/GameTypes.h"
#include "game/support/Utils.h"
#include "game/ui/SceneLoader.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(UIMoregames);

namespace {

// Each picture at the size of its file.
bool LoadPicture(engine::Node* n, const std::string& file) {
  // The colour is set only after a successful load, so a missing node, image or file leaves the
  // picture as the layout has it.
  auto* image = n ? n->GetComponent<engine::Image>() : nullptr;
  if (!image || !Utils::loadTextureFromFile(image, file)) return false;
  image->SetNativeSize();
  image->color = engine::Vec4(1);  // the layout keeps an unloaded picture invisible
  return true;
}

struct Layout {
  int rows, columns;
  engine::Vec2 cell, spacing;
};
// Rows times columns must equal kShownGames in both layouts (2 x 6 and 4 x 3), because Initialize
// indexes the buttons and games without a further bounds check.
constexpr Layout kWide{2, 6, {176, 176}, {16, 24}};
constexpr Layout kTall{4, 3, {136, 136}, {40, 8}};

}  // namespace

void UIMoregames::SetChild() {
  engine::Node* self = node();
  _imgBg = self->Find("imgBg");
  _imgClose = self->Find("imgClose");
  _imgMore = self->Find("imgMore");
  _imgStart = self->Find("imgStart");
  _grdGames = self->Find("grdGames");
  // Cleared so that a second Initialize does not add the buttons twice. The order of the grid's
  // children becomes the button index; children without a MoreButton are passed over.
  _moreBtns.clear();
  if (engine::Node* grid = _grdGames.get())
    for (const auto& child : grid->children())
      if (auto* b = child->GetComponent<MoreButton>()) _moreBtns.emplace_back(b);
}

void UIMoregames::Initialize(const Options& options) {
  (void)options;
  SetChild();
  std::vector<IconInfo> games;
  MoreEtcImgInfo frames;
  MoreManager* more = MoreManager::Instance();
  if (!more->getIconlist(games, frames)) {
    Debug::Log("UIMoregames: the catalogue is not ready; nothing to show");
    return;
  }
  if (_moreBtns.size() != static_cast<size_t>(MoreManager::kShownGames)) {
    Debug::Log("UIMoregames: the layout has " + std::to_string(_moreBtns.size()) + " game buttons, not 12");
    return;
  }
  LoadPicture(_imgBg.get(), frames.strBackgroundfile);
  const Layout& layout = more->screen() == _row ? kWide : kTall;
  if (auto* grid = _grdGames.get() ? _grdGames->GetComponent<engine::GridLayout>() : nullptr) {
    grid->constraint = engine::GridLayout::Constraint::FixedColumnCount;
    // The column count has to agree with the button index below, which counts row by row.
    grid->constraintCount = layout.columns;
    grid->cellSize = layout.cell;
    grid->spacing = layout.spacing;
    grid->SetDirty();
  }
  for (int r = 0; r < layout.rows; ++r)
    for (int c = 0; c < layout.columns; ++c) {
      MoreButton* button = _moreBtns[static_cast<size_t>(r * layout.columns + c)].get();
      // Buttons run along rows but games down columns. In the wide layout row 1, column 2 is
      // button 8 (1 * 6 + 2) and game 5 (2 * 2 + 1); in the tall one it is button 5 and game 9.
      const IconInfo& game = games[static_cast<size_t>(layout.rows * c + r)];
      if (!button) continue;
      LoadPicture(button->_imgShadow.get(), frames.strBtnbackfile);
      button->packageInfo = game.strPackage;
      engine::Node* icon = button->_imgIcon.get();
      LoadPicture(icon, game.strImgfile);
      // getIconlist answers only after the check, so nExist means installed here, not cached.
      const bool installed = game.nExist == _exist;
      // Must follow LoadPicture, which sets full opacity and would undo the fading of an installed
      // game.
      if (auto* image = icon ? icon->GetComponent<engine::Image>() : nullptr)
        image->color = installed ? engine::Vec4(1, 1, 1, kInstalledAlpha) : engine::Vec4(1);
      if (engine::Node* badge = button->_imgGotIt.get()) {
        badge->SetActive(installed);
        if (installed) LoadPicture(badge, frames.strGotitfile);
      }
    }
  LoadPicture(_imgClose.get(), frames.strXbtnfile);
  LoadPicture(_imgMore.get(), frames.strMorebtnfile);
  LoadPicture(_imgStart.get(), frames.strStartbtnfile);
}

void UIMoregames::BackKeyAction() { SceneLoader::Instance()->SceneLoad("Scene/Main", 0, GM_STAGE, false); }

}  // namespace game
