// The opponent's ghost: merging track frames, the stored and sent track texts, replaying a track
// tick by tick, the ghost's set-up in a multi match, the clock ending the match on the ghost's
// answer, received windows (good and malformed), and the shipped tracks of the multi maps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "game/bridge/AdaptManager.h"
#include "game/bridge/HostActivity.h"
#include "game/data/FileManager.h"
#include "game/data/MetaInfo.h"
#include "game/data/RecordCar.h"
#include "game/play/GameScene.h"
#include "game/play/GameView.h"
#include "game/play/GhostObject.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISafearea.h"
#include "game/vehicle/PlayerController.h"
#include "tests/game/test_records_fixture.h"

using namespace game;
using Consts::RecordCar;
using engine::Vec3;
namespace fs = std::filesystem;

namespace {

// Puts each number in x and leaves y and z at 0, so a pose list can be written in a test as a
// plain row of numbers.
std::vector<Vec3> Xs(std::vector<float> xs) {
  std::vector<Vec3> out;
  for (float x : xs) out.emplace_back(x, 0, 0);
  return out;
}

// The way back from `Xs`. Only x is read, so a difference in y or z does not show in a comparison
// made through it.
std::vector<float> XsOf(const std::vector<Vec3>& list) {
  std::vector<float> out;
  for (const auto& v : list) out.push_back(v.x);
  return out;
}

// Compares component by component with an absolute tolerance. These are EXPECTs, so a miss is
// reported for each component and the test goes on.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A straight track along +z, one metre per frame, in real units.
RecordCar StraightTrack(int frames, int clearFrame = -1, int overFrame = -1) {
  RecordCar t;
  t.carIndex = 1;
  t.gameClearFrame = clearFrame;
  t.gameOverFrame = overFrame;
  // Frame i lies at z = i with no turn, so a position's z can be read straight off as the frame
  // number in the tests below.
  for (int i = 0; i < frames; ++i) {
    t.listPosition.emplace_back(0, 0, static_cast<float>(i));
    t.listEulerAngles.emplace_back(0, 0, 0);
  }
  t.length = frames;
  return t;
}

// `mark` is the log's size taken before the step under test. Searching from there keeps a matching
// line of an earlier row or test from counting.
bool LogSince(size_t mark, const std::string& part) {
  const auto& all = engine::Log::All();
  for (size_t i = mark; i < all.size(); ++i)
    if (all[i].find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- track frames and texts

TEST(RecordCarTest, MergingOverwritesHeldFramesBlendsGapsAndFillsAnEmptyStart) {
  // `held` is the track before the merge, `frame` the number of the first incoming frame, and
  // `expected` the whole list afterwards.
  struct Row {
    const char* what;
    std::vector<float> held;
    int frame;
    std::vector<float> incoming;
    std::vector<float> expected;
  };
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
    // The same run goes into positions and angles, so both lists must follow one merge rule. In
    // the row with the empty list, frames 0 to 2 become copies of the first value 5, then 5 and 6
    // land on frames 3 and 4, giving five entries.
    t.SetData(Xs(r.incoming), Xs(r.incoming), r.frame);
    EXPECT_EQ(XsOf(t.listPosition), r.expected);
    EXPECT_EQ(XsOf(t.listEulerAngles), r.expected);
  }
  // The blends of frame 8 (value 8) towards frame 12 (value 40): weights 1/4, 2/4, 3/4.
  RecordCar t;
  // From 8 to 40 is 32, spread over four steps of 8: frames 9, 10 and 11 become 16, 24 and 32, and
  // frame 12 is the incoming 40 itself.
  t.listPosition = Xs({0, 1, 2, 3, 4, 5, 6, 7, 8});
  // Only the last held angle matters to the blend. From 350 to 10 is -340 in four steps of -85,
  // hence 265, 180 and 95.
  t.listEulerAngles = Xs({0, 0, 0, 0, 0, 0, 0, 0, 350});
  t.SetData(Xs({40}), Xs({10}), 12);
  EXPECT_EQ(XsOf(t.listPosition), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 40}));
  // Angles blend with no regard to the wrap: 350 to 10 passes through 180.
  EXPECT_EQ(XsOf(t.listEulerAngles), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 350, 265, 180, 95, 10}));
}

TEST(RecordCarTest, RunsOutsideTheLongestTrackAreRefused) {
  // The last case starts inside the limit but ends outside it: three frames from kMaxFrames - 2
  // reach index kMaxFrames, one past the last index a full track has. The test must therefore be
  // made on the run's end and not only on its start.
  for (int frame : {-1, RecordCar::kMaxFrames, RecordCar::kMaxFrames - 2}) {
    SCOPED_TRACE(frame);
    RecordCar t = StraightTrack(3);
    // Comparing the track's text before and after shows that a refused run is refused whole, with
    // no frames kept from its front.
    const std::string before = Consts::ToTrackText(t);
    const size_t mark = engine::Log::All().size();
    t.SetData(Xs({1, 2, 3}), Xs({1, 2, 3}), frame);
    EXPECT_EQ(Consts::ToTrackText(t), before);
    EXPECT_TRUE(LogSince(mark, "RecordCar SetData()"));
  }
}

