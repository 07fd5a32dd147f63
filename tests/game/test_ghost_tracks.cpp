// Ghost tracks: merging frames, the stored track text written by a recording play and read back as
// shipped, shipped tracks that cannot be used, and the 150 shipped tracks of the multi maps.
#include "tests/game/test_ghost_fixture.h"

using namespace game;
using Consts::RecordCar;
using engine::Vec3;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- track frames and texts

TEST(RecordCarTest, MergingOverwritesHeldFramesBlendsGapsAndFillsAnEmptyStart) {
  // The same numbers go into the positions and the angles of a row, so both lists have to follow
  // one merging rule.
  struct Row {
    const char* what;
    std::vector<float> held;
    int frame;
    std::vector<float> incoming;
    std::vector<float> expected;
  };
  // In the first row the run starts at frame 7 of nine held frames: 70 and 80 replace frames 7 and
  // 8, and 90 to 110 become frames 9 to 11. In the third row nothing is held, so frames 0 to 2 get
  // copies of 5 before 5 and 6 land on frames 3 and 4.
  const Row rows[] = {
      {"frames arriving again overwrite, the rest is appended", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 7, {70, 80, 90, 100, 110},
       {0, 1, 2, 3, 4, 5, 6, 70, 80, 90, 100, 110}},
      {"a gap is blended from the last held frame in even steps", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 12, {12, 13},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"an empty list starts with copies of the first value", {}, 3, {5, 6}, {5, 5, 5, 5, 6}},
      {"a run that starts right after the last frame", {0, 1}, 2, {2}, {0, 1, 2}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RecordCar t;
    t.listPosition = Xs(r.held);
    t.listEulerAngles = Xs(r.held);
    t.SetData(Xs(r.incoming), Xs(r.incoming), r.frame);
    EXPECT_EQ(XsOf(t.listPosition), r.expected);
    EXPECT_EQ(XsOf(t.listEulerAngles), r.expected);
  }
  // The blends of frame 8 (value 8) towards frame 12 (value 40): weights 1/4, 2/4, 3/4.
  RecordCar t;
  t.listPosition = Xs({0, 1, 2, 3, 4, 5, 6, 7, 8});
  // From 350 to 10 over four frames is -340 / 4 = -85 a frame.
  t.listEulerAngles = Xs({0, 0, 0, 0, 0, 0, 0, 0, 350});
  t.SetData(Xs({40}), Xs({10}), 12);
  EXPECT_EQ(XsOf(t.listPosition), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 40}));
  // Angles blend with no regard to the wrap: 350 to 10 passes through 180.
  EXPECT_EQ(XsOf(t.listEulerAngles), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 350, 265, 180, 95, 10}));
}

TEST(RecordCarTest, RunsOutsideTheLongestTrackAreRefused) {
  // The last case begins inside the track but carries three values, so its final one would land on
  // frame kMaxFrames. The end of a run has to be checked as well as its start.
  for (int frame : {-1, RecordCar::kMaxFrames, RecordCar::kMaxFrames - 2}) {
    SCOPED_TRACE(frame);
    RecordCar t = StraightTrack(3);
    // Comparing the whole text before and after also shows a run that was merged in part before it
    // was refused.
    const std::string before = Consts::ToTrackText(t);
    const size_t mark = engine::Log::All().size();
    t.SetData(Xs({1, 2, 3}), Xs({1, 2, 3}), frame);
    EXPECT_EQ(Consts::ToTrackText(t), before);
    EXPECT_TRUE(LogSince(mark, "RecordCar SetData()"));
  }
}


TEST_F(GhostFilesTest, ARecordedTrackIsStoredInTenthsAndReadsBackAsShipped) {
  RecordCar t;
  t.carIndex = 2;
  t.gameClearFrame = 1;
  // Storing multiplies by ten and cuts towards zero: 12.37 becomes 123, -0.05 becomes 0 and 359.99
  // becomes 3599. The length is not set here, yet the text holds 2.
  t.listPosition = {Vec3(12.37f, 0, -0.05f), Vec3(1, 2, 3)};
  t.listEulerAngles = {Vec3(0, 90.06f, 0), Vec3(0, 359.99f, 0)};
  // This copy has to be made before the first write, because writing turns the values of t into
  // tenths.
  RecordCar second = t;
  ASSERT_TRUE(FileManager::Instance()->WriteRecordCar(t, 7));
  ASSERT_TRUE(FileManager::Instance()->WriteRecordCar(second, 7));
  EXPECT_TRUE(Has("Json/recordData/7_0.json"));
  EXPECT_TRUE(Has("Json/recordData/7_1.json")) << "the same map recorded twice gives two files";
  const std::string text = Stored("Json/recordData/7_0.json");
  EXPECT_EQ(text,
            R"({"length":2,"carIndex":2,"gameClearFrame":1,"gameOverFrame":-1,)"
            R"("listPosition":[{"x":123,"y":0,"z":0},{"x":10,"y":20,"z":30}],)"
            R"("listEulerAngles":[{"x":0,"y":900,"z":0},{"x":0,"y":3599,"z":0}]})");
  EXPECT_EQ(t.listPosition[0], Vec3(123, 0, 0)) << "the record handed in is changed to its stored form";

  // An empty file is free again.
  Store("Json/recordData/7_2.json", "");
  // By now second is in its stored form too. That does not matter here, as the checks below look
  // at which file gets filled and not at its numbers.
  RecordCar third = second;
  ASSERT_TRUE(FileManager::Instance()->WriteRecordCar(third, 7));
  EXPECT_FALSE(Stored("Json/recordData/7_2.json").empty());
  EXPECT_FALSE(Has("Json/recordData/7_3.json"));

  // Reading divides by ten again, so 12.37 comes back as 12.3: the second decimal is lost for
  // good.
  Ship("7_0.json", text);
  const RecordCar back = FileManager::Instance()->ReadRecordCar(7, 0);
  EXPECT_EQ(back.length, 2);
  EXPECT_EQ(back.carIndex, 2);
  EXPECT_EQ(back.gameClearFrame, 1);
  ExpectNear(back.listPosition[0], Vec3(12.3f, 0, 0));
  ExpectNear(back.listEulerAngles[1], Vec3(0, 359.9f, 0));
}

