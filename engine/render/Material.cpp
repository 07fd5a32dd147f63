/*
 * Builds materials from JSON and shares them. Load maps a path to its file, returns the cached
 * object if there is one, and otherwise parses the file through FromJson, which also fetches the
 * texture. The startup block routes generic ".mat" requests through Load, so both ways in share
 * one cache.
 */
#include "engine/render/Material.h"

#include <map>

#include "engine/render/Picture.h"
#include "engine/Log.h"
#include "engine/Startup.h"

namespace engine {
namespace {
std::map<std::string, std::shared_ptr<Material>>& Cache() {
  static std::map<std::string, std::shared_ptr<Material>> c;
  return c;
}
}  // namespace

// The picture is shared with the source, not duplicated; the copy starts at the default version
// and is not put in the cache.
std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>();
  m->path = path;
  m->color = color;
  m->texturePath = texturePath;
  m->offset = offset;
  m->scale = scale;
  m->emissive = emissive;
  m->transparent = transparent;
  m->drawnLast = drawnLast;
  m->palette = palette;
  m->unlit = unlit;
  m->texture = texture;
  return m;
}

std::shared_ptr<Material> Material::FromJson(const Json& j, const std::string& name, std::string* error) {
  auto m = std::make_shared<Material>();
  m->path = name;
  std::vector<std::string> errors;
  if (!ReadRecord(j, *m, &errors)) {
    if (error) *error = errors.empty() ? "bad material" : errors.front();
    return nullptr;
  }
  // A missing picture is logged but is no error: the material is still returned, with a null
  // texture.
  if (!m->texturePath.empty()) {
    m->texture = Picture::Load(m->texturePath);
    if (!m->texture) Log::Write("Material: " + name + " has no texture " + m->texturePath + ", drawing its colour only");
  }
  return m;
}

std::shared_ptr<Material> Material::Load(const std::string& path) {
  auto file = Resources::Find(path, {".mat"});
  if (!file) {
    Log::Write("Material: no material " + path);
    return nullptr;
  }
  const std::string key = file->string();
  auto& cache = Cache();
  // A hit may be null: a file that failed to parse is remembered as null below, so it is neither
  // parsed nor logged again until ClearCache.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto bytes = Resources::ReadBytes(path, {".mat"});
  if (!bytes) return nullptr;
  std::string err;
  auto json = ParseJson(*bytes, &err);
  std::shared_ptr<Material> m = json ? FromJson(*json, path, &err) : nullptr;
  if (!m) Log::Write("Material: " + path + " is broken: " + (err.empty() ? "not JSON" : err));
  cache[key] = m;
  return m;
}

std::shared_ptr<Material> Material::Fallback() {
  // One object serves every caller, so an edit to it shows wherever the fallback is used; Clone it
  // first.
  static std::shared_ptr<Material> m = [] {
    auto f = std::make_shared<Material>();
    f->path = "(fallback)";
    f->color = Vec4(0.8f, 0.8f, 0.8f, 1);
    return f;
  }();
  return m;
}

void Material::ClearCache() { Cache().clear(); }

CURBSIDE_STARTUP(MaterialLoader, 10) {
  Resources::RegisterLoader(".mat", [](const std::string& path, const std::filesystem::path&) {
    return std::static_pointer_cast<Resource>(Material::Load(path));
  });
}

}  // namespace engine
