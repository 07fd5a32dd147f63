/*
 * Resolves a resource path to a file through two in-memory indexes, overlay and assets, and turns
 * the file into bytes, text, a parsed template or whatever a registered loader builds. The indexes
 * are built by one walk of each folder at the first lookup and stay as they are until Reset, so
 * files added later are not seen before then. ReadBytes, LoadText, LoadTemplate and Load go
 * through Find, which also notes the path for TakeReadPaths. All state sits in one static object
 * that has no lock.
 */
#include "engine/Resources.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <map>
#include <sstream>
#include <system_error>

#include "engine/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
// The cast to unsigned char matters: tolower is undefined for the negative values that a signed
// char gives for bytes above 127.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// lower-case path without extension -> (lower-case extension, file)
using Index = std::map<std::string, std::vector<std::pair<std::string, fs::path>>>;

// Templates are keyed by normalised path and loaders by lower-case extension with its dot. The
// read paths keep the caller's spelling.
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
    // The build may supply a default folder. Without it the path stays empty until SetAssetsRoot,
    // and an empty root yields an empty index.
    assets = CURBSIDE_SOURCE_ASSETS;
#endif
  }
};
ResourceState& State() {
  static ResourceState s;
  return s;
}

// Far beyond the assets folder (a few thousand files, six levels); they only stop a hostile tree.
constexpr int kMaxIndexDepth = 32;
constexpr size_t kMaxIndexEntries = 200000;

// Compares the paths as text only, so both must already be canonical. With root /g/assets,
// /g/assets/ui gives "ui" and is inside, while /g/other gives "../other" and is not.
bool Inside(const fs::path& real, const fs::path& realRoot) {
  const fs::path rel = real.lexically_relative(realRoot);
  return !rel.empty() && *rel.begin() != "..";
}

// Walks `root` and indexes its files by their path inside it. Symbolic links are followed when
// they lead to a file or folder inside the root (the user's own arrangement), never out of it and
// never round a loop; a folder that cannot be read is logged and skipped, the rest still indexed.
void BuildIndex(const fs::path& root, Index& index) {
  index.clear();
  std::error_code ec;
  // A missing root leaves the index empty without a log line, since having no overlay is normal.
  if (root.empty() || !fs::is_directory(root, ec)) return;
  const fs::path realRoot = fs::canonical(root, ec);
  if (ec) {
    Log::Write("Resources: cannot read the folder " + root.string() + ": " + ec.message());
    return;
  }
  struct Dir {
    fs::path path, rel;
    std::vector<fs::path> chain;  // real paths of the folders walked to get here, this one last
  };
  std::vector<Dir> stack{Dir{root, {}, {realRoot}}};
  size_t entries = 0;
  bool capped = false;
  while (!stack.empty() && !capped) {
    // Moved out before the pop, because the pushes below may reallocate the stack.
    Dir dir = std::move(stack.back());
    stack.pop_back();
    fs::directory_iterator it(dir.path, ec);
    if (ec) {
      Log::Write("Resources: cannot read the folder " + dir.path.string() + ": " + ec.message() + "; skipped");
      continue;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) {
        Log::Write("Resources: cannot read the folder " + dir.path.string() + ": " + ec.message() + "; the rest of it skipped");
        break;
      }
      // Counts every entry met under this root, folders and skipped links included, not just the
      // indexed files.
      if (++entries > kMaxIndexEntries) {
        Log::Write("Resources: " + root.string() + " holds more than " + std::to_string(kMaxIndexEntries) +
                   " entries; the rest is not indexed");
        capped = true;
        break;
      }
      const fs::path& p = it->path();
      // Built from the names walked, not from link targets, so a linked file is looked up by where
      // the link stands.
      const fs::path rel = dir.rel / p.filename();
      std::error_code sec;
      const bool isLink = it->is_symlink(sec);
      fs::path real;
      if (isLink) {
        real = fs::canonical(p, sec);
        if (sec) {
          Log::Write("Resources: " + p.string() + " is a broken link (" + sec.message() + "); skipped");
          continue;
        }
        if (!Inside(real, realRoot) && real != realRoot) {
          Log::Write("Resources: " + p.string() + " links outside " + root.string() + "; skipped");
          continue;
        }
      }
      const fs::file_status st = fs::status(p, sec);
      if (fs::is_directory(st)) {
        // The parent's real path is already known, so a plain folder needs no canonical call of
        // its own.
        if (!isLink) real = dir.chain.back() / p.filename();
        // Only the folders on the way here are compared. A link in root/a that leads to root/a is
        // a loop and is skipped, but a folder reached by two separate routes is indexed under
        // both.
        if (std::find(dir.chain.begin(), dir.chain.end(), real) != dir.chain.end()) {
          Log::Write("Resources: " + p.string() + " links back to a folder it is in; skipped");
          continue;
        }
        // The root's chain has length 1, so a folder 32 levels down is still walked and one at
        // level 33 is skipped.
        if (static_cast<int>(dir.chain.size()) > kMaxIndexDepth) {
          Log::Write("Resources: " + p.string() + " is nested deeper than " + std::to_string(kMaxIndexDepth) + "; skipped");
          continue;
        }
        Dir sub{p, rel, dir.chain};
        sub.chain.push_back(real);
        stack.push_back(std::move(sub));
      } else if (fs::is_regular_file(st)) {
        std::string ext = Lower(rel.extension().string());
        // "UI/Icon.PNG" is stored under "ui/icon" with the extension ".png". Only the last
        // extension is cut, so "a.b.json" becomes "a.b".
        std::string key = Lower((rel.parent_path() / rel.stem()).generic_string());
        index[key].emplace_back(ext, p);
      }
    }
  }
  // The walk order is the stack's; lookups want one file per extension in a stable order.
  for (auto& [key, files] : index) std::sort(files.begin(), files.end());
}