// Lays a temporary folder over the resources, so a test can ship its own track files. What the
// game records itself goes to the records fixture's store instead, which `Has`, `Store` and
// `Stored` look at.
class GhostFilesTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder.
    overlay_ = fs::temp_directory_path() / ("curbside-ghost-" + std::to_string(::getpid()));
    // A folder left by an earlier run that had the same process id is cleared first, so no old
    // track is found in it.
    fs::remove_all(overlay_);
    fs::create_directories(overlay_ / "Json/recordData");
    engine::Resources::SetOverlay(overlay_);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: Resources is dealt with while the folder still exists, then the
    // folder is removed, and the base fixture goes last.
    engine::Resources::SetOverlay("");
    engine::Resources::Reset();
    fs::remove_all(overlay_);
    RecordsFixture::TearDown();
  }
  void Ship(const std::string& name, const std::string& text) {
    // The stream is a temporary, so it is closed at the end of this statement and the text is on
    // disk before Resources is reset and reads it.
    std::ofstream(overlay_ / "Json/recordData" / name, std::ios::binary) << text;
    engine::Resources::Reset();
  }
  fs::path overlay_;
};

TEST_F(GhostFilesTest, ARecordedTrackIsStoredInTenthsAndReadsBackAsShipped) {
  RecordCar t;
  t.carIndex = 2;
  t.gameClearFrame = 1;
  // Values chosen to show that tenths are cut off and not rounded: 12.37 becomes 123 and not 124,
  // -0.05 becomes 0, and below 90.06 becomes 900 and 359.99 becomes 3599, which stays under a full
  // turn.
  t.listPosition = {Vec3(12.37f, 0, -0.05f), Vec3(1, 2, 3)};
  t.listEulerAngles = {Vec3(0, 90.06f, 0), Vec3(0, 359.99f, 0)};
  // The copy is made before the first write, because `WriteRecordCar` turns the record it is given
  // into tenths. Writing `t` a second time would scale it again.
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
  // `second` has been written by now and holds tenths already, so the numbers in this third file
  // are scaled twice. Only the file slot that gets picked is checked here.
  RecordCar third = second;
  ASSERT_TRUE(FileManager::Instance()->WriteRecordCar(third, 7));
  EXPECT_FALSE(Stored("Json/recordData/7_2.json").empty());
  EXPECT_FALSE(Has("Json/recordData/7_3.json"));

  // Reading looks among the shipped tracks, not in the store just written, so the stored text is
  // shipped under the same name first.
  Ship("7_0.json", text);
  const RecordCar back = FileManager::Instance()->ReadRecordCar(7, 0);
  EXPECT_EQ(back.length, 2);
  EXPECT_EQ(back.carIndex, 2);
  EXPECT_EQ(back.gameClearFrame, 1);
  // Reading brings tenths back to real units: 123 gives 12.3. The 0.07 cut off when storing is
  // gone for good.
  ExpectNear(back.listPosition[0], Vec3(12.3f, 0, 0));
  ExpectNear(back.listEulerAngles[1], Vec3(0, 359.9f, 0));
}

TEST_F(GhostFilesTest, AShippedTrackThatCannotBeUsedGivesAGhostThatStandsStill) {
  // A null `logged` means the row makes no demand on the log. The others name a part of the
  // message that tells this cause from the rest.
  struct Row {
    const char* what;
    std::string text;  // "-" for no file
    const char* logged;
  };
  // One sound pose. The "not JSON" row cuts the last three characters, the closing brackets, off
  // this text, and the end of the test ships it whole.
  const std::string good = R"({"length":1,"carIndex":0,"gameClearFrame":-1,"gameOverFrame":-1,)"
                           R"("listPosition":[{"x":1,"y":2,"z":3}],"listEulerAngles":[{"x":0,"y":0,"z":0}]})";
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
    // Each row starts with no file of this name, so the text of the row before cannot be read in
    // its place.
    fs::remove(overlay_ / "Json/recordData/77_1.json");
    if (r.text != "-") Ship("77_1.json", r.text);
    // `Ship` resets Resources too, but the row without a file does not go through it.
    engine::Resources::Reset();
    const size_t mark = engine::Log::All().size();
    const RecordCar t = FileManager::Instance()->ReadRecordCar(77, 1);
    // Nothing half read comes back: the row with a missing angle list holds a good position, and
    // still the position list is empty.
    EXPECT_TRUE(t.listPosition.empty());
    EXPECT_EQ(t.gameClearFrame, -1);
    EXPECT_EQ(t.carIndex, -1);
    if (r.logged) {
      EXPECT_TRUE(LogSince(mark, r.logged));
    }
  }
  // The same name with sound text does load, so the rows above failed because of their content and
  // not because of the path.
  Ship("77_1.json", good);
  EXPECT_EQ(FileManager::Instance()->ReadRecordCar(77, 1).listPosition.size(), 1u);
}

// ---------------------------------------------------------------- replay

