/*
 * Stores files below one data root using POSIX calls. Public methods that take a relative path
 * turn it into a full one with Resolve and give up when that fails. The main file steps then go
 * through Step, where an observer, if set, can make them fail or note their success. Failures come
 * back as -1 with errno, which is logged or put into the read result. Root and observer are static
 * and shared by all calls.
 */
#include "engine/Storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
using Op = StorageObserver::Op;

fs::path& RootRef() {
  static fs::path root;
  return root;
}

StorageObserver*& ObserverRef() {
  static StorageObserver* observer = nullptr;
  return observer;
}

// Runs one step through the observer: -1 with errno set when it injects a failure.
template <class F>
auto Step(Op op, const fs::path& p, F&& call) -> decltype(call()) {
  if (StorageObserver* o = ObserverRef()) {
    // A non-zero answer skips the call itself: ENOSPC here looks to the caller just like a write
    // that found the disk full.
    if (const int err = o->Before(op, p)) {
      errno = err;
      return -1;
    }
  }
  const auto r = call();
  // On failure nothing runs between the call and the return, so errno still holds the call's
  // reason.
  if (r >= 0)
    if (StorageObserver* o = ObserverRef()) o->After(op, p);
  return r;
}

std::string Reason(int err) { return std::strerror(err); }

void LogFailure(const std::string& what, const fs::path& file, int err) {
  Log::Write("Storage: cannot " + what + " " + file.string() + ": " + Reason(err));
}

bool WriteAll(int fd, const fs::path& file, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    // One call may take only part: if 4 of 10 bytes go, the next asks for 6 from offset 4. Empty
    // data skips the loop and counts as written.
    const ssize_t n = Step(Op::Write, file, [&] { return ::write(fd, data.data() + done, data.size() - done); });
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A rename changes the folder, not the file, so the folder itself has to be synced to make the new
// name last.
bool SyncDir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    LogFailure("open the folder", dir, errno);
    return false;
  }
  const bool ok = Step(Op::SyncDir, dir, [&] { return ::fsync(fd); }) == 0;
  if (!ok) LogFailure("sync the folder", dir, errno);
  ::close(fd);
  return ok;
}
}  // namespace

void Storage::SetObserver(StorageObserver* observer) { ObserverRef() = observer; }

fs::path Storage::DefaultRoot() {
  // Relative values are to be ignored, as the base-directory convention says.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "curbside";
  if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / ".local/share/curbside";
  return {};
}

void Storage::SetRoot(const fs::path& dir) { RootRef() = dir; }

fs::path Storage::Root() {
  // Worked out on first need and then kept; SetRoot with an empty path makes the next call work it
  // out again.
  if (RootRef().empty()) RootRef() = DefaultRoot();
  return RootRef();
}

