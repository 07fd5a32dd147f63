#include "game/ui/ResourceManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(ResourceManager);

std::shared_ptr<engine::Resource> ResourceManager::Load(const std::string& path, bool isCaching) {
  auto it = _cachedResources.find(path);
  if (it != _cachedResources.end()) return it->second;
  // Templates come back as templates, other files as their registered kind.
  std::shared_ptr<engine::Resource> res = engine::Resources::Load(path);
  if (static_cast<int>(_cachedResources.size()) > _MaxCachedCount) _cachedResources.clear();
  if (isCaching && res) _cachedResources[path] = res;
  return res;
}

}  // namespace game