class GhostReplayTest : public RecordsFixture {
 protected:
  // The ghost is put on a bare node without a GameView, so these tests call the replay steps
  // themselves and decide when frames run.
  void SetUp() override {
    RecordsFixture::SetUp();
    engine::Time::timeScale = 1;
    node_ = engine::Node::Create("Ghost");
    ghost_ = node_->AddComponent<GhostObject>();
  }
  // One play-clock tick: the step, then 0.25 s of frames.
  std::int32_t Tick(std::int32_t frame) {
    // The answer is given by the call itself. The movement it starts is spread over the frames
    // that follow.
    const std::int32_t answer = ghost_->SetAnimation(frame, GhostObject::kFrameLength);
    // Fifteen frames of 1/60 s make 0.25 s, the time one step is given. With fewer frames the next
    // step would begin before this one had arrived.
    for (int i = 0; i < 15; ++i) engine::Engine::Frame();
    return answer;
  }
  // Usable only after `SetCar`, which builds the car node the wheel hangs under.
  engine::Node* Wheel() const { return ghost_->_carObject.get()->Find("Wheel_Front_L"); }
  engine::Node* node_ = nullptr;
  GhostObject* ghost_ = nullptr;
};

TEST_F(GhostReplayTest, EachTickReachesItsFrameAndTheLastFrameIsHeld) {
  ASSERT_TRUE(ghost_->SetCar(1));
  ghost_->SetRecordCar(StraightTrack(3));
  // Half way through a tick the ghost is half way there, at constant speed.
  ghost_->SetAnimation(1, GhostObject::kFrameLength);
  // Eight of the tick's fifteen frames: from z = 0 towards 1, the ghost should stand near 8/15,
  // about 0.53.
  for (int i = 0; i < 8; ++i) engine::Engine::Frame();
  EXPECT_NEAR(node_->position().z, 8.0f / 15.0f, 0.02f);
  for (int i = 0; i < 7; ++i) engine::Engine::Frame();
  ExpectNear(node_->position(), Vec3(0, 0, 1));

  EXPECT_EQ(Tick(2), GhostObject::kMoved);
  ExpectNear(node_->position(), Vec3(0, 0, 2));
  // 3 is the first frame past a track of three (0 to 2), and 40 is far beyond it. Both must hold
  // the pose of frame 2.
  for (int frame : {3, 40}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(Tick(frame), GhostObject::kHeld) << "past the end: no data, the last frame is held";
    ExpectNear(node_->position(), Vec3(0, 0, 2));
  }
  // One metre to frame 1 and one to frame 2. The two held ticks add nothing to the distance.
  EXPECT_NEAR(ghost_->_moveDistance, 2.0f, 1e-3f);
}

TEST_F(GhostReplayTest, TheWheelsRollWithTheDistanceAndTheGhostTurnsTheShortWay) {
  ASSERT_TRUE(ghost_->SetCar(0));
  RecordCar t;
  // The ghost's node starts at the origin, so the first pose is one metre forward and the second
  // half a metre back, while the heading goes from 350 to 10 degrees.
  t.listPosition = {Vec3(0, 0, 1), Vec3(0, 0, 0.5f)};
  t.listEulerAngles = {Vec3(0, 350, 0), Vec3(0, 10, 0)};
  ghost_->SetRecordCar(t);
  // The wheel's turn is measured against this pose, so whatever rotation the wheel already has in
  // the car drops out.
  const engine::Quat start = Wheel()->localRotation();
  Tick(0);
  // One metre forward (ignoring the 10 degree turn's effect on "ahead": it starts facing +z).
  const float forward = glm::degrees(glm::angle(glm::inverse(start) * Wheel()->localRotation()));
  EXPECT_NEAR(forward, GhostObject::kWheelTurnPerMetre, 0.5f);
  // The angle checked above carries no direction. The sign of x in the relative rotation tells
  // which way the wheel turned about its axle.
  EXPECT_GT((glm::inverse(start) * Wheel()->localRotation()).x, 0) << "forward rolls the wheel's top ahead";
  const engine::Quat after = Wheel()->localRotation();
  ghost_->SetAnimation(1, GhostObject::kFrameLength);
  // Stops 7/15 of the way. The short way covers 20 degrees and is then near 359.3, while the long
  // way of 340 degrees would be near 191, so the check below tells the two apart.
  for (int i = 0; i < 7; ++i) engine::Engine::Frame();
  // From 350 to 10 degrees through 0, not back through 180.
  const float y = node_->eulerAngles().y;
  EXPECT_TRUE(y > 350 || y < 10) << y;
  for (int i = 0; i < 8; ++i) engine::Engine::Frame();
  EXPECT_LT((glm::inverse(after) * Wheel()->localRotation()).x, 0) << "backing up rolls them back";
}

