#include "engine/Resources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "engine/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// lower-case path without extension -> (lower-case extension, file)
using Index = std::map<std::string, std::vector<std::pair<std::string, fs::path>>>;

struct ResourceState {
  fs::path assets;
  fs::path overlay;
  bool indexed = false;
  Index assetsIndex;
  Index overlayIndex;
  std::map<std::string, std::shared_ptr<const Template>> templates;
  std::map<std::string, Resources::Loader> loaders;
  std::vector<std::string> readPaths;
  ResourceState() {
#ifdef CURBSIDE_SOURCE_ASSETS
    assets = CURBSIDE_SOURCE_ASSETS;
#endif
  }
};
ResourceState& State() {
  static ResourceState s;
  return s;
}

void BuildIndex(const fs::path& root, Index& index) {
  index.clear();
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec)) continue;
    fs::path rel = fs::relative(it->path(), root, ec);
    if (ec) continue;
    std::string ext = Lower(rel.extension().string());
    std::string key = Lower((rel.parent_path() / rel.stem()).generic_string());
    index[key].emplace_back(ext, it->path());
  }
}

void EnsureIndex() {
  auto& s = State();
  if (s.indexed) return;
  BuildIndex(s.assets, s.assetsIndex);
  BuildIndex(s.overlay, s.overlayIndex);
  s.indexed = true;
}

std::string NormalisePath(const std::string& path) {
  // Leading slashes and repeated separators are harmless spellings; ".." never leaves the folder.
  std::string out;
  std::stringstream ss(path);
  std::string seg;
  while (std::getline(ss, seg, '/')) {
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") return "";
    if (!out.empty()) out += '/';
    out += seg;
  }
  return Lower(out);
}

std::optional<fs::path> Pick(const Index& index, const std::string& key, const std::vector<std::string>& exts) {
  auto it = index.find(key);
  if (it == index.end()) return std::nullopt;
  for (const auto& want : exts)
    for (const auto& [ext, file] : it->second)
      if (ext == want) return file;
  return std::nullopt;
}

std::optional<std::string> ReadFile(const fs::path& file, size_t maxBytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<size_t>(in.tellg());
  if (size > maxBytes) return std::nullopt;
  in.seekg(0);
  std::string data(size, '\0');
  in.read(data.data(), static_cast<std::streamsize>(size));
  if (!in && size > 0) return std::nullopt;
  return data;
}
}  // namespace

const std::vector<std::string>& Resources::KnownExtensions() {
  static const std::vector<std::string> exts = {".json", ".mesh", ".mat", ".png", ".jpg", ".jpeg",
                                                ".webp", ".ogg", ".wav", ".txt", ".bytes"};
  return exts;
}

void Resources::SetAssetsRoot(const fs::path& dir) {
  State().assets = dir;
  Reset();
}

const fs::path& Resources::assetsRoot() { return State().assets; }

void Resources::SetOverlay(const fs::path& dir) {
  State().overlay = dir;
  Reset();
}

void Resources::Reset() {
  auto& s = State();
  s.indexed = false;
  s.templates.clear();
}

std::optional<fs::path> Resources::Find(const std::string& path, const std::vector<std::string>& extensions) {
  EnsureIndex();
  auto& s = State();
  if (s.readPaths.empty() || s.readPaths.back() != path) s.readPaths.push_back(path);
  const std::string key = NormalisePath(path);
  if (key.empty()) return std::nullopt;
  const auto& exts = extensions.empty() ? KnownExtensions() : extensions;
  if (auto f = Pick(s.overlayIndex, key, exts)) return f;
  return Pick(s.assetsIndex, key, exts);
}

std::optional<std::string> Resources::ReadBytes(const std::string& path, const std::vector<std::string>& extensions,
                                                size_t maxBytes) {
  auto file = Find(path, extensions);
  if (!file) return std::nullopt;
  auto data = ReadFile(*file, maxBytes);
  if (!data) Log::Write("Resources: cannot read " + path);
  return data;
}

std::shared_ptr<TextAsset> Resources::LoadText(const std::string& path) {
  auto data = ReadBytes(path, {".json", ".txt", ".bytes"});
  if (!data) return nullptr;
  auto t = std::make_shared<TextAsset>();
  t->path = path;
  t->text = std::move(*data);
  return t;
}

std::shared_ptr<const Template> Resources::LoadTemplate(const std::string& path) {
  auto& s = State();
  const std::string key = NormalisePath(path);
  auto cached = s.templates.find(key);
  if (cached != s.templates.end()) {
    if (s.readPaths.empty() || s.readPaths.back() != path) s.readPaths.push_back(path);
    return cached->second;
  }
  auto data = ReadBytes(path, {".json"});
  if (!data) return nullptr;
  std::string err;
  auto json = ParseJson(*data, &err);
  if (!json || !json->is_object()) {
    Log::Write("Resources: template " + path + " is not a JSON object" + (err.empty() ? "" : ": " + err));
    return nullptr;
  }
  auto t = std::make_shared<Template>();
  t->path = path;
  t->text = std::move(*data);
  t->root = std::move(*json);
  s.templates[key] = t;
  return t;
}

std::shared_ptr<Resource> Resources::Load(const std::string& path) {
  auto file = Find(path);
  if (!file) return nullptr;
  const std::string ext = Lower(file->extension().string());
  auto& s = State();
  auto loader = s.loaders.find(ext);
  if (loader != s.loaders.end()) return loader->second(path, *file);
  if (ext == ".json") {
    // A node tree is a template; any other JSON is text.
    auto data = ReadFile(*file, 64u << 20);
    if (!data) return nullptr;
    auto json = ParseJson(*data);
    if (json && json->is_object() && json->contains("name") && (*json)["name"].is_string()) {
      if (auto t = LoadTemplate(path)) return std::const_pointer_cast<Template>(t);
    }
    auto t = std::make_shared<TextAsset>();
    t->path = path;
    t->text = std::move(*data);
    return t;
  }
  if (ext == ".txt" || ext == ".bytes") return LoadText(path);
  return nullptr;
}

void Resources::RegisterLoader(const std::string& extension, Loader loader) {
  State().loaders[Lower(extension)] = std::move(loader);
}

std::vector<std::string> Resources::TakeReadPaths() {
  auto out = std::move(State().readPaths);
  State().readPaths.clear();
  return out;
}

}  // namespace engine
