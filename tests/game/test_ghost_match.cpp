// The ghost in play: replaying a track tick by tick with its answers, the ghost car's look, its
// set-up in a multi match, the clock ending the match on its answer, the windows sent and received
// (good and malformed), and a console match against each shipped style.
#include "tests/game/test_ghost_fixture.h"

using namespace game;
using Consts::RecordCar;
using engine::Vec3;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- replay

class GhostReplayTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    engine::Time::timeScale = 1;
    node_ = engine::Node::Create("Ghost");
    ghost_ = node_->AddComponent<GhostObject>();
  }
  // One play-clock tick: the step, then 0.25 s of frames.
  std::int32_t Tick(std::int32_t frame) {
    // The answer comes back at once, while the movement it starts takes the following 15 frames.
    // Tests that look at the ghost half way call SetAnimation and Frame themselves.
    const std::int32_t answer = ghost_->SetAnimation(frame, GhostObject::kFrameLength);
    for (int i = 0; i < 15; ++i) engine::Engine::Frame();
    return answer;
  }
  engine::Node* Wheel() const { return ghost_->_carObject.get()->Find("Wheel_Front_L"); }
  engine::Node* node_ = nullptr;
  GhostObject* ghost_ = nullptr;
};

TEST_F(GhostReplayTest, EachTickReachesItsFrameAndTheLastFrameIsHeld) {
  ASSERT_TRUE(ghost_->SetCar(1));
  ghost_->SetRecordCar(StraightTrack(3));
  // Half way through a tick the ghost is half way there, at constant speed.
  ghost_->SetAnimation(1, GhostObject::kFrameLength);
  // 8 of 15 frames give z = 8/15, about 0.533. The tolerance of 0.02 is under a third of one
  // frame's step (1/15, about 0.067), so being one frame early or late fails.
  for (int i = 0; i < 8; ++i) engine::Engine::Frame();
  EXPECT_NEAR(node_->position().z, 8.0f / 15.0f, 0.02f);
  for (int i = 0; i < 7; ++i) engine::Engine::Frame();
  ExpectNear(node_->position(), Vec3(0, 0, 1));

  EXPECT_EQ(Tick(2), GhostObject::kMoved);
  ExpectNear(node_->position(), Vec3(0, 0, 2));
  for (int frame : {3, 40}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(Tick(frame), GhostObject::kHeld) << "past the end: no data, the last frame is held";
    ExpectNear(node_->position(), Vec3(0, 0, 2));
  }
  EXPECT_NEAR(ghost_->_moveDistance, 2.0f, 1e-3f);
}

TEST_F(GhostReplayTest, TheWheelsRollWithTheDistanceAndTheGhostTurnsTheShortWay) {
  ASSERT_TRUE(ghost_->SetCar(0));
  RecordCar t;
  // From the origin to z = 1 is one metre forward, then back to z = 0.5 is half a metre in
  // reverse. The yaws 350 and 10 are 20 degrees apart through 0, but 340 the other way.
  t.listPosition = {Vec3(0, 0, 1), Vec3(0, 0, 0.5f)};
  t.listEulerAngles = {Vec3(0, 350, 0), Vec3(0, 10, 0)};
  ghost_->SetRecordCar(t);
  const engine::Quat start = Wheel()->localRotation();
  Tick(0);
  // One metre forward (ignoring the 10 degree turn's effect on "ahead": it starts facing +z).
  const float forward = glm::degrees(glm::angle(glm::inverse(start) * Wheel()->localRotation()));
  EXPECT_NEAR(forward, GhostObject::kWheelTurnPerMetre, 0.5f);
  // glm::angle gives the amount of turn without its direction, so the sign of x tells forward from
  // back. Multiplying by the inverse of the start leaves only the turn made since, in the wheel's
  // own axes.
  EXPECT_GT((glm::inverse(start) * Wheel()->localRotation()).x, 0) << "forward rolls the wheel's top ahead";
  const engine::Quat after = Wheel()->localRotation();
  ghost_->SetAnimation(1, GhostObject::kFrameLength);
  for (int i = 0; i < 7; ++i) engine::Engine::Frame();
  // From 350 to 10 degrees through 0, not back through 180.
  const float y = node_->eulerAngles().y;
  // After 7 of 15 frames an even turn has covered 20 * 7 / 15, about 9.3 degrees, giving a yaw
  // near 359.3. The long way round would be near 191.
  EXPECT_TRUE(y > 350 || y < 10) << y;
  for (int i = 0; i < 8; ++i) engine::Engine::Frame();
  EXPECT_LT((glm::inverse(after) * Wheel()->localRotation()).x, 0) << "backing up rolls them back";
}

