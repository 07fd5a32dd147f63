// What comes from outside the game has a bound: the data folder given at start, the assets
// overlay's tree, the size of picture files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/Log.h"
#include "engine/render/Picture.h"
#include "engine/Resources.h"
#include "engine/Storage.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Feeds the engine bad input from outside and checks that it is refused with a reason. The data
// folder cases start the real binary through a shell and read its exit code and output; the others
// call Storage, Resources and Picture directly. Files live in a Scratch, a temporary folder that
// is emptied when made and deleted when it goes out of scope; the process id in its name keeps
// parallel runs apart. Overlay tests build their tree first, then set the overlay, and search only
// the log lines added since the test began.
struct Scratch {
  fs::path path;
  explicit Scratch(const std::string& name)
      : path(fs::temp_directory_path() / (name + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() {
    // Errors go into this code instead of being thrown, as an exception leaving a destructor would
    // end the whole test program.
    std::error_code ec;
    fs::permissions(path, fs::perms::all, ec);
    // A folder gets its permissions back before the iterator steps into it, so even a locked one
    // can be emptied. Links are passed over because changing permissions follows them, and one
    // test links to "/".
    for (auto it = fs::recursive_directory_iterator(path, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::all, ec);
    fs::remove_all(path, ec);
  }
  // Makes the folders named in `rel` as needed. Binary mode keeps picture bytes exactly as given.
  void Write(const std::string& rel, const std::string& text) const {
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary) << text;
  }
};

// `mark` is the log's length at an earlier moment; lines before it are ignored, so another test's
// message cannot satisfy the check.
bool Logged(size_t mark, const std::string& part) {
  const auto& all = Log::All();
  for (size_t i = mark; i < all.size(); ++i)
    if (all[i].find(part) != std::string::npos) return true;
  return false;
}

// Root reads every folder, so a permission case runs in a child as an unprivileged user. The
// child's exit code is the check's; 77 when no such user can be taken.
int AsUnprivileged(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check() ? 0 : 1;
  // Text still buffered here would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return 77;
  // The child leaves through _exit, so it neither runs the parent's exit handlers nor carries on
  // with the remaining tests.
  if (pid == 0) {
    // The group goes first: once the user is no longer root, changing it would be refused.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal has no exit code and counts as a failed check.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

// ---------------------------------------------------------------- the data folder

#ifdef CURBSIDE_BINARY
TEST(DataFolderTest, EmptyBaselessOrUnusableFoldersAreRefusedAtStart) {
  Scratch s("curbside-datadir-");
  fs::create_directories(s.path / "home");
  s.Write("plain-file", "x");
  struct Case {
    const char* name;
    std::string env, args, says;
  };
  // Points the default location into the scratch folder, so a wrong fallback would leave its
  // traces there and not in a real home.
  const std::string home = "HOME=" + (s.path / "home").string() + " XDG_DATA_HOME=";
  const Case cases[] = {
      {"empty --data-dir", home, "--data-dir ''", "no data folder: --data-dir was given an empty path"},
      {"no base to default to", "env -u HOME -u XDG_DATA_HOME", "", "no data folder: none given"},
      {"a file", home, "--data-dir " + (s.path / "plain-file").string(), "cannot make the data folder"},
      {"under a file", home, "--data-dir " + (s.path / "plain-file/sub").string(), "cannot make the data folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = s.path / "out.txt";
    // Runs from inside the scratch folder, so a data folder made relative to the working directory
    // would show up there too. Both output streams go to one file, since the message may be on
    // either.
    const std::string cmd = "cd " + s.path.string() + " && " + c.env + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                            CURBSIDE_BINARY + " --headless " + c.args +
                            " --exec 'call ClearStage 1 3; quit' > " + out.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    // std::system returns a wait status, not the exit code, which can be read only after a normal
    // exit.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 2) << text.str();
    EXPECT_NE(text.str().find(c.says), std::string::npos) << text.str();
    // The command prints its answer, 52, on a line of its own; the scratch path may hold "52" too.
    bool ran = false;
    // Reading text.str() above does not move the stream's read position, so this still goes
    // through the output from its first line.
    for (std::string line; std::getline(text, line);) ran = ran || line == "52";
    EXPECT_FALSE(ran) << "no command ran";
  }
  EXPECT_TRUE(fs::is_empty(s.path / "home")) << "the player's real save folder is never the fallback";
  EXPECT_FALSE(fs::exists(s.path / "curbside-data"));
}
#endif

TEST(DataFolderTest, PrepareRootNamesTheReason) {
  Scratch s("curbside-prepare-");
  std::string why;
  // Neither "a" nor "a/b" exists yet, so the call has to make the whole path.
  EXPECT_TRUE(Storage::PrepareRoot(s.path / "a/b", why)) << why;
  EXPECT_TRUE(fs::is_directory(s.path / "a/b"));
  EXPECT_TRUE(fs::is_empty(s.path / "a/b")) << "the probe file is taken away";
  EXPECT_FALSE(Storage::PrepareRoot("relative/dir", why));
  EXPECT_NE(why.find("not an absolute path"), std::string::npos) << why;
  EXPECT_FALSE(Storage::PrepareRoot("", why));
}

// ---------------------------------------------------------------- the assets overlay

class OverlayTest : public ::testing::Test {
 protected:
  // Remembers where this test's log lines begin.
  void SetUp() override { mark_ = Log::All().size(); }
  // The overlay is global and by now points to a folder the test body has already deleted; later
  // tests must not look there.
  void TearDown() override { Resources::SetOverlay(""); }
  size_t mark_ = 0;
};

TEST_F(OverlayTest, LinksInsideAreFollowedAndNothingLeadsOutOrRoundALoop) {
  Scratch outside("curbside-outside-");
  outside.Write("Secret/c.json", R"({"name":"c"})");
  Scratch s("curbside-overlay-links-");
  s.Write("Real/a.json", R"({"name":"a"})");
  s.Write("Zz/Deep/b.json", R"({"name":"b"})");
  fs::create_symlink("Real/a.json", s.path / "linked.json");
  fs::create_directory_symlink("Real", s.path / "LinkedDir");
  // A relative link is resolved from the folder it lies in, so this one leads to the overlay's own
  // root, as does Zz/Up below.
  fs::create_directory_symlink(".", s.path / "Loop");
  fs::create_directory_symlink("..", s.path / "Zz/Up");
  fs::create_directory_symlink(outside.path, s.path / "Out");
  fs::create_symlink(outside.path / "Secret/c.json", s.path / "outfile.json");
  // "/" also contains the overlay, but it must be reported as leading outside, not as a loop.
  fs::create_directory_symlink("/", s.path / "Everything");
  fs::create_symlink("nowhere.json", s.path / "broken.json");
  Resources::SetOverlay(s.path);

  EXPECT_TRUE(Resources::Find("Real/a"));
  EXPECT_TRUE(Resources::Find("linked")) << "a linked file is there under its own name";
  EXPECT_TRUE(Resources::Find("LinkedDir/a")) << "so is a linked folder";
  EXPECT_TRUE(Resources::Find("Zz/Deep/b"));
  EXPECT_FALSE(Resources::Find("Out/Secret/c"));
  EXPECT_FALSE(Resources::Find("outfile"));
  EXPECT_FALSE(Resources::Find("Loop/Loop/Real/a")) << "a loop is not walked round";
  // Refused links must be named in the log by their full path, not just left out.
  EXPECT_TRUE(Logged(mark_, (s.path / "Out").string() + " links outside"));
  EXPECT_TRUE(Logged(mark_, (s.path / "outfile.json").string() + " links outside"));
  EXPECT_TRUE(Logged(mark_, (s.path / "Everything").string() + " links outside"));
  EXPECT_TRUE(Logged(mark_, (s.path / "Loop").string() + " links back to a folder it is in"));
  EXPECT_TRUE(Logged(mark_, (s.path / "broken.json").string() + " is a broken link"));
}

TEST_F(OverlayTest, UnreadableFolderIsSkippedAndTheRestIndexed) {
  Scratch s("curbside-overlay-locked-");
  s.Write("Aa/a.json", R"({"name":"a"})");
  s.Write("Locked/l.json", R"({"name":"l"})");
  s.Write("Zz/z.json", R"({"name":"z"})");
  fs::permissions(s.path / "Locked", fs::perms::none);
  // Under root this runs in a forked child, whose overlay and log are copies. The log is therefore
  // checked inside the function: the parent would not see the new line.
  const int rc = AsUnprivileged([&] {
    Resources::SetOverlay(s.path);
    return Resources::Find("Aa/a") && Resources::Find("Zz/z") && !Resources::Find("Locked/l") &&
           Logged(mark_, "cannot read the folder " + (s.path / "Locked").string());
  });
  fs::permissions(s.path / "Locked", fs::perms::all);
  // 77 means the check never ran, so it is neither a pass nor a failure.
  if (rc == 77) GTEST_SKIP() << "cannot switch to an unprivileged user";
  EXPECT_EQ(rc, 0);
}

// ---------------------------------------------------------------- picture files

TEST_F(OverlayTest, PictureFileAboveTheCapIsRefusedBeforeItIsRead) {
  Scratch s("curbside-overlay-pictures-");
  // Two by two pixels of four bytes each: red and green above, blue and white below.
  const std::uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const std::string png = Picture::EncodePng(2, 2, px);
  ASSERT_FALSE(png.empty());
  // The control: the same bytes at their normal size must load, so the refusal below comes from
  // the size alone.
  s.Write("Textures/Small.png", png);
  // The same picture with zeros after its end, to one byte past the cap: a sparse file, so the
  // test costs no disk.
  s.Write("Textures/Huge.png", png);
  // One byte over is the smallest size that must be refused.
  fs::resize_file(s.path / "Textures/Huge.png", Picture::kMaxFileBytes + 1);
  Resources::SetOverlay(s.path);
  // Makes sure the loads below go to the files and are not answered from pictures cached by an
  // earlier test.
  Picture::ClearCache();

  EXPECT_TRUE(Picture::Load("Textures/Small"));
  EXPECT_FALSE(Picture::Load("Textures/Huge"));
  EXPECT_TRUE(Logged(mark_, "Picture: Textures/Huge refused: the file has " + std::to_string(Picture::kMaxFileBytes + 1) +
                                " bytes"));
  Picture::ClearCache();
}
