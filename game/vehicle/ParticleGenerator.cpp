/*
 * Keeps one effect running under its node by checking each frame whether the last one is gone, the
 * view is on top and the node lies inside the allowed area.
 */
#include "game/vehicle/ParticleGenerator.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "game/ui/UIManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(ParticleGenerator);

void ParticleGenerator::Update() {
  ViewBase* view = viewBase.get();
  if (!view || particle.empty()) return;
  // Any child counts as a running effect, so a permanent child here would stop the spawning.
  if (!UIManager::Instance()->IsTopView(view->ClassName()) || node()->childCount() > 0) return;
  if (viewRect != engine::Vec4(0)) {
    const engine::Vec3 p = node()->position();
    if (p.x < viewRect.x || p.y < viewRect.y || p.x > viewRect.x + viewRect.z || p.y > viewRect.y + viewRect.w) return;
  }
  if (particle == _missingLogged) return;  // said once; nothing to spawn
  auto tpl = engine::Resources::LoadTemplate(particle);
  if (!tpl) {
    Debug::Log("ParticleGenerator: no effect template " + particle);
    _missingLogged = particle;
    return;
  }
  engine::Instantiate(*tpl, node());
}

}  // namespace game