TEST_F(GhostReplayTest, TheClearAndGameOverFramesAnswerAndMoveNothing) {
  // In `answers`, 1 is a tick that moved the ghost, 2 the opponent's finish and 3 the opponent out
  // of lives. Once an end frame is reached, later frames go on giving the same answer.
  struct Row {
    const char* what;
    int clear, over;
    std::vector<std::int32_t> answers;  // frames 0, 1, 2, 3
  };
  const Row rows[] = {
      {"finished at frame 2", 2, -1, {1, 1, 2, 2}},
      {"out of lives at frame 1", -1, 1, {1, 3, 3, 3}},
      {"both: the finish is tested first", 2, 2, {1, 1, 2, 2}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The one ghost node serves all rows, so it goes back to the start before a new track is set.
    node_->SetPosition(Vec3(0));
    ghost_->SetRecordCar(StraightTrack(4, r.clear, r.over));
    std::vector<std::int32_t> got;
    float lastZ = 0;
    for (int f = 0; f < 4; ++f) {
      got.push_back(Tick(f));
      // `lastZ` follows the ghost only on ticks that moved it. With the finish at frame 2 it stays
      // at 1, the z of frame 1, and ticks 2 and 3 must leave the ghost there.
      if (got.back() == 1) lastZ = node_->position().z;
      EXPECT_NEAR(node_->position().z, lastZ, 1e-3f) << "an ended track moves nothing";
    }
    EXPECT_EQ(got, r.answers);
  }
}

TEST_F(GhostReplayTest, TheCarIsASeeThroughBodyOnTheGhostLayer) {
  ASSERT_TRUE(ghost_->SetCar(1));
  engine::Node* car = ghost_->_carObject.get();
  ASSERT_TRUE(car);
  EXPECT_EQ(car->name(), Consts::MetaInfo::playerCarList[1]);
  const int layer = engine::Layers::NameToLayer("Ghost");
  ASSERT_GE(layer, 0);
  // The loop includes the ghost layer itself, so two ghosts would not collide either.
  for (int other = 0; other < engine::Layers::kCount; ++other) EXPECT_FALSE(engine::Layers::Collides(layer, other)) << other;
  std::vector<engine::Collider*> colliders;
  node_->GetComponentsInChildren(colliders, true);
  EXPECT_TRUE(colliders.empty()) << "nothing on the stage can touch or see the ghost as solid";
  // This same object is compared by pointer below, so a body part with its own copy of the
  // material would fail the test.
  const auto ghostMaterial = engine::Material::Load("Materials/Cars_Ghost");
  ASSERT_TRUE(ghostMaterial);
  EXPECT_TRUE(ghostMaterial->transparent);
  EXPECT_LT(ghostMaterial->color.w, 0.7f) << "see-through";
  std::vector<std::string> children;
  for (const auto& child : car->children()) {
    children.push_back(child->name());
    // The shadow counts in the list of child names but is left out of the checks on layer and
    // material.
    if (child->name() == "Shadow") continue;
    EXPECT_EQ(child->layer(), layer) << child->name();
    auto* r = child->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(r) << child->name();
    EXPECT_EQ(r->GetMaterial(0), ghostMaterial) << child->name();
  }
  EXPECT_EQ(car->layer(), layer);
  EXPECT_EQ(car->GetComponent<engine::MeshRenderer>()->GetMaterial(0), ghostMaterial);
  EXPECT_EQ(children, (std::vector<std::string>{"Wheel_Front_L", "Wheel_Front_R", "Wheel_Rear_L", "Wheel_Rear_R", "Shadow"}))
      << "a replay shows the body and its wheels, not the lamps or shield of a driven car";

  // No car in the track: one of the first four; a number outside the list: the first.
  std::set<std::int32_t> drawn;
  // With fixed seeds the draws are the same on each run. Forty of them must yield exactly 0 to 3,
  // which shows both that no other car is drawn and that each of the four can be.
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    GhostObject::Random().seed(seed);
    ghost_->SetCar(-1);
    drawn.insert(ghost_->_carIndex);
  }
  EXPECT_EQ(drawn, (std::set<std::int32_t>{0, 1, 2, 3}));
  ghost_->SetCar(99);
  EXPECT_EQ(ghost_->_carIndex, 0);
  // No frame has run since the cars were swapped, so the old body must be off the node as soon as
  // `SetCar` returns, not at the end of a frame.
  EXPECT_EQ(node_->childCount(), 1u) << "the old car goes when a new one is built";
}

// ---------------------------------------------------------------- the ghost in a multi match

namespace {
// The first three numbers of `t` are the position in tenths of a metre, as in the track files: 20
// is 2 m and 1000 is 100 m.
std::string Entry(const std::string& name, std::vector<int> t) {
  return engine::DumpJson(engine::Json{{"Name", name}, {"Transform", t}, {"Option", engine::Json::array()}});
}
// A ground plate, the car 2 m right of the origin facing +z, one bay far ahead.
std::string MultiDoc() {
  return R"({"InGamePlane":[)" + Entry("Ground", {0, 0, 0, 0, 0, 0, 10, 10, 10}) + R"(],"InGameObject":[],"InGamePlayer":[)" +
         Entry("PlayerCar", {20, 0, 0, 0, 0, 0, 10, 10, 10}) + R"(],"InGameMissionObject":[)" +
         Entry("ParkingArea 1", {0, 0, 1000, 0, 0, 0, 10, 10, 10}) + "]}";
}
}  // namespace