// In `answers`, 1 is a move, 2 the finish and 3 running out of lives. The replay is asked on past
// the end frame, and the answer must stay the same. No car is built here: the node and the track
// are enough.
TEST_F(GhostReplayTest, TheClearAndGameOverFramesAnswerAndMoveNothing) {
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
    node_->SetPosition(Vec3(0));
    ghost_->SetRecordCar(StraightTrack(4, r.clear, r.over));
    std::vector<std::int32_t> got;
    float lastZ = 0;
    for (int f = 0; f < 4; ++f) {
      got.push_back(Tick(f));
      // With the finish at frame 2 the last move is to z = 1, so the ghost must stay there
      // although the track also holds z = 2 and 3.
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
  for (int other = 0; other < engine::Layers::kCount; ++other) EXPECT_FALSE(engine::Layers::Collides(layer, other)) << other;
  std::vector<engine::Collider*> colliders;
  node_->GetComponentsInChildren(colliders, true);
  EXPECT_TRUE(colliders.empty()) << "nothing on the stage can touch or see the ghost as solid";
  const auto ghostMaterial = engine::Material::Load("Materials/Cars_Ghost");
  ASSERT_TRUE(ghostMaterial);
  EXPECT_TRUE(ghostMaterial->transparent);
  EXPECT_LT(ghostMaterial->color.w, 0.7f) << "see-through";
  std::vector<std::string> children;
  for (const auto& child : car->children()) {
    children.push_back(child->name());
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
  // Fixed seeds make the 40 draws repeatable. Comparing the whole set checks both ways: nothing
  // outside 0 to 3 turns up, and each of the four does.
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    GhostObject::Random().seed(seed);
    ghost_->SetCar(-1);
    drawn.insert(ghost_->_carIndex);
  }
  EXPECT_EQ(drawn, (std::set<std::int32_t>{0, 1, 2, 3}));
  ghost_->SetCar(99);
  EXPECT_EQ(ghost_->_carIndex, 0);
  EXPECT_EQ(node_->childCount(), 1u) << "the old car goes when a new one is built";
}

// ---------------------------------------------------------------- the ghost in a multi match

namespace {
// One map object as JSON text. The first three numbers of `t` are the position in tenths of a
// metre: in MultiDoc the car's 20 is 2 m and the bay's 1000 is 100 m.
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

class GhostMatchTest : public GhostFilesTest {
 protected:
  // The base SetUp comes first because it creates the overlay directory the map is written into.
  // Resources are reset once the map is on disk, so the stage loads this text rather than anything
  // read earlier.
  void SetUp() override {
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
    // All the files get the same text, so a test holds whichever track the match picks.
    // StoredTrackText first turns real units into the stored form.
    const std::string text = FileManager::StoredTrackText(track);
    for (int k = 0; k < FileManager::kShippedTracks; ++k) Ship("3_" + std::to_string(k) + ".json", text);
  }
  // Starts a stage and returns its view in play, or null if the stage isn't built within 300
  // frames, so callers assert the result. It hides the start popup and calls StartAction itself.
  // The wait ends on the first view found built, so a test that plays twice calls
  // Engine::ResetForTests in between.
  GameView* Play(const Options& options = Options()) {
    EXPECT_TRUE(StartStage(GM_MULTI, 3, options));
    GameView* view = nullptr;
    for (int i = 0; i < 300; ++i) {
      engine::Engine::Frame();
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
    // The phase is tested before each frame, so the run stops right after the frame that ends the
    // play, and `ticks` may be generous.
    for (int i = 0; i < ticks * 15 && v->_gP == GP_PLAYING; ++i) engine::Engine::Frame();
  }
  // Reads the result that the play logs at its end: the first tagged line from `mark` on whose
  // remainder parses as JSON. With none, an empty value is returned.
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
  ASSERT_EQ(t.listPosition.size(), 6u);
  // Frame 0 has been replaced by the player's start, at about x = 2, while frame 1 is still the
  // shipped point at z = 1.
  ExpectNear(t.listPosition[0], Car(view)->position(), 0.05f);
  ExpectNear(t.listPosition[1], Vec3(0, 0, 1));
  ExpectNear(ghost->node()->position(), Car(view)->position(), 0.05f);

  // A real opponent: an empty track that only holds this start, and the first car.
  engine::Engine::ResetForTests();
  Options real;
  real.Set("isRealMulti", true);
  view = Play(real);
  ASSERT_TRUE(view && view->_ghost.get());
  EXPECT_EQ(view->_ghost->_carIndex, 0);
  EXPECT_EQ(view->_ghost->GetRecordCar().listPosition.size(), 1u);
  // Each tick's window goes to the opponent as a cross-data message.
  HostActivity::TakeJournal();
  // The journal was emptied just before, so a message found below comes from this tick and not
  // from loading the stage.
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
  // The ghost's finish is the player's loss and the other way round, so this side reports the
  // opposite end: a clear frame of 4 in the track makes it send gameOverFrame 4.
  const Row rows[] = {
      {"the opponent finished first", 4, -1, false, "gameOverFrame"},
      {"the opponent ran out of lives", -1, 4, true, "gameClearFrame"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The track has frames 0 to 7, so at frame 4 there is still data and only the end mark can
    // stop the play. Twelve ticks leave room beyond the five needed.
    ShipAll(StraightTrack(8, r.clear, r.over));
    GameView* view = Play();
    ASSERT_TRUE(view);
    const size_t mark = engine::Log::All().size();
    RunTicks(view, 12);
    EXPECT_EQ(view->_gP, GP_GAMEEND);
    EXPECT_EQ(view->_ghostFrame, 4) << "the tick that replays frame 4 ends it";
    EXPECT_EQ(view->_ghostStatus, r.clear != -1 ? GhostObject::kFinished : GhostObject::kFailed);
    EXPECT_EQ(Settlement(mark)["win"], r.win);
    // Four ticks sent (frames 0..3), then the end: the window's last frame is the fifth.
    auto sent = engine::ParseJson(view->lastGhostPayload());
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)[r.sentKey], 4);
    EXPECT_EQ((*sent)["listPosition"].size(), 5u);
    engine::Engine::ResetForTests();
  }
}

TEST_F(GhostMatchTest, ASentWindowIsWhatTheOtherSideReplays) {
  // A single frame without an end mark keeps the ghost from deciding the match, so the sender
  // plays all seven ticks.
  ShipAll(StraightTrack(1));
  GameView* sender = Play();
  ASSERT_TRUE(sender);
  engine::Node* car = Car(sender);
  std::vector<std::string> payloads;
  std::vector<Vec3> poses;
  for (int tick = 0; tick < 7; ++tick) {
    // A new z each tick, in steps of 0.37 m from 0 to 2.22, tells the poses apart, so a shifted or
    // repeated frame can't match.
    car->SetPosition(Vec3(2, 0, 0.37f * static_cast<float>(tick)));
    for (int i = 0; i < 15; ++i) engine::Engine::Frame();
    payloads.push_back(sender->lastGhostPayload());
    poses.push_back(car->position());
  }
  auto last = engine::ParseJson(payloads.back());
  ASSERT_TRUE(last);
  // `length` counts the frames before the window, so it is also the index of the window's first
  // pose: this window holds poses 2 to 6.
  EXPECT_EQ((*last)["length"], 2) << "seven ticks, a window of five: two dropped from its front";
  EXPECT_EQ((*last)["listPosition"].size(), 5u);

  // The receiving side merges every window (the fourth one lost) into its ghost's track.
  engine::Engine::ResetForTests();
  ShipAll(StraightTrack(1));
  GameView* receiver = Play();
  ASSERT_TRUE(receiver);
  // The first through the bridge, as the host hands a cross-data message on.
  AdaptManager::Instance()->Receive(RECVTYPE::GAME_CROSSDATA, 0, {payloads[0]}, {});
  // The first window holds one pose at index 0 and overwrites the ghost's start, so the track
  // doesn't grow.
  EXPECT_EQ(receiver->_ghost->GetRecordCar().listPosition.size(), 1u);
  ExpectNear(receiver->_ghost->GetRecordCar().listPosition[0], poses[0], 0.01f);
  // Windows overlap, so a lost one is made good by the next: the one left out holds poses 0 to 3,
  // and the one after it holds 0 to 4.
  for (size_t i = 1; i < payloads.size(); ++i)
    if (i != 3) receiver->RecvGhostData(payloads[i]);
  const RecordCar& t = receiver->_ghost->GetRecordCar();
  ASSERT_GE(t.listPosition.size(), poses.size());
  const size_t offset = t.listPosition.size() - poses.size();
  for (size_t i = 0; i < poses.size(); ++i) ExpectNear(t.listPosition[offset + i], poses[i], 0.01f);
}

TEST_F(GhostMatchTest, AMalformedPayloadIsLoggedAndChangesNothing) {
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
    std::string text = "{";
    text.append(head);
    text.append("\"listPosition\":").append(engine::DumpJson(p));
    text.append(",\"listEulerAngles\":").append(engine::DumpJson(a)).append("}");
    return text;
  };
  // The rows cover text that isn't JSON or isn't an object, missing or mistyped fields, numbers
  // out of range, lists of unequal length, deep nesting and too much text. The start index counts
  // together with the frames: kMaxFrames - 2 plus 5 poses would end 3 past the limit, and
  // 2147483647 plus 2 would overflow a 32-bit int. The last row is a sound window made too long by
  // spaces alone.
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
  // Comparing the whole track as text also catches a partly applied window, such as one pose
  // written before a later one is refused.
  const std::string before = Consts::ToTrackText(view->_ghost->GetRecordCar());
  for (const std::string& payload : rows) {
    SCOPED_TRACE(payload.substr(0, 120));
    const size_t mark = engine::Log::All().size();
    view->RecvGhostData(payload);
    EXPECT_EQ(Consts::ToTrackText(view->_ghost->GetRecordCar()), before);
    EXPECT_TRUE(LogSince(mark, "GameView RecvGhostData()"));
  }
  // The same shape with sound values is merged: frames 7 and 8 overwritten, 9 to 11 appended.
  view->RecvGhostData(window(R"("length":7,)", 5));
  const RecordCar& t = view->_ghost->GetRecordCar();
  // The track had frames 0 to 8, and five poses from index 7 end at 11, which makes 12. The window
  // carries tenths of a metre, so its x = 4 becomes 0.4.
  ASSERT_EQ(t.listPosition.size(), 12u);
  ExpectNear(t.listPosition[7], Vec3(0, 0, 0));
  ExpectNear(t.listPosition[11], Vec3(0.4f, 0, 0));
}

namespace {
// Builds on RecordsFixture directly, without the overlay, so the script meets the shipped tracks
// rather than files written by a test.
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
      // The first ghost line marks the start of this script's own results; settlement lines before
      // it belong to earlier plays.
      if (!ghosts.empty())
        if (auto j = engine::ParseJson(line.substr(at + tag.size()))) ends.push_back(*j);
      continue;
    }
    if (line.empty() || line[0] != '{') continue;
    auto j = engine::ParseJson(line);
    if (!j) continue;
    // A key tells the kind of each JSON line: gameClearFrame for the ghost, phase for the play.
    // Lines stay in output order, which the indexing below depends on.
    if (j->contains("gameClearFrame")) ghosts.push_back(*j);
    if (j->contains("phase")) plays.push_back(*j);
  }
  // Per track: the ghost as loaded, then the ghost and the play at the end.
  ASSERT_EQ(ghosts.size(), 6u);
  ASSERT_EQ(plays.size(), 3u);
  ASSERT_EQ(ends.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Each track adds two ghost lines, so track k has 2k as loaded and 2k + 1 at the end: track 2
    // uses 4 and 5.
    const engine::Json& loaded = ghosts[2 * k];
    const engine::Json& end = ghosts[2 * k + 1];
    EXPECT_GT(loaded["gameClearFrame"].get<int>(), 0);
    EXPECT_EQ(end["status"], GhostObject::kFinished);
    EXPECT_GT(end["moveDistance"].get<double>(), 20.0) << "the ghost drove to its bay";
    EXPECT_EQ(plays[k]["phase"], "GP_GAMEEND");
    // The play must stop on the very tick in which the ghost parks, not merely some time after it.
    EXPECT_EQ(plays[k]["ghostFrame"], loaded["gameClearFrame"]);
    EXPECT_EQ(ends[k]["win"], false);
  }
  EXPECT_GT(ghosts[0]["gameClearFrame"].get<int>(), ghosts[4]["gameClearFrame"].get<int>())
      << "the careful ghost takes longer than the quick one";
}