bool Storage::PrepareRoot(const fs::path& dir, std::string& why) {
  if (dir.empty()) {
    why = "no data folder: none given, and neither $XDG_DATA_HOME nor $HOME is an absolute path to put one under";
    return false;
  }
  if (!dir.is_absolute()) {
    why = "the data folder " + dir.string() + " is not an absolute path";
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    why = "cannot make the data folder " + dir.string() + ": " + ec.message();
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    why = "the data folder " + dir.string() + " is not a folder";
    return false;
  }
  // The real test of a folder we must write to: make a file in it and take it away.
  const fs::path probe = dir / ".curbside-probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = "cannot make files in the data folder " + dir.string() + ": " + Reason(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// Rebuilds the path segment by segment: "/Json//./a.json" drops the empty and "." parts and gives
// root/Json/a.json. A ".." is refused even in "a/../b", which would stay inside.
std::optional<fs::path> Storage::Resolve(std::string_view relPath) {
  const fs::path root = Root();
  if (root.empty() || !root.is_absolute()) return std::nullopt;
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
  // Inputs such as "/" or "." name the root itself and are refused as well.
  if (rel.empty()) return std::nullopt;
  return root / rel;
}

bool Storage::WriteAtomic(std::string_view relPath, std::string_view data) {
  auto file = Resolve(relPath);
  if (!file) {
    Log::Write("Storage: refused path " + std::string(relPath) + " (it leaves the data folder, or there is none)");
    return false;
  }
  std::error_code ec;
  fs::create_directories(file->parent_path(), ec);
  if (ec) {
    Log::Write("Storage: cannot make the folder " + file->parent_path().string() + ": " + ec.message());
    return false;
  }
  // One fixed name per file: a write killed half-way leaves at most this one file behind, and the
  // next write truncates it.
  const fs::path tmp = file->string() + ".tmp";
  const int fd =
      Step(Op::Open, tmp, [&] { return ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); });
  if (fd < 0) {
    LogFailure("write", tmp, errno);
    return false;
  }
  bool ok = WriteAll(fd, tmp, data);
  if (!ok) LogFailure("write", tmp, errno);
  // Synced before the rename; otherwise a power cut could leave the new name on a file whose data
  // never reached the disk.
  if (ok && Step(Op::Sync, tmp, [&] { return ::fsync(fd); }) != 0) {
    LogFailure("flush", tmp, errno);
    ok = false;
  }
  // The descriptor is closed in either case, but its error is logged only if no earlier step
  // failed.
  if (::close(fd) != 0 && ok) {
    LogFailure("write", tmp, errno);
    ok = false;
  }
  // Both names are in one folder, so rename swaps the file in a single step and a reader opens
  // either the old or the new one.
  if (ok && Step(Op::Rename, *file, [&] { return ::rename(tmp.c_str(), file->c_str()); }) != 0) {
    LogFailure("replace", *file, errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The new name is only certain to survive a power cut once the folder is synced; until then the
  // old document is what a disk would show, which is still a whole one.
  SyncDir(file->parent_path());
  // A failed folder sync is logged but still returns true, as the new file is already in place.
  return true;
}

Storage::ReadResult Storage::ReadFile(std::string_view relPath, size_t maxBytes) {
  ReadResult out;
  auto file = Resolve(relPath);
  if (!file) {
    out.status = ReadStatus::Unreadable;
    out.reason = "the path leaves the data folder, or there is none";
    return out;
  }
  const int fd = Step(Op::Open, *file, [&] { return ::open(file->c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) {
    out.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
    out.reason = Reason(errno);
    return out;
  }
  struct stat st {};
  // Opening a folder read-only succeeds, so it has to be caught here to report a clear reason.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    out.status = ReadStatus::Unreadable;
    out.reason = Reason(EISDIR);
    return out;
  }
  char buf[8192];
  for (;;) {
    const ssize_t n = Step(Op::Read, *file, [&] { return ::read(fd, buf, sizeof buf); });
    if (n < 0) {
      if (errno == EINTR) continue;
      out.status = ReadStatus::Unreadable;
      out.reason = Reason(errno);
      out.data.clear();
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    out.data.append(buf, static_cast<size_t>(n));
    // Counts bytes actually read, not the size on record, so a growing file is stopped too.
    // Exactly maxBytes still passes, and the excess held is at most one buffer.
    if (out.data.size() > maxBytes) {
      out.status = ReadStatus::TooBig;
      out.data.clear();
      ::close(fd);
      return out;
    }
  }
  ::close(fd);
  out.status = ReadStatus::Ok;
  return out;
}

std::optional<std::string> Storage::Read(std::string_view relPath, size_t maxBytes, bool* tooBig) {
  ReadResult r = ReadFile(relPath, maxBytes);
  if (tooBig) *tooBig = r.status == ReadStatus::TooBig;
  if (r.status != ReadStatus::Ok) return std::nullopt;
  return std::move(r.data);
}

bool Storage::Exists(std::string_view relPath) {
  auto file = Resolve(relPath);
  std::error_code ec;
  return file && fs::exists(*file, ec);
}

bool Storage::Delete(std::string_view relPath) {
  auto file = Resolve(relPath);
  if (!file) return false;
  if (Step(Op::Remove, *file, [&] { return ::unlink(file->c_str()); }) != 0) {
    // Deleting what is not there returns false but writes no log line.
    if (errno != ENOENT) LogFailure("remove", *file, errno);
    return false;
  }
  return true;
}

bool Storage::CreateDirectory(std::string_view relPath) {
  auto dir = Resolve(relPath);
  std::error_code ec;
  if (!dir) return false;
  fs::create_directories(*dir, ec);
  if (ec) {
    Log::Write("Storage: cannot make the folder " + dir->string() + ": " + ec.message());
    return false;
  }
  // Asked afresh, since create_directories returns false for a folder that already existed, which
  // counts as success here.
  return fs::is_directory(*dir, ec);
}

bool Storage::Rename(std::string_view fromRel, std::string_view toRel) {
  auto a = Resolve(fromRel), b = Resolve(toRel);
  if (!a || !b) return false;
  // Replaces an existing target file; the target's folder is not created here and must exist.
  if (Step(Op::Rename, *b, [&] { return ::rename(a->c_str(), b->c_str()); }) != 0) {
    LogFailure("rename " + a->string() + " to", *b, errno);
    return false;
  }
  SyncDir(b->parent_path());
  return true;
}

}  // namespace engine
