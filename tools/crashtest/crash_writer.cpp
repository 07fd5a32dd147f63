// Crash test of the progress record's writes. A child process writes the record in a loop and is
// killed with SIGKILL at a random moment; after each kill the stored document must parse and be,
// byte for byte, the last document whose write had begun or the one before it.
//
//   crash_writer --trials 1000 (--dir DIR | --temp) [--seed S] [--max-delay-us U] [--plain]
//   crash_writer --power-cut --trials 1000 (--dir DIR | --temp) [--seed S] [--lost-flush]
//   crash_writer --write DIR        (the writer loop alone, announcing "begin N" on stdout)
//
// --plain writes in place (truncate, write) instead of atomically: the check must then fail, which
// shows that it can. --temp works in a fresh temporary folder and removes it afterwards.
//
// --power-cut simulates losing power instead: a kill only loses what the process had not handed
// to the system, a power cut also what the system had not made durable. Through the storage's
// test seam the writer keeps a model of the disk: each file's contents as of its last fsync, the
// folder's names as of its last fsync. At a random step of the writes everything since is dropped
// and the writer stops; the folder is rebuilt from the model and must hold the previous or the
// new document whole. --lost-flush makes the model's disk ignore file flushes (a disk that lies):
// the check must then fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/Storage.h"
#include "game/data/FileManager.h"
#include "game/data/UserInfo.h"

namespace fs = std::filesystem;

namespace {

// The record of write n: its size and contents change with n, so a torn or mixed file shows.
Consts::UserInfo RecordOf(std::int32_t n) {
  Consts::UserInfo u;
  u.saveCount = n - 1;  // WriteUserInfo raises it to n
  u.gold = (n * 37) % 100000;
  u.itemList = {n % 50};
  u.score = {n % 7, n % 1000};
  u.rewardScore = n % 680;
  u.reviewCount = n % 3;
  u.lastAccessTimeReward = 638000000000000000LL + static_cast<std::int64_t>(n) * 10000000LL;
  u.carIndex = 0;
  for (size_t c = 1; c < u.carList.size(); ++c) u.carList[c] = ((n >> c) & 1) != 0;
  u.starList.resize(static_cast<size_t>(n % 601));
  for (size_t i = 0; i < u.starList.size(); ++i) u.starList[i] = static_cast<std::int32_t>((i + static_cast<size_t>(n)) % 3 + 1);
  u.stageGoldList.resize(static_cast<size_t>((n * 7) % 601));
  for (size_t i = 0; i < u.stageGoldList.size(); ++i)
    u.stageGoldList[i] = static_cast<std::int32_t>((i * 2654435761u + static_cast<size_t>(n)) & 0x7FFFFFFF);
  return u;
}

std::string DocumentOf(std::int32_t n) {
  Consts::UserInfo u = RecordOf(n);
  u.saveCount = n;
  return Consts::ToDocument(u);
}

bool g_plain = false;

bool PlainWrite(Consts::UserInfo& u, const fs::path& dir) {
  ++u.saveCount;
  const std::string doc = Consts::ToDocument(u);
  const fs::path file = dir / "Json" / "userInfo.json";
  fs::create_directories(file.parent_path());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Small pieces, as a stream would write them.
  bool ok = true;
  for (size_t at = 0; ok && at < doc.size(); at += 512)
    ok = ::write(fd, doc.data() + at, std::min<size_t>(512, doc.size() - at)) >= 0;
  ::close(fd);
  return ok;
}

[[noreturn]] void WriterLoop(const fs::path& dir, int announceFd) {
  engine::Storage::SetRoot(dir);
  game::FileManager* files = game::FileManager::Instance();
  bool first = false;
  std::int32_t n = files->ReadUserInfo(first).saveCount;
  for (;;) {
    ++n;
    Consts::UserInfo u = RecordOf(n);
    const std::string line = "begin " + std::to_string(n) + "\n";
    // Announced before the write starts, so the parent knows the newest write that may have landed.
    if (::write(announceFd, line.data(), line.size()) < 0) std::_Exit(3);
    if (!(g_plain ? PlainWrite(u, dir) : files->WriteUserInfo(u))) std::_Exit(4);
    engine::Log::Clear();
  }
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Totals {
  int trials = 0, failures = 0, newer = 0, older = 0;
};

// Checks the stored document after a kill; "" when it is one of the two allowed ones.
std::string Check(const fs::path& dir, std::int32_t lastBegun, Totals& totals) {
  const fs::path file = dir / "Json" / "userInfo.json";
  if (!fs::exists(file)) {
    if (lastBegun <= 1) return (++totals.older, "");
    return "document missing after write " + std::to_string(lastBegun) + " had begun";
  }
  const std::string text = ReadAll(file);
  Consts::UserInfo u;
  std::string why;
  std::vector<std::string> notes;
  if (!game::FileManager::ParseUserInfo(text, u, why, notes)) return "document " + why;
  if (!notes.empty()) return "document needed repairs: " + notes.front();
  if (u.saveCount == lastBegun && text == DocumentOf(lastBegun)) return (++totals.newer, "");
  if (u.saveCount == lastBegun - 1 && text == DocumentOf(lastBegun - 1)) return (++totals.older, "");
  return "document of write " + std::to_string(u.saveCount) + " (or mixed) after write " + std::to_string(lastBegun) +
         " had begun";
}

int RunTrials(int trials, const fs::path& dir, unsigned seed, int maxDelayUs) {
  fs::create_directories(dir);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay(0, maxDelayUs);
  Totals totals;
  for (int t = 0; t < trials; ++t) {
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      ::close(fds[0]);
      // The writer's own console lines (a first start reports the missing file) stay out of the report.
      const int devNull = ::open("/dev/null", O_WRONLY);
      if (devNull >= 0) {
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
      }
      WriterLoop(dir, fds[1]);
    }
    ::close(fds[1]);
    // Wait for the first announcement so the kill lands inside the loop, then at a random moment.
    std::string seen;
    char buf[4096];
    while (seen.find('\n') == std::string::npos) {
      const ssize_t r = ::read(fds[0], buf, sizeof buf);
      if (r <= 0) break;
      seen.append(buf, static_cast<size_t>(r));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) > 0;) seen.append(buf, static_cast<size_t>(r));
    ::close(fds[0]);

    // Each announcement is one small write() to a pipe, so lines never interleave or tear.
    std::int32_t lastBegun = 0;
    if (const size_t at = seen.rfind("begin "); at != std::string::npos) lastBegun = std::atoi(seen.c_str() + at + 6);
    ++totals.trials;
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
      ++totals.failures;
      std::printf("trial %d: writer ended on its own (status %d)\n", t, status);
      continue;
    }
    const std::string problem = Check(dir, lastBegun, totals);
    if (!problem.empty()) {
      ++totals.failures;
      std::printf("trial %d: %s\n", t, problem.c_str());
    }
  }
  int leftovers = 0, keptAside = 0;
  for (const auto& e : fs::directory_iterator(dir / "Json")) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos) ++leftovers;
    if (name.find(".bad-") != std::string::npos) ++keptAside;
  }
  std::printf("trials %d failures %d (new document %d, previous document %d; temporary files left by killed writers %d, "
              "documents kept aside %d)\n",
              totals.trials, totals.failures, totals.newer, totals.older, leftovers, keptAside);
  return totals.failures == 0 && keptAside == 0 ? 0 : 1;
}