// Plays whole multi matches on map 3, with a small map document and tracks from the overlay folder
// in place of the shipped ones.
class GhostMatchTest : public GhostFilesTest {
 protected:
  void SetUp() override {
    // The base comes first, because it creates `overlay_` and points Resources at it. The map is
    // written into that folder afterwards.
    GhostFilesTest::SetUp();
    engine::EventSystem::Reset();
    UISafearea::ResetShared();
    engine::Screen::SetSize(1280, 720);
    fs::create_directories(overlay_ / "Json/mapData");
    std::ofstream(overlay_ / "Json/mapData/M03.json") << MultiDoc();
    engine::Resources::Reset();
  }
  void TearDown() override {
    engine::EventSystem::Reset();
    GhostFilesTest::TearDown();
  }
  // Every shipped track of map 3 is `track` (in real units).
  void ShipAll(RecordCar track) {
    const std::string text = FileManager::StoredTrackText(track);
    // All tracks of the map get the same text, so it makes no difference to a test which of them
    // the match picks.
    for (int k = 0; k < FileManager::kShippedTracks; ++k) Ship("3_" + std::to_string(k) + ".json", text);
  }
  // Brings a match to the point where the clock runs. It gives null when the stage is not built
  // within 300 frames, so callers must check the result.
  GameView* Play(const Options& options = Options()) {
    EXPECT_TRUE(StartStage(GM_MULTI, 3, options));
    GameView* view = nullptr;
    for (int i = 0; i < 300; ++i) {
      engine::Engine::Frame();
      // Asked for again on each frame, since the view may not exist yet in the first ones.
      view = UIManager::Instance()->GetView<GameView>();
      if (view && view->_isStageBuilt) break;
    }
    if (!view || !view->_isStageBuilt) return nullptr;
    UIManager::Instance()->Hide("MultiStartPopup", true);
    view->StartAction();
    EXPECT_EQ(view->_gP, GP_PLAYING);
    return view;
  }
  static engine::Node* Car(GameView* v) { return v->_player.get()->node(); }
  // Runs ticks until the play ends (at most `ticks`).
  static void RunTicks(GameView* v, int ticks) {
    // Fifteen frames to a tick. The loop leaves as soon as the phase changes, so the ghost's frame
    // and status can be read as they were when the play ended.
    for (int i = 0; i < ticks * 15 && v->_gP == GP_PLAYING; ++i) engine::Engine::Frame();
  }
  // Takes the first settlement line logged after `mark` and parses what follows the tag. With no
  // such line the result is a null value, which matches neither outcome.
  static engine::Json Settlement(size_t mark) {
    const std::string tag = "GameView GA_GAMECLEAR : ";
    const auto& all = engine::Log::All();
    for (size_t i = mark; i < all.size(); ++i)
      if (auto at = all[i].find(tag); at != std::string::npos)
        if (auto j = engine::ParseJson(all[i].substr(at + tag.size()))) return *j;
    return engine::Json();
  }
};

TEST_F(GhostMatchTest, TheGhostStartsFromThePlayersOwnStartWithTheTracksCar) {
  RecordCar track = StraightTrack(6, 5);
  track.carIndex = 2;
  ShipAll(track);
  GameView* view = Play();
  ASSERT_TRUE(view);
  GhostObject* ghost = view->_ghost.get();
  ASSERT_TRUE(ghost);
  engine::Node* players = engine::Scene::Find("Player");
  EXPECT_EQ(players->GetChild(0), Car(view)) << "the car body stays the first child of \"Player\"";
  EXPECT_EQ(ghost->node()->parent(), players);
  EXPECT_EQ(ghost->_carIndex, 2);
  EXPECT_EQ(ghost->node()->GetChild(0)->name(), Consts::MetaInfo::playerCarList[2]);
  EXPECT_FALSE(ghost->node()->GetChild(0)->Find("Shadow"));
  const RecordCar& t = ghost->GetRecordCar();
  // Still six frames: the player's start replaces frame 0 and is not put in front of it. The
  // track's own (0, 0, 0) becomes about (2, 0, 0), while frame 1 keeps its (0, 0, 1).
  ASSERT_EQ(t.listPosition.size(), 6u);
  ExpectNear(t.listPosition[0], Car(view)->position(), 0.05f);
  ExpectNear(t.listPosition[1], Vec3(0, 0, 1));
  ExpectNear(ghost->node()->position(), Car(view)->position(), 0.05f);

  // A real opponent: an empty track that only holds this start, and the first car.
  engine::Engine::ResetForTests();
  // The shipped tracks with car 2 still lie in the overlay. Car 0 and a single pose show that a
  // real match does not use them.
  Options real;
  real.Set("isRealMulti", true);
  view = Play(real);
  ASSERT_TRUE(view && view->_ghost.get());
  EXPECT_EQ(view->_ghost->_carIndex, 0);
  EXPECT_EQ(view->_ghost->GetRecordCar().listPosition.size(), 1u);
  // Each tick's window goes to the opponent as a cross-data message.
  HostActivity::TakeJournal();
  // The journal was taken just before, so a message found after this tick was sent by the match
  // now running.
  RunTicks(view, 1);
  bool sent = false;
  for (const auto& line : HostActivity::TakeJournal())
    sent = sent || (line.find("recv(28, ") != std::string::npos && line.find("listPosition") != std::string::npos);
  EXPECT_TRUE(sent);
}

