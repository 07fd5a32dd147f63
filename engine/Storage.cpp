#include "engine/Storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
fs::path& RootRef() {
  static fs::path root;
  return root;
}

fs::path DefaultRoot() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "curbside";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/curbside";
  return fs::current_path() / "curbside-data";
}

bool WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SyncDir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
}  // namespace

void Storage::SetRoot(const fs::path& dir) { RootRef() = dir; }

fs::path Storage::Root() {
  if (RootRef().empty()) RootRef() = DefaultRoot();
  return RootRef();
}

std::optional<fs::path> Storage::Resolve(std::string_view relPath) {
  fs::path rel;
  size_t start = 0;
  while (start <= relPath.size()) {
    size_t slash = relPath.find('/', start);
    std::string_view seg = relPath.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg == "..") return std::nullopt;
    if (!seg.empty() && seg != ".") rel /= std::string(seg);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (rel.empty()) return std::nullopt;
  return Root() / rel;
}

bool Storage::WriteAtomic(std::string_view relPath, std::string_view data) {
  auto file = Resolve(relPath);
  if (!file) {
    Log::Write("Storage: refused path " + std::string(relPath));
    return false;
  }
  std::error_code ec;
  fs::create_directories(file->parent_path(), ec);
  // One fixed name per file: a write killed half-way leaves at most this one file behind, and the
  // next write truncates it.
  const fs::path tmp = file->string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::Write("Storage: cannot write " + std::string(relPath));
    return false;
  }
  const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), file->c_str()) != 0) {
    ::unlink(tmp.c_str());
    Log::Write("Storage: cannot write " + std::string(relPath));
    return false;
  }
  SyncDir(file->parent_path());
  return true;
}

std::optional<std::string> Storage::Read(std::string_view relPath, size_t maxBytes, bool* tooBig) {
  if (tooBig) *tooBig = false;
  auto file = Resolve(relPath);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buf[8192];
  while (in) {
    in.read(buf, sizeof buf);
    out.append(buf, static_cast<size_t>(in.gcount()));
    if (out.size() > maxBytes) {
      if (tooBig) *tooBig = true;
      return std::nullopt;
    }
  }
  return out;
}

bool Storage::Exists(std::string_view relPath) {
  auto file = Resolve(relPath);
  std::error_code ec;
  return file && fs::exists(*file, ec);
}

bool Storage::Delete(std::string_view relPath) {
  auto file = Resolve(relPath);
  std::error_code ec;
  return file && fs::remove(*file, ec);
}

bool Storage::CreateDirectory(std::string_view relPath) {
  auto dir = Resolve(relPath);
  std::error_code ec;
  if (!dir) return false;
  fs::create_directories(*dir, ec);
  return fs::is_directory(*dir, ec);
}

bool Storage::Rename(std::string_view fromRel, std::string_view toRel) {
  auto a = Resolve(fromRel), b = Resolve(toRel);
  if (!a || !b) return false;
  std::error_code ec;
  fs::rename(*a, *b, ec);
  if (!ec) SyncDir(b->parent_path());
  return !ec;
}

}  // namespace engine