// ---------------------------------------------------------------- power cut

class PowerCutDisk : public engine::StorageObserver {
 public:
  using Names = std::map<std::string, ino_t>;
  using Contents = std::map<ino_t, std::string>;

  PowerCutDisk(fs::path folder, bool lostFlush) : folder_(std::move(folder)), lostFlush_(lostFlush) {}

  // Everything on disk now is durable: the state a trial starts from.
  void Start(long cutAfterSteps) {
    names_ = CurrentNames();
    data_.clear();
    for (const auto& [name, ino] : names_) data_[ino] = ReadAll(folder_ / name);
    steps_ = 0;
    cutAfter_ = cutAfterSteps;
    cut_ = false;
    MaybeCut();
  }
  bool cut() const { return cut_; }

  void After(Op op, const fs::path& p) override {
    if (cut_ || op == Op::Read) return;
    if (op == Op::Sync && !lostFlush_) {
      struct stat st {};
      if (::stat(p.c_str(), &st) == 0) data_[st.st_ino] = ReadAll(p);
    }
    if (op == Op::SyncDir && p == folder_) names_ = CurrentNames();
    ++steps_;
    MaybeCut();
  }

  // The folder as the disk would show it after the cut: names synced with their synced contents
  // (a name whose contents never were is an empty file).
  void Rebuild(const fs::path& into) const {
    fs::remove_all(into);
    fs::create_directories(into);
    for (const auto& [name, ino] : frozenNames_) {
      auto it = frozenData_.find(ino);
      std::ofstream(into / name, std::ios::binary) << (it == frozenData_.end() ? std::string() : it->second);
    }
  }

