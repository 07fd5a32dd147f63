#pragma once
// Read-only game resources addressed by path without extension ("Prefabs/Ingame/Object/Car_Sedan1").
// Path segments match case-insensitively. An overlay folder, when set, shadows the assets folder
// file by file. Services that load other kinds (pictures, sounds, meshes) register a loader for
// their extensions.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Json.h"

namespace engine {

struct Resource {
  virtual ~Resource() = default;
  std::string path;
};

struct TextAsset : Resource {
  std::string text;
};

// A node tree in the template format (docs/ASSETS.md).
struct Template : TextAsset {
  Json root;
};

class Resources {
 public:
  // Extensions tried, in order, when a path is looked up without a kind.
  static const std::vector<std::string>& KnownExtensions();
  static void SetAssetsRoot(const std::filesystem::path& dir);
  static const std::filesystem::path& assetsRoot();
  static void SetOverlay(const std::filesystem::path& dir);  // empty: none
  // The file behind `path` with one of `extensions` (default: all known), overlay first.
  static std::optional<std::filesystem::path> Find(const std::string& path,
                                                   const std::vector<std::string>& extensions = {});
  static bool Exists(const std::string& path) { return Find(path).has_value(); }
  // Whole file as bytes; empty optional when missing or bigger than maxBytes.
  static std::optional<std::string> ReadBytes(const std::string& path, const std::vector<std::string>& extensions,
                                              size_t maxBytes = 64u << 20);
  // A text resource (.json or .txt).
  static std::shared_ptr<TextAsset> LoadText(const std::string& path);
  // A template (.json holding a node tree); parsed once and kept.
  static std::shared_ptr<const Template> LoadTemplate(const std::string& path);
  // Any resource, by the first extension found and its registered loader.
  static std::shared_ptr<Resource> Load(const std::string& path);
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    return std::dynamic_pointer_cast<T>(Load(path));
  }

  using Loader = std::function<std::shared_ptr<Resource>(const std::string& path, const std::filesystem::path& file)>;
  static void RegisterLoader(const std::string& extension, Loader loader);

  // Every resource path looked up since the last call (the console's `reads`).
  static std::vector<std::string> TakeReadPaths();
  // Drops the index and the parsed-template cache (after files changed).
  static void Reset();
};

}  // namespace engine
