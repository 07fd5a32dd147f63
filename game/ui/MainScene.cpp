#include "game/ui/MainScene.h"

#include "engine/Node.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MainScene);

void MainScene::Awake() {
  engine::Node* self = node();
  if (!self) return;
  // At once, so the lobby view never meets leftovers of the scene file.
  auto kids = self->children();
  for (auto& k : kids) engine::Node::DestroyImmediate(k.get());
  UIManager* ui = UIManager::Instance();
  ui->Cleanse();
  ui->Show("MainView", Options());
}

}  // namespace game
