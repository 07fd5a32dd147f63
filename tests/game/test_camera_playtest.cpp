// Play tests of the cameras and the tutorial: the console scripts of tests/data/play run against
// the game binary as a player's session would, driving it through its input commands only, and
// their read-outs are checked here. Each script gets a fresh data folder; the saved-mode check
// starts the program a second time over the folder the first run left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Json.h"

#ifdef CURBSIDE_BINARY
namespace {

using engine::Json;
const std::string kScripts = std::string(CURBSIDE_TEST_DATA) + "/play/";

// Runs console scripts and sorts their printed JSON into kinds. The data folder belongs to the
// test, not to a single Run: a second script in the same test starts from the files the first one
// left, and the restart check depends on that.
class CameraPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two builds' suites running side by side apart.
    data_ = std::filesystem::temp_directory_path() /
            (std::string("curbside-play-") + info->name() + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(data_);
  }
  void TearDown() override {
    // The error_code overload does not throw, so a folder that cannot be removed does not fail a
    // test whose checks have passed.
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
  }
  // The script's printed lines (stdout only).
  std::vector<std::string> Run(const std::string& script) {
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(CURBSIDE_BINARY) +
                            " --headless --data-dir " + data_.string() + " --exec-file " + kScripts + script +
                            " 2>/dev/null";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    // An empty list is enough as an error report, because the tests assert the number of read-outs
    // before they index them.
    if (!p) return lines;
    std::string line;
    // c is an int because EOF must stay distinct from every byte value. A line is stored when its
    // newline arrives; text after the last newline is not returned.
    for (int c; (c = std::fgetc(p)) != EOF;) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(static_cast<char>(c));
      }
    }
    pclose(p);
    return lines;
  }
  // Every printed JSON value whose text starts with `prefix`, parsed.
  static std::vector<Json> Lines(const std::vector<std::string>& out, const std::string& prefix) {
    std::vector<Json> found;
    // A line with the right start that does not parse is left out, which shows up as a wrong count
    // in the caller.
    for (const auto& l : out)
      if (l.rfind(prefix, 0) == 0)
        if (auto j = engine::ParseJson(l)) found.push_back(*j);
    return found;
  }
  // The four kinds of read-out are told apart by their first characters: a view stack is an array,
  // the others are objects known by their first key. A line such as {"type":1} goes to Cameras, so
  // the console has to keep printing these keys first.
  static std::vector<Json> Views(const std::vector<std::string>& out) { return Lines(out, "["); }
  static std::vector<Json> Plays(const std::vector<std::string>& out) { return Lines(out, "{\"phase\""); }
  static std::vector<Json> Pointers(const std::vector<std::string>& out) { return Lines(out, "{\"shown\""); }
  static std::vector<Json> Cameras(const std::vector<std::string>& out) { return Lines(out, "{\"type\""); }
  static Json Stack(std::initializer_list<const char*> names) {
    Json j = Json::array();
    for (const char* n : names) j.push_back(n);
    return j;
  }

  std::filesystem::path data_;
};

TEST_F(CameraPlayTest, StageOneShowsTheCameraDemonstrationThenPointsTheWay) {
  // Read-outs keep the order in which the script prints them, and the indexes below rely on it.
  // Another read-out in the script shifts the later ones of its kind and changes the asserted
  // count.
  const auto out = Run("tutorial_stage1.txt");
  const auto views = Views(out);
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0], Stack({"TutorialPopup", "GameView"})) << "the preview hands over to the demonstration";
  EXPECT_EQ(views[1], Stack({"TutorialPopup", "GameView"})) << "still running at 5.0 s";
  EXPECT_EQ(views[2], Stack({"GameView"})) << "done after 5.4 s";
  const auto plays = Plays(out);
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0]["phase"], "GP_START");
  EXPECT_EQ(plays[1]["phase"], "GP_PLAYING");
  EXPECT_EQ(plays[1]["tutorial"], true);
  EXPECT_EQ(plays[2]["onParkingArea"], true) << "the script drives onto the bay";
  const auto p = Pointers(out);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0]["shown"], true);
  EXPECT_EQ(p[0]["center"], Json::array({255.0, 73.0, 0.0})) << "on the accelerator";
  EXPECT_EQ(p[1]["shown"], false) << "gone while the accelerator is held";
  EXPECT_EQ(p[2]["shown"], true);
  EXPECT_EQ(p[2]["center"], Json::array({131.0, 85.0, 0.0})) << "on the bay: the brake, 20 up and right";
  EXPECT_EQ(p[3]["shown"], true);
  EXPECT_EQ(p[3]["jump"], Json::array({-20.0, 0.0, 0.0})) << "braking: the park position, right-hand layout";
  EXPECT_EQ(p[3]["mirrored"], false);
}

