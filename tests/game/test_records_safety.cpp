// Saves that exist are never lost: a stored record that cannot be read is kept and never written
// over, storage failures say why, odd numbers and bytes in a document do not cost the record.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "engine/Storage.h"
#include "game/data/FileManager.h"
#include "game/data/MainManager.h"
#include "test_records_fixture.h"

using engine::Storage;
using engine::StorageObserver;
using game::FileManager;
using game::MainManager;
using SaveSafety = RecordsFixture;

namespace {

// Fails the chosen steps on the chosen files with one errno value.
struct FailSteps : StorageObserver {
  // The step to break, the file names it applies to and the errno handed back; all three stay
  // fixed for the life of the observer.
  Op op;
  std::set<std::string> names;
  int err;
  FailSteps(Op o, std::set<std::string> n, int e) : op(o), names(std::move(n)), err(e) {}
  // A nonzero result makes the storage step fail with that errno, and 0 lets it go ahead. The
  // match uses the last part of the path, so the folder plays no role, and a temporary file has to
  // be listed under its own ".tmp" name.
  int Before(Op o, const std::filesystem::path& p) override {
    return o == op && names.count(p.filename().string()) ? err : 0;
  }
};

// Installs an observer for one block and sets it back to null at the end; an observer installed
// earlier is not restored. Declare it after the observer it points to, so that it is destroyed
// first and storage never holds a dangling pointer.
struct ObserverScope {
  explicit ObserverScope(StorageObserver* o) { Storage::SetObserver(o); }
  ~ObserverScope() { Storage::SetObserver(nullptr); }
};

// The figures differ from a fresh record on purpose: 98765 gold, and stars 3 + 3 + 2, which
// GetTotalStar must report as 8.
const std::string kPlayedGame =
    R"({"saveCount":41,"gold":98765,"itemList":[7],"score":[3,12],"everydayEventIndex":0,"rewardScore":20,)"
    R"("reviewCount":1,"lastAccessTimeReward":0,"carIndex":2,"carList":[true,false,true,false,false,false,false,)"
    R"(false,false,false,false,false,false,false,false,false],"stageGoldList":[7,1],"starList":[3,3,2]})";
const std::string kIdentifier = "B7A1C0FFEE01";

}  // namespace

// ---------------------------------------------------------------- a record that cannot be read

TEST_F(SaveSafety, StoredGameThatCannotBeReadIsKeptAndNeverWrittenOver) {
  // Both files have to exist before the first Instance call, because the manager loads its records
  // there.
  Store("Json/userInfo.json", kPlayedGame);
  Store("Json/uuid", kIdentifier);
  {
    // The settings file is left out of the set, so one run covers two records that fail and one
    // that reads normally.
    FailSteps eio(StorageObserver::Op::Read, {"userInfo.json", "uuid"}, EIO);
    ObserverScope scope(&eio);
    MainManager* m = MainManager::Instance();
    EXPECT_FALSE(m->isFirstTime) << "a file that is there is not a first start";
    EXPECT_TRUE(m->SavesHeldBack());
    // The comparison includes the order: the identifier is expected to be noted before the game
    // record.
    EXPECT_EQ(FileManager::Instance()->HeldBack(), (std::vector<std::string>{"/Json/uuid", "/Json/userInfo.json"}));
    // The run goes on (a fresh record in memory), but nothing reaches the files.
    m->AddGold(5);
    m->WriteUserInfo();
    // Changes a setting so that there is something to save in the one file that is not held back.
    m->SetAudioBgm(false);
    EXPECT_EQ(LogWith("Input/output error").size(), 2u);
    EXPECT_EQ(LogWith("nothing will be saved over it").size(), 2u);
    EXPECT_FALSE(LogWith("not saved to /Json/userInfo.json").empty());
  }
  // Stored reads through a plain ifstream, not through Storage, so it shows the bytes on disk
  // whatever the observer does.
  EXPECT_EQ(Stored("Json/userInfo.json"), kPlayedGame);
  EXPECT_EQ(Stored("Json/uuid"), kIdentifier);
  // The dot at the end of the prefix leaves out userInfo.json itself and catches any copy with a
  // further suffix.
  EXPECT_TRUE(JsonFiles("userInfo.json.").empty()) << "nothing moved aside either";
  EXPECT_TRUE(Has("Json/hardwareInfo.json")) << "the settings file, which did read, is still saved";

  // Once it reads again, the game is all there.
  Restart();
  // The manager is fetched again after Restart, since the earlier pointer belongs to a manager
  // that was forgotten.
  MainManager* m = MainManager::Instance();
  EXPECT_FALSE(m->SavesHeldBack());
  EXPECT_EQ(m->GetUserGold(), 98765);
  EXPECT_EQ(m->GetTotalStar(), 8);
  EXPECT_EQ(m->uuid, kIdentifier);
}