TEST_F(GhostMatchTest, TheGhostsEndDecidesTheMatchAtItsTick) {
  struct Row {
    const char* what;
    int clear, over;
    bool win;
    const char* sentKey;  // the end frame this side reports
  };
  const Row rows[] = {
      {"the opponent finished first", 4, -1, false, "gameOverFrame"},
      {"the opponent ran out of lives", -1, 4, true, "gameClearFrame"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The track has eight poses but ends at frame 4, so the match is decided by the end frame and
    // not by the poses running out.
    ShipAll(StraightTrack(8, r.clear, r.over));
    GameView* view = Play();
    ASSERT_TRUE(view);
    const size_t mark = engine::Log::All().size();
    // Twelve ticks are only an upper limit. Frames 0 to 4 are replayed, so the play should be over
    // on the fifth.
    RunTicks(view, 12);
    EXPECT_EQ(view->_gP, GP_GAMEEND);
    EXPECT_EQ(view->_ghostFrame, 4) << "the tick that replays frame 4 ends it";
    EXPECT_EQ(view->_ghostStatus, r.clear != -1 ? GhostObject::kFinished : GhostObject::kFailed);
    EXPECT_EQ(Settlement(mark)["win"], r.win);
    // Four ticks sent (frames 0..3), then the end: the window's last frame is the fifth.
    auto sent = engine::ParseJson(view->lastGhostPayload());
    ASSERT_TRUE(sent);
    // The player's message carries the opposite end at the same frame: when the opponent finishes
    // at 4, this side reports game over at 4, and the other way round.
    EXPECT_EQ((*sent)[r.sentKey], 4);
    EXPECT_EQ((*sent)["listPosition"].size(), 5u);
    // The next row starts its own match, so the engine is cleared of this one's nodes and view.
    engine::Engine::ResetForTests();
  }
}

TEST_F(GhostMatchTest, ASentWindowIsWhatTheOtherSideReplays) {
  // One pose and no end frame: the opponent's ghost merely stands there and cannot end the
  // sender's match during the seven ticks.
  ShipAll(StraightTrack(1));
  GameView* sender = Play();
  ASSERT_TRUE(sender);
  engine::Node* car = Car(sender);
  std::vector<std::string> payloads;
  std::vector<Vec3> poses;
  for (int tick = 0; tick < 7; ++tick) {
    // Steps of 0.37 m do not fall on whole tenths. With the 0.01 tolerance used below, a window
    // cut to tenths as the files are would fail, since 0.37 would come back as 0.3.
    car->SetPosition(Vec3(2, 0, 0.37f * static_cast<float>(tick)));
    for (int i = 0; i < 15; ++i) engine::Engine::Frame();
    payloads.push_back(sender->lastGhostPayload());
    poses.push_back(car->position());
  }
  auto last = engine::ParseJson(payloads.back());
  ASSERT_TRUE(last);
  // In a sent window `length` is the number of its first frame, not a count as in a stored track:
  // frames 2 to 6 are sent, so it is 2.
  EXPECT_EQ((*last)["length"], 2) << "seven ticks, a window of five: two dropped from its front";
  EXPECT_EQ((*last)["listPosition"].size(), 5u);

  // The receiving side merges every window (the fourth one lost) into its ghost's track.
  engine::Engine::ResetForTests();
  ShipAll(StraightTrack(1));
  GameView* receiver = Play();
  ASSERT_TRUE(receiver);
  // The first through the bridge, as the host hands a cross-data message on.
  AdaptManager::Instance()->Receive(RECVTYPE::GAME_CROSSDATA, 0, {payloads[0]}, {});
  // The first window holds frame 0 only and overwrites the start pose the ghost already had, so
  // the size stays 1.
  EXPECT_EQ(receiver->_ghost->GetRecordCar().listPosition.size(), 1u);
  ExpectNear(receiver->_ghost->GetRecordCar().listPosition[0], poses[0], 0.01f);
  // Window i ends at frame i and reaches back up to four frames. Without the window at index 3,
  // the next one still carries frames 0 to 4, so the loss leaves no gap.
  for (size_t i = 1; i < payloads.size(); ++i)
    if (i != 3) receiver->RecvGhostData(payloads[i]);
  const RecordCar& t = receiver->_ghost->GetRecordCar();
  ASSERT_GE(t.listPosition.size(), poses.size());
  // Lines the poses up with the end of the track, so frames held in front of them would not shift
  // the comparison.
  const size_t offset = t.listPosition.size() - poses.size();
  for (size_t i = 0; i < poses.size(); ++i) ExpectNear(t.listPosition[offset + i], poses[i], 0.01f);
}

TEST_F(GhostMatchTest, AMalformedPayloadIsLoggedAndChangesNothing) {
  // Nine poses make frame 8 the last one held, which is what the sound window at the end of this
  // test partly overwrites.
  ShipAll(StraightTrack(9));
  GameView* view = Play();
  ASSERT_TRUE(view && view->_ghost.get());
  // A window of `frames` poses x = 0, 1, 2, ... (angles all 0) after the keys in `head`.
  const auto window = [](const std::string& head, int frames) {
    engine::Json p = engine::Json::array(), a = engine::Json::array();
    for (int i = 0; i < frames; ++i) {
      p.push_back(engine::Json{{"x", i}, {"y", 0}, {"z", 0}});
      a.push_back(engine::Json{{"x", 0}, {"y", 0}, {"z", 0}});
    }
    // `head` goes in as raw text and has to bring its own trailing comma. That allows values of a
    // wrong kind or range while the two lists stay sound.
    std::string text = "{";
    text.append(head);
    text.append("\"listPosition\":").append(engine::DumpJson(p));
    text.append(",\"listEulerAngles\":").append(engine::DumpJson(a)).append("}");
    return text;
  };
  // The rows go from text that does not parse, through wrong shapes and kinds, to sound shapes
  // with numbers out of range. Five poses from kMaxFrames - 2 run past the longest track, and the
  // last row is a good window refused only for the spaces that make it too long.
  const std::string rows[] = {
      "",
      "not a payload",
      "[1,2,3]",
      "{}",
      R"({"length":3})",
      R"({"length":3,"listPosition":{},"listEulerAngles":[]})",
      R"({"length":3,"listPosition":[{"x":1,"y":2}],"listEulerAngles":[{"x":0,"y":0,"z":0}]})",
      R"({"length":3,"listPosition":[{"x":"1","y":2,"z":3}],"listEulerAngles":[{"x":0,"y":0,"z":0}]})",
      R"({"length":3,"listPosition":[[1,2,3]],"listEulerAngles":[[0,0,0]]})",
      R"({"length":3,"listPosition":[{"x":1e30,"y":0,"z":0}],"listEulerAngles":[{"x":0,"y":0,"z":0}]})",
      window(R"("length":-1,)", 2),
      window(R"("length":2.5,)", 2),
      window(R"("length":2147483647,)", 2),
      window("\"length\":" + std::to_string(RecordCar::kMaxFrames - 2) + ",", 5),
      window(R"("length":3,"gameClearFrame":-7,)", 2),
      window(R"("length":3,"gameOverFrame":"soon",)", 2),
      window(R"("length":3,"carIndex":1e12,)", 2),
      window(R"("length":0,)", RecordCar::kMaxFrames + 1),
      R"({"length":3,"listPosition":[{"x":1,"y":0,"z":0}],"listEulerAngles":[]})",
      std::string(600, '[') + std::string(600, ']'),
      window(R"("length":3,)", 2) + std::string(RecordCar::kMaxTextBytes, ' '),
  };
  // Each row is compared with this one text, so a change made by any row would also show in those
  // after it.
  const std::string before = Consts::ToTrackText(view->_ghost->GetRecordCar());
  for (const std::string& payload : rows) {
    // Cut to 120 characters, because some rows are very long and would flood a failure message.
    SCOPED_TRACE(payload.substr(0, 120));
    const size_t mark = engine::Log::All().size();
    view->RecvGhostData(payload);
    EXPECT_EQ(Consts::ToTrackText(view->_ghost->GetRecordCar()), before);
    EXPECT_TRUE(LogSince(mark, "GameView RecvGhostData()"));
  }
  // The same shape with sound values is merged: frames 7 and 8 overwritten, 9 to 11 appended.
  view->RecvGhostData(window(R"("length":7,)", 5));
  const RecordCar& t = view->_ghost->GetRecordCar();
  // Five poses from frame 7 fill frames 7 to 11, so the track grows from 9 to 12.
  ASSERT_EQ(t.listPosition.size(), 12u);
  // The old frame 7 was at z = 7, so a zero here shows that the pose was replaced and not blended.
  ExpectNear(t.listPosition[7], Vec3(0, 0, 0));
  // The window's last x is 4, and payload positions are in tenths, hence 0.4.
  ExpectNear(t.listPosition[11], Vec3(0.4f, 0, 0));
}

// ---------------------------------------------------------------- the shipped tracks

TEST(ShippedGhostTracksTest, EveryMultiMapHasATrackOfEachStyleThatFitsTheClock) {
  // The clock's ticks in a match: 60.9 s, four a second, the last one past zero.
  const int ticks = static_cast<int>(std::floor(Consts::MetaInfo::multiGameTime / GhostObject::kFrameLength)) + 1;
  // Counts the tracks that reach their bay, over all maps and styles, for the check at the end.
  int finished = 0;
  for (int map = 1; map <= Consts::MetaInfo::multiStageCount; ++map)
    for (int k = 0; k < FileManager::kShippedTracks; ++k) {
      const std::string path = "Json/recordData/" + std::to_string(map) + "_" + std::to_string(k);
      SCOPED_TRACE(path);
      auto text = engine::Resources::LoadText(path);
      ASSERT_TRUE(text);
      RecordCar t;
      std::string why;
      ASSERT_TRUE(Consts::ParseTrackText(text->text, t, why)) << why;
      EXPECT_EQ(t.length, static_cast<int>(t.listPosition.size()));
      EXPECT_GE(t.carIndex, 0);
      EXPECT_LT(t.carIndex, static_cast<int>(Consts::MetaInfo::playerCarList.size()));
      EXPECT_EQ(t.gameOverFrame, -1) << "the autopilot never crashes in a recorded match";
      // 60.9 s at 0.25 s a tick is 243.6, so 243 whole ticks and the one past zero make 244. Poses
      // beyond that would not be replayed.
      EXPECT_LE(t.length, ticks);
      if (t.gameClearFrame == -1) {
        // A careful driver on a long map: the clock ran out, so the track spans the whole match.
        EXPECT_EQ(k, 0);
        EXPECT_EQ(t.length, ticks);
      } else {
        // The end frame is one past the last pose: with 100 poses the ghost drives through frames
        // 0 to 99 and frame 100 answers that it has finished.
        EXPECT_EQ(t.gameClearFrame, t.length);
        ++finished;
      }
      // Tenths of metres, a car's pace: no step of the track jumps.
      for (size_t i = 1; i < t.listPosition.size(); ++i)
        ASSERT_LT(glm::length(t.listPosition[i] - t.listPosition[i - 1]), 30.0f) << "frame " << i;
    }
  // A lower bound and not an exact number, as tracks on which the clock ran out are allowed too.
  EXPECT_GE(finished, 140);
}

namespace {
// Derives from the records fixture without the overlay of `GhostFilesTest`, so the script plays on
// the real maps and tracks.
class GhostScriptTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    engine::EventSystem::Reset();
    UISafearea::ResetShared();
    engine::Screen::SetSize(1280, 720);
  }
  void TearDown() override {
    engine::EventSystem::Reset();
    RecordsFixture::TearDown();
  }
};
}  // namespace