 private:
  Names CurrentNames() const {
    Names out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder_, ec)) {
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) out[e.path().filename().string()] = st.st_ino;
    }
    return out;
  }
  void MaybeCut() {
    if (cut_ || steps_ < cutAfter_) return;
    cut_ = true;
    frozenNames_ = names_;
    frozenData_.clear();
    for (const auto& [name, ino] : names_)
      if (auto it = data_.find(ino); it != data_.end()) frozenData_[ino] = it->second;
  }

  fs::path folder_;
  bool lostFlush_;
  Names names_, frozenNames_;
  Contents data_, frozenData_;
  long steps_ = 0, cutAfter_ = 0;
  bool cut_ = false;
};

int RunPowerCuts(int trials, const fs::path& dir, unsigned seed, bool lostFlush) {
  const fs::path json = dir / "Json";
  fs::create_directories(json);
  engine::Storage::SetRoot(dir);
  game::FileManager* files = game::FileManager::Instance();
  PowerCutDisk disk(json, lostFlush);
  engine::Storage::SetObserver(&disk);
  std::mt19937 rng(seed);
  // About six steps make one write (open, write, flush, close, rename, folder sync): cuts land
  // anywhere in the first eight writes of a trial.
  std::uniform_int_distribution<long> cutAt(0, 48);
  Totals totals;
  for (int t = 0; t < trials; ++t) {
    disk.Start(cutAt(rng));
    bool first = false;
    std::int32_t n = files->ReadUserInfo(first).saveCount;
    std::int32_t lastBegun = n;
    // What the writer does after the cut no longer reaches the model's disk.
    while (!disk.cut()) {
      ++n;
      lastBegun = n;
      Consts::UserInfo u = RecordOf(n);
      if (!files->WriteUserInfo(u)) {
        std::printf("trial %d: write %d failed\n", t, n);
        engine::Storage::SetObserver(nullptr);
        return 1;
      }
    }
    engine::Log::Clear();
    // The machine comes back: the folder is what the disk kept.
    const fs::path rebuilt = dir / "rebuilt";
    disk.Rebuild(rebuilt);
    engine::Storage::SetObserver(nullptr);
    fs::remove_all(json);
    fs::rename(rebuilt, json);
    engine::Storage::SetObserver(&disk);
    ++totals.trials;
    const std::string problem = Check(dir, lastBegun, totals);
    if (!problem.empty()) {
      ++totals.failures;
      std::printf("trial %d: %s\n", t, problem.c_str());
      // Start the next trial from a whole document again.
      engine::Storage::SetObserver(nullptr);
      Consts::UserInfo u = RecordOf(lastBegun);
      files->WriteUserInfo(u);
      engine::Storage::SetObserver(&disk);
    }
  }
  engine::Storage::SetObserver(nullptr);
  std::printf("power cuts %d failures %d (new document %d, previous document %d)\n", totals.trials, totals.failures,
              totals.newer, totals.older);
  return totals.failures == 0 ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: crash_writer --trials N (--dir DIR | --temp) [--seed S] [--max-delay-us U] [--plain]\n"
               "       crash_writer --power-cut --trials N (--dir DIR | --temp) [--seed S] [--lost-flush]\n"
               "       crash_writer --write DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int trials = 0, maxDelayUs = 20000;
  unsigned seed = std::random_device{}();
  fs::path dir;
  bool powerCut = false, lostFlush = false, temp = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--write" && hasValue) {
      WriterLoop(args[i + 1], STDOUT_FILENO);
    } else if (args[i] == "--trials" && hasValue) {
      trials = std::atoi(args[++i].c_str());
    } else if (args[i] == "--dir" && hasValue) {
      dir = args[++i];
    } else if (args[i] == "--seed" && hasValue) {
      seed = static_cast<unsigned>(std::strtoul(args[++i].c_str(), nullptr, 10));
    } else if (args[i] == "--plain") {
      g_plain = true;
    } else if (args[i] == "--power-cut") {
      powerCut = true;
    } else if (args[i] == "--lost-flush") {
      lostFlush = true;
    } else if (args[i] == "--temp") {
      temp = true;
    } else if (args[i] == "--max-delay-us" && hasValue) {
      maxDelayUs = std::atoi(args[++i].c_str());
    } else {
      return Usage();
    }
  }
  if (temp && dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "curbside-crash.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    dir = pattern;
  } else if (temp) {
    return Usage();
  }
  if (trials <= 0 || dir.empty() || maxDelayUs < 0) return Usage();
  int rc = 0;
  if (powerCut) {
    std::printf("seed %u, power cut at a random step of the writes, %s\n", seed,
                lostFlush ? "a disk that loses file flushes" : "durable after each fsync");
    rc = RunPowerCuts(trials, dir, seed, lostFlush);
  } else {
    std::printf("seed %u, kill within %d us of the first write, %s writes\n", seed, maxDelayUs,
                g_plain ? "plain in-place" : "atomic");
    rc = RunTrials(trials, dir, seed, maxDelayUs);
  }
  if (temp) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return rc;
}