TEST_F(CameraPlayTest, StageThreeSweepsTheWheelAndStageFiveHasNoTutorial) {
  auto out = Run("tutorial_stage3.txt");
  auto views = Views(out);
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0], Stack({"TutorialPopup", "GameView"}));
  EXPECT_EQ(views[1], Stack({"TutorialPopup", "GameView"})) << "2.0 s in";
  EXPECT_EQ(views[2], Stack({"GameView"})) << "done after 2.2 s";
  ASSERT_EQ(Plays(out).size(), 1u);
  EXPECT_EQ(Plays(out)[0]["tutorial"], true);
  for (const Json& p : Pointers(out)) EXPECT_EQ(p["shown"], false) << "off the bay on stage 3";

  // This second script runs over the folder that the stage 3 script has just used, not over an
  // empty one.
  out = Run("no_tutorial_stage5.txt");
  views = Views(out);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0], Stack({"GameView"})) << "no demonstration";
  ASSERT_EQ(Plays(out).size(), 1u);
  EXPECT_EQ(Plays(out)[0]["tutorial"], false);
  EXPECT_EQ(Plays(out)[0]["phase"], "GP_PLAYING");
  const auto p = Pointers(out);
  ASSERT_EQ(p.size(), 2u);
  for (const Json& j : p) EXPECT_EQ(j["shown"], false);
}

TEST_F(CameraPlayTest, FourModesADragWithinItsLimitsAndTheModeSurvivesARestart) {
  const auto out = Run("camera_modes.txt");
  const auto c = Cameras(out);
  // c[0] is the opening view, c[1] to c[3] follow the three drags, and c[4] to c[8] follow the
  // changes of mode.
  ASSERT_EQ(c.size(), 9u);
  EXPECT_EQ(c[0]["type"], 1);
  EXPECT_NEAR(c[0]["yRotDegrees"].get<float>(), 52, 1e-3);
  EXPECT_NEAR(c[0]["distance"].get<float>(), 25, 1e-3);
  // 500 units of drag make one radian, so 100 units give 0.2 rad, which is 11.459 degrees, taken
  // off the default of -90.
  EXPECT_NEAR(c[1]["xRotDegrees"].get<float>(), -90 - 11.459f, 0.01) << "100 units right: 0.2 rad round";
  EXPECT_NEAR(c[2]["yRotDegrees"].get<float>(), 15, 1e-3) << "dragged far up";
  EXPECT_NEAR(c[3]["yRotDegrees"].get<float>(), 75, 1e-3) << "dragged far down";
  // The modes go round 1, 2, 3, 0, 1. The 3 stands twice because c[6] is read after a drag tried
  // in the driver's eye, whose radius is 0.
  const int types[] = {2, 3, 3, 0, 1};
  const float radii[] = {30, 0, 0, 20, 25};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(c[4 + k]["type"], types[k]) << k;
    EXPECT_NEAR(c[4 + k]["distance"].get<float>(), radii[k], 1e-3) << k;
  }
  EXPECT_EQ(c[5]["immediate"], true) << "the driver's eye jumps";
  EXPECT_LT(c[5]["cameraToTarget"].get<float>(), 0.01) << "and sits on the seat";
  EXPECT_EQ(c[5]["target"], Json::array({0.0, 1.5, -0.5})) << "car 0's seat";
  // Compared without a tolerance: the drag must leave the angles untouched, not merely close.
  EXPECT_EQ(c[6]["yRotDegrees"], c[5]["yRotDegrees"]) << "no drag in the driver's eye";
  EXPECT_EQ(c[6]["xRotDegrees"], c[5]["xRotDegrees"]);
  ASSERT_FALSE(Views(out).empty());
  EXPECT_EQ(Views(out).back(), Stack({"CameraMovePopup", "GameView"})) << "the retried play starts over";

  // A new process over the same folder, so mode and angles have to come from disk. The elevation
  // is the 75 degrees where the last drag stopped, and the azimuth is still that of c[1], because
  // the two later drags were vertical.
  const auto again = Cameras(Run("camera_saved.txt"));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["type"], 2) << "the far view chosen before the restart";
  EXPECT_NEAR(again[0]["yRotDegrees"].get<float>(), 75, 1e-3);
  EXPECT_NEAR(again[0]["xRotDegrees"].get<float>(), c[1]["xRotDegrees"].get<float>(), 1e-3);
}

}  // namespace
#endif