void EnsureIndex() {
  auto& s = State();
  if (s.indexed) return;
  BuildIndex(s.assets, s.assetsIndex);
  BuildIndex(s.overlay, s.overlayIndex);
  s.indexed = true;
}

// Produces the spelling used for index keys: "/Prefabs//UI/./Menu" becomes "prefabs/ui/menu".
std::string NormalisePath(const std::string& path) {
  // Leading slashes and repeated separators are harmless spellings; ".." never leaves the folder.
  std::string out;
  std::stringstream ss(path);
  std::string seg;
  while (std::getline(ss, seg, '/')) {
    if (seg.empty() || seg == ".") continue;
    // An empty result is the refusal: Find treats an empty key as not found.
    if (seg == "..") return "";
    if (!out.empty()) out += '/';
    out += seg;
  }
  return Lower(out);
}

// The order of `exts` decides, not the order of the files. If two files differ only in case, the
// first in sorted order is taken.
std::optional<fs::path> Pick(const Index& index, const std::string& key, const std::vector<std::string>& exts) {
  auto it = index.find(key);
  if (it == index.end()) return std::nullopt;
  for (const auto& want : exts)
    for (const auto& [ext, file] : it->second)
      if (ext == want) return file;
  return std::nullopt;
}

// The whole file, or the reason it was not read.
std::optional<std::string> ReadFile(const fs::path& file, size_t maxBytes, std::string* why = nullptr) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) {
    if (why) *why = ec.message();
    return std::nullopt;
  }
  // Checked before a byte is read: a huge file costs nothing.
  if (size > maxBytes) {
    if (why) *why = std::to_string(size) + " bytes, more than " + std::to_string(maxBytes);
    return std::nullopt;
  }
  // A plain C stream: opening a file stream costs more than reading a small file through it.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!in) {
    if (why) *why = "cannot be opened";
    return std::nullopt;
  }
  // The buffer has the size measured above, so a file that shrinks in between fails the read
  // below, and bytes added in between are not read.
  std::string data(static_cast<size_t>(size), '\0');
  if (std::fread(data.data(), 1, data.size(), in.get()) != data.size()) {
    if (why) *why = "shorter than its size said";
    return std::nullopt;
  }
  return data;
}
}  // namespace

