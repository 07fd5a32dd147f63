/*
 * Keeps loaded resources in a map keyed by path, so a repeated Load returns the shared pointer
 * already held. The typed Load goes through the untyped one and casts the result.
 */
#pragma once
// Resources by path with a small cache: emptied whenever it holds more than _MaxCachedCount.
#include <map>
#include <memory>
#include <string>

#include "engine/Resources.h"
#include "game/ui/MonoSingleton.h"

namespace game {

class ResourceManager : public MonoSingleton<ResourceManager> {
  CURBSIDE_COMPONENT(ResourceManager)
 public:
  // The size is tested before an insert, so the map can reach 31 entries; the next miss empties
  // it.
  static constexpr int _MaxCachedCount = 30;

  void Initialize() override { _cachedResources.clear(); }
  std::shared_ptr<engine::Resource> Load(const std::string& path, bool isCaching);
  template <class T>
  std::shared_ptr<T> Load(const std::string& path, bool isCaching) {
    // Null also when the resource exists but is of another type.
    return std::dynamic_pointer_cast<T>(Load(path, isCaching));
  }
  size_t cachedCount() const { return _cachedResources.size(); }
  bool IsCached(const std::string& path) const { return _cachedResources.count(path) > 0; }

 private:
  std::map<std::string, std::shared_ptr<engine::Resource>> _cachedResources;
};

}  // namespace game