TEST_F(SaveSafety, SaveWithoutReadPermissionSurvivesARunAsAnotherUser) {
  Store("Json/userInfo.json", kPlayedGame);
  // The folder stays writable, so a careless first start could replace the file by renaming.
  std::filesystem::permissions(dir_, std::filesystem::perms::all);
  std::filesystem::permissions(dir_ / "Json", std::filesystem::perms::all);
  // Mode 0600 shuts out every user but the owner, which is what the child process below relies on.
  std::filesystem::permissions(File("Json/userInfo.json"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Restart comes first so that the load happens under the rights of the process that calls this.
  // The result is true when the saves are held back and the run was not taken for a first start.
  const auto run = [&] {
    Restart();
    MainManager* m = MainManager::Instance();
    m->AddGold(5);
    m->WriteUserInfo();
    return m->SavesHeldBack() && !m->isFirstTime;
  };
  // The owner loses access through mode 0. The mode returns to 0600 afterwards because Stored has
  // to read the file at the end.
  if (::geteuid() != 0) {
    ::chmod(File("Json/userInfo.json").c_str(), 0);
    EXPECT_TRUE(run());
    ::chmod(File("Json/userInfo.json").c_str(), 0600);
  } else {
    // Root reads every file: the other user is an unprivileged child process.
    std::fflush(nullptr);
    // The buffers were flushed so the child inherits no pending output. The child must leave
    // through _exit: returning from the test would run TearDown and delete the folder the parent
    // still compares.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The group goes first, because a process that has given up root may no longer change it.
      // Exit code 77 keeps a failed switch apart from the results 0 and 1.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
      ::_exit(run() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run as the other user did not hold its saves back";
  }
  EXPECT_EQ(Stored("Json/userInfo.json"), kPlayedGame);
}

TEST_F(SaveSafety, FolderInPlaceOfTheSaveIsNamedAsSuchAndKept) {
  std::filesystem::create_directories(File("Json/userInfo.json"));
  // A file inside makes any replacement or removal of the folder visible at the end.
  Store("Json/userInfo.json/keep", "x");
  MainManager* m = MainManager::Instance();
  EXPECT_TRUE(m->SavesHeldBack());
  // A folder must not be mistaken for a save file without content.
  EXPECT_TRUE(LogWith("is empty").empty());
  const auto lines = LogWith("Is a directory");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find((dir_ / "Json/userInfo.json").string()), std::string::npos) << lines[0];
  m->WriteUserInfo();
  EXPECT_EQ(Stored("Json/userInfo.json/keep"), "x");
}

// ---------------------------------------------------------------- storage failures say why

TEST_F(SaveSafety, WriteFailuresNameTheFileAndTheSystemsReason) {
  // One failing step: where it fails, on which file name, with which errno, and the system's text
  // for that errno.
  struct Case {
    const char* name;
    StorageObserver::Op op;
    std::string file;
    int err;
    const char* reason;
  };
  // The first three steps work on the temporary file, while the rename is matched by the final
  // name. The reasons are the system's own English messages.
  const Case cases[] = {
      {"disk full", StorageObserver::Op::Write, "userInfo.json.tmp", ENOSPC, "No space left on device"},
      {"flush fails", StorageObserver::Op::Sync, "userInfo.json.tmp", EIO, "Input/output error"},
      {"no permission", StorageObserver::Op::Open, "userInfo.json.tmp", EACCES, "Permission denied"},
      {"replace fails", StorageObserver::Op::Rename, "userInfo.json", EISDIR, "Is a directory"},
  };
  MainManager* m = MainManager::Instance();
  m->WriteUserInfo();
  const std::string before = Stored("Json/userInfo.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // LogWith would also find lines of earlier cases, so each case searches from its own mark.
    const size_t mark = engine::Log::All().size();
    FailSteps fail(c.op, {c.file}, c.err);
    ObserverScope scope(&fail);
    EXPECT_FALSE(Storage::WriteAtomic(FileManager::kUserInfoPath, "{}"));
    bool named = false;
    for (size_t i = mark; i < engine::Log::All().size(); ++i) {
      const std::string& line = engine::Log::All()[i];
      // The reason and the full path must stand in the same line; two separate lines do not count.
      named |= line.find(c.reason) != std::string::npos && line.find((dir_ / "Json" / c.file).string()) != std::string::npos;
    }
    EXPECT_TRUE(named) << "no log line with " << c.reason << " and the file";
    // A failure at any of the four steps leaves the previous save as it was and no temporary file
    // behind.
    EXPECT_EQ(Stored("Json/userInfo.json"), before);
    EXPECT_FALSE(Has("Json/userInfo.json.tmp"));
  }
}

// ---------------------------------------------------------------- numbers and bytes in documents

TEST_F(SaveSafety, NumbersBeyondSinglePrecisionCostOnlyTheirField) {
  // A key from a later version with a big number, deep inside: the record reads, the key is noted.
  std::string doc = kPlayedGame;
  // Inserting at size() - 1 puts the key just before the closing brace. A float ends near 3.4e38,
  // so 1e39 exceeds it, while 1e300 still fits a double.
  doc.insert(doc.size() - 1, R"(,"future":{"scale":1e39,"list":[[1e300,-1e39]]})");
  Store("Json/userInfo.json", doc);
  Store("Json/hardwareInfo.json", R"({"controlType":1,"cameraYRot":1e39,"cameraXRot":-0.5})");
  MainManager* m = MainManager::Instance();
  EXPECT_EQ(m->GetUserGold(), 98765);
  EXPECT_TRUE(JsonFiles("userInfo.json.bad-").empty());
  EXPECT_EQ(LogWith("unknown key \"future\" ignored").size(), 1u);
  const auto& h = m->GetHardWareInfo();
  EXPECT_EQ(h.controlType, 1);
  // The field beyond range takes its default, and its neighbours keep the stored values 1 and
  // -0.5.
  EXPECT_EQ(h.cameraYRot, Consts::HardWareInfo{}.cameraYRot) << "the fresh value for the field beyond range";
  EXPECT_EQ(h.cameraXRot, -0.5f);
  EXPECT_EQ(LogWith("field \"cameraYRot\" held a number out of its range").size(), 1u);
  EXPECT_TRUE(JsonFiles("hardwareInfo.json.bad-").empty());
}

TEST_F(SaveSafety, BytesAfterANulAreReportedNotSilentlyDropped) {
  // The explicit length 11 is needed because a plain C string would end at the NUL: one NUL plus
  // the 10 bytes of the second document.
  Store("Json/userInfo.json", kPlayedGame + std::string("\0{\"gold\":1}", 11));
  MainManager* m = MainManager::Instance();
  EXPECT_EQ(m->GetUserGold(), 98765);
  const auto lines = LogWith("NUL byte");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the 10 bytes after it"), std::string::npos) << lines[0];
}

TEST_F(SaveSafety, SaveCounterStopsAtItsLimit) {
  Consts::UserInfo u;
  // One below the limit, so the first write reaches 2147483647 and the second would overflow a
  // signed 32-bit counter if it still added one. WriteUserInfo counts in the caller's record.
  u.saveCount = std::numeric_limits<std::int32_t>::max() - 1;
  FileManager* files = FileManager::Instance();
  ASSERT_TRUE(files->WriteUserInfo(u));
  EXPECT_EQ(u.saveCount, 2147483647);
  ASSERT_TRUE(files->WriteUserInfo(u));
  EXPECT_EQ(u.saveCount, 2147483647);
  // Starts as true, so the false expected below has to come from the read.
  bool first = true;
  EXPECT_EQ(files->ReadUserInfo(first).saveCount, 2147483647);
  EXPECT_FALSE(first);
}