TEST_F(GhostFilesTest, AShippedTrackThatCannotBeUsedGivesAGhostThatStandsStill) {
  // A null logged means that the row asks for no particular log line; it does not check that the
  // log stays silent.
  struct Row {
    const char* what;
    std::string text;  // "-" for no file
    const char* logged;
  };
  const std::string good = R"({"length":1,"carIndex":0,"gameClearFrame":-1,"gameOverFrame":-1,)"
                           R"("listPosition":[{"x":1,"y":2,"z":3}],"listEulerAngles":[{"x":0,"y":0,"z":0}]})";
  // Cutting three characters off the good text removes its closing brackets. The oversized text is
  // nothing but spaces, so its row is told apart by the size message and not by a parse error.
  const Row rows[] = {
      {"missing", "-", "no track"},
      {"empty", "", nullptr},
      {"too big", std::string(RecordCar::kMaxTextBytes + 10, ' '), "larger than"},
      {"not JSON", good.substr(0, good.size() - 3), "is not JSON"},
      {"a list missing", R"({"length":1,"listPosition":[{"x":1,"y":2,"z":3}]})", "no \"listEulerAngles\" list"},
      {"lists of two lengths", R"({"length":1,"listPosition":[{"x":1,"y":2,"z":3}],"listEulerAngles":[]})", "angles"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // All rows share one track name, so the file of the row before is removed and Resources is
    // reset before each read.
    fs::remove(overlay_ / "Json/recordData/77_1.json");
    if (r.text != "-") Ship("77_1.json", r.text);
    engine::Resources::Reset();
    const size_t mark = engine::Log::All().size();
    const RecordCar t = FileManager::Instance()->ReadRecordCar(77, 1);
    EXPECT_TRUE(t.listPosition.empty());
    EXPECT_EQ(t.gameClearFrame, -1);
    EXPECT_EQ(t.carIndex, -1);
    if (r.logged) {
      EXPECT_TRUE(LogSince(mark, r.logged));
    }
  }
  // The same name with good text gives a frame, which shows that the rows above failed because of
  // their text and not because of the name.
  Ship("77_1.json", good);
  EXPECT_EQ(FileManager::Instance()->ReadRecordCar(77, 1).listPosition.size(), 1u);
}

// ---------------------------------------------------------------- the shipped tracks

TEST(ShippedGhostTracksTest, EveryMultiMapHasATrackOfEachStyleThatFitsTheClock) {
  // The clock's ticks in a match: 60.9 s, four a second, the last one past zero.
  const int ticks = static_cast<int>(std::floor(Consts::MetaInfo::multiGameTime / GhostObject::kFrameLength)) + 1;
  int finished = 0;
  for (int map = 1; map <= Consts::MetaInfo::multiStageCount; ++map)
    for (int k = 0; k < FileManager::kShippedTracks; ++k) {
      // Resources are asked for without the extension, while the stored and shipped files carry
      // .json.
      const std::string path = "Json/recordData/" + std::to_string(map) + "_" + std::to_string(k);
      SCOPED_TRACE(path);
      auto text = engine::Resources::LoadText(path);
      // A track that cannot be loaded or parsed ends the whole test, since the checks below need
      // its lists. The softer checks let the remaining tracks report too.
      ASSERT_TRUE(text);
      RecordCar t;
      std::string why;
      ASSERT_TRUE(Consts::ParseTrackText(text->text, t, why)) << why;
      EXPECT_EQ(t.length, static_cast<int>(t.listPosition.size()));
      EXPECT_GE(t.carIndex, 0);
      EXPECT_LT(t.carIndex, static_cast<int>(Consts::MetaInfo::playerCarList.size()));
      EXPECT_EQ(t.gameOverFrame, -1) << "the autopilot never crashes in a recorded match";
      // 60.9 s in quarter seconds is 243.6 ticks, so the longest track has 243 + 1 = 244 frames.
      EXPECT_LE(t.length, ticks);
      if (t.gameClearFrame == -1) {
        // A careful driver on a long map: the clock ran out, so the track spans the whole match.
        EXPECT_EQ(k, 0);
        EXPECT_EQ(t.length, ticks);
      } else {
        // The clear frame equals the length, so a finished track holds nothing after the moment of
        // parking.
        EXPECT_EQ(t.gameClearFrame, t.length);
        ++finished;
      }
      // Tenths of metres, a car's pace: no step of the track jumps.
      for (size_t i = 1; i < t.listPosition.size(); ++i)
        ASSERT_LT(glm::length(t.listPosition[i] - t.listPosition[i - 1]), 30.0f) << "frame " << i;
    }
  // Of the 150 tracks at most ten may run out of time.
  EXPECT_GE(finished, 140);
}