// The order is the priority of a lookup without a kind: with both a .json and a .png under one
// key, the .json is found. Entries must be lower case with the dot to match the index.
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

// Registered loaders and noted read paths are kept. Templates already handed out live on with
// their holders, but the next load parses afresh.
void Resources::Reset() {
  auto& s = State();
  s.indexed = false;
  s.templates.clear();
}

std::optional<fs::path> Resources::Find(const std::string& path, const std::vector<std::string>& extensions) {
  EnsureIndex();
  auto& s = State();
  // Noted before the lookup, so misses are listed too. Only immediate repeats are dropped: A, A,
  // B, A is kept as A, B, A.
  if (s.readPaths.empty() || s.readPaths.back() != path) s.readPaths.push_back(path);
  const std::string key = NormalisePath(path);
  if (key.empty()) return std::nullopt;
  const auto& exts = extensions.empty() ? KnownExtensions() : extensions;
  // The overlay wins with any accepted extension: its .png comes before a .json of the same key in
  // assets.
  if (auto f = Pick(s.overlayIndex, key, exts)) return f;
  return Pick(s.assetsIndex, key, exts);
}

// A path that is not found returns empty silently; a file that is found but cannot be read is
// logged with the reason.
std::optional<std::string> Resources::ReadBytes(const std::string& path, const std::vector<std::string>& extensions,
                                                size_t maxBytes) {
  auto file = Find(path, extensions);
  if (!file) return std::nullopt;
  std::string why;
  auto data = ReadFile(*file, maxBytes, &why);
  if (!data) Log::Write("Resources: cannot read " + path + " (" + file->string() + ": " + why + ")");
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

// Only successes are cached, so a missing or malformed template is looked up and read again on
// each call.
std::shared_ptr<const Template> Resources::LoadTemplate(const std::string& path) {
  auto& s = State();
  const std::string key = NormalisePath(path);
  auto cached = s.templates.find(key);
  if (cached != s.templates.end()) {
    // A cache hit does not pass through Find, so the path is noted here by the same rule.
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

// A registered loader comes before the built-in handling, even for .json. A known extension with
// neither gives null.
std::shared_ptr<Resource> Resources::Load(const std::string& path) {
  auto file = Find(path);
  if (!file) return nullptr;
  const std::string ext = Lower(file->extension().string());
  auto& s = State();
  auto loader = s.loaders.find(ext);
  if (loader != s.loaders.end()) return loader->second(path, *file);
  if (ext == ".json") {
    // A template read before is not read (nor parsed) again.
    if (auto cached = s.templates.find(NormalisePath(path)); cached != s.templates.end())
      return std::const_pointer_cast<Template>(cached->second);
    // A node tree is a template; any other JSON is text.
    auto data = ReadFile(*file, 64u << 20);
    if (!data) return nullptr;
    auto json = ParseJson(*data);
    // The test for a template is an object with a string "name". LoadTemplate then reads and
    // parses the file once more to fill the cache.
    if (json && json->is_object() && json->contains("name") && (*json)["name"].is_string()) {
      // The cast drops const from the cached object itself, which is shared with everyone else who
      // loaded this path.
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

// The extension needs its leading dot, and a second registration replaces the first. Load searches
// only KnownExtensions, so a loader for another extension is not reached through it.
void Resources::RegisterLoader(const std::string& extension, Loader loader) {
  State().loaders[Lower(extension)] = std::move(loader);
}

std::vector<std::string> Resources::TakeReadPaths() {
  auto out = std::move(State().readPaths);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  State().readPaths.clear();
  return out;
}

}  // namespace engine