// The tester's script (tests/data/play/ghost_multi.txt): on map 7, against each shipped track,
// a player who never touches the controls loses when the ghost parks.
TEST_F(GhostScriptTest, EachStylesGhostBeatsAPlayerWhoStandsStill) {
  std::ifstream in(std::string(CURBSIDE_TEST_DATA) + "/play/ghost_multi.txt");
  ASSERT_TRUE(in);
  std::string text;
  // Screenshot commands are dropped while the text is put together again line by line, since this
  // test looks only at what the script prints.
  for (std::string l; std::getline(in, l);)
    if (l.rfind("screenshot", 0) != 0) text += l + "\n";
  engine::Console::BeginCapture();
  engine::Console::ExecuteScript(text);
  const std::vector<std::string> out = engine::Console::EndCapture();
  std::vector<engine::Json> ghosts, plays, ends;
  const std::string tag = "GameView GA_GAMECLEAR : ";
  for (const auto& line : out) {
    // The log also holds the lines of earlier plays in this process: only this script's count.
    if (auto at = line.find(tag); at != std::string::npos) {
      // The first ghost dump marks where the script's own output begins. Settlement lines printed
      // before it are passed over.
      if (!ghosts.empty())
        if (auto j = engine::ParseJson(line.substr(at + tag.size()))) ends.push_back(*j);
      continue;
    }
    // The script's state dumps are JSON objects on a line of their own, so anything else in the
    // output is skipped without being parsed.
    if (line.empty() || line[0] != '{') continue;
    auto j = engine::ParseJson(line);
    if (!j) continue;
    // The key tells the kind of dump: a ghost has `gameClearFrame`, a play has `phase`.
    if (j->contains("gameClearFrame")) ghosts.push_back(*j);
    if (j->contains("phase")) plays.push_back(*j);
  }
  // Per track: the ghost as loaded, then the ghost and the play at the end.
  ASSERT_EQ(ghosts.size(), 6u);
  // These counts are ASSERTs because the loop below indexes the three lists without checking.
  ASSERT_EQ(plays.size(), 3u);
  ASSERT_EQ(ends.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // The ghost dumps come in pairs: for k = 1, index 2 is the ghost as loaded and index 3 the
    // same ghost at the end.
    const engine::Json& loaded = ghosts[2 * k];
    const engine::Json& end = ghosts[2 * k + 1];
    EXPECT_GT(loaded["gameClearFrame"].get<int>(), 0);
    EXPECT_EQ(end["status"], GhostObject::kFinished);
    EXPECT_GT(end["moveDistance"].get<double>(), 20.0) << "the ghost drove to its bay";
    EXPECT_EQ(plays[k]["phase"], "GP_GAMEEND");
    // The play must stop on the very tick at which the loaded track says the opponent finished.
    EXPECT_EQ(plays[k]["ghostFrame"], loaded["gameClearFrame"]);
    EXPECT_EQ(ends[k]["win"], false);
  }
  // Indexes 0 and 4 are the dumps made on loading track 0 and track 2, the first and the last of
  // the three.
  EXPECT_GT(ghosts[0]["gameClearFrame"].get<int>(), ghosts[4]["gameClearFrame"].get<int>())
      << "the careful ghost takes longer than the quick one";
}
