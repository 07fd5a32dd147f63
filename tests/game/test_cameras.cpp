// The camera drag area and its follower, the stage preview, the tutorial demonstration and
// pointer, the multi countdown and the mirror flip, on a small world: a car with its camera
// target, the main camera with its follower, and the lever and drag area from their templates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Json.h"
#include "engine/Layers.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/data/MetaInfo.h"
#include "game/ui/MultiStartPopup.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/CameraControlButton.h"
#include "game/vehicle/CameraMovePopup.h"
#include "game/vehicle/CameraTraking.h"
#include "game/vehicle/GearButton.h"
#include "game/vehicle/MirrorFlipCamera.h"
#include "game/vehicle/PlayReport.h"
#include "game/vehicle/TutorialPointerImage.h"
#include "game/vehicle/TutorialPopup.h"
#include "tests/game/test_records_fixture.h"

using namespace engine;
using game::CameraControlButton;

namespace {

// Radians in one degree. The camera area keeps its angles in radians, while nodes take Euler
// angles in degrees.
constexpr float kDeg = 0.017453292f;

// Stands in for the in-game view: counts the redraws the camera area asks for.
class CountingReport : public Component, public game::PlayReport {
  CURBSIDE_COMPONENT(CountingReport)
 public:
  int refreshes = 0;
  // Only Refresh is recorded. The other reports are swallowed, so the count holds nothing but
  // requested redraws.
  void AddCrashCount(const Vec3&) override {}
  void RefreshMission(bool, bool) override {}
  void GetItem(game::ItemObject::ItemType, std::int32_t) override {}
  std::int32_t GetCrashCount() const override { return 0; }
  void Refresh() override { ++refreshes; }
  Node* ReportNode() const override { return node(); }
};

// Builds the small world before each test. BuildWorld is separate from SetUp so that a test can
// call it again after Restart over the same stored records. The members are plain pointers to
// nodes and components that the scene holds: once a test destroys a node or restarts, the old ones
// must not be used until they are set again.
class CameraWorld : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    BuildWorld();
  }
  void BuildWorld() {
    Screen::SetSize(1280, 720);
    EventSystem::Reset();
    Node* root = Node::Create("GameRoot");
    Node* player = Node::Create("Player", root);
    car = Node::Create("PlayerCar", player);
    // The car stands away from the origin and is turned by 30 degrees. At the origin and unturned,
    // local and world positions would be equal, and code that mixed them up would still pass.
    car->SetLocalPosition(Vec3(4, 0, -6));
    car->SetLocalEulerAngles(Vec3(0, 30, 0));
    target = Node::Create("MainCameraTarget", car);
    missions = Node::Create("MissionObject", root);
    camNode = Node::Create("MainCamera");
    camNode->AddComponent<Camera>();
    follower = camNode->AddComponent<game::CameraTraking>();
    ui = game::UIManager::Instance()->uiRootTransform();
    view = Node::Create("GameView", ui);
    report = view->AddComponent<CountingReport>();
    gear = Instantiate("UI/Controls/btnGear", view)->GetComponent<game::GearButton>();
    // Instantiating the area already loads the saved mode and angles. Whatever a test wants it to
    // find in the settings must therefore be there before this call.
    area = Instantiate("UI/Controls/btnCameraControl", view)->GetComponent<CameraControlButton>();
    // A failed assertion in SetUp keeps the test body from running. When a test calls BuildWorld
    // itself, the assertion leaves this function only.
    ASSERT_TRUE(gear && area);
  }
  // The target is a child of the car, so the length of its local position is its distance from the
  // car.
  float Radius() const { return glm::length(target->localPosition()); }
  // Calls the handlers directly, without hit testing by the event system. With `release` the area
  // gets a pointer-up and no drag, so that call stands for lifting the finger, not for a last
  // movement.
  void Drag(Vec2 delta, bool release = false) {
    PointerEventData e;
    e.delta = delta;
    if (release) area->OnPointerUp(e);
    else area->OnDrag(e);
  }
  Node* AddMission(Vec3 at) {
    // Numbered by the children already there, so the names stay distinct: Mission0, then Mission1.
    Node* m = Node::Create("Mission" + std::to_string(missions->childCount()), missions);
    m->SetLocalPosition(at);
    return m;
  }

  Node* car = nullptr;
  Node* target = nullptr;
  Node* missions = nullptr;
  Node* camNode = nullptr;
  Node* ui = nullptr;
  Node* view = nullptr;
  game::CameraTraking* follower = nullptr;
  CountingReport* report = nullptr;
  game::GearButton* gear = nullptr;
  CameraControlButton* area = nullptr;
};

TEST_F(CameraWorld, WithoutSavedSettingsTheViewSits25BehindTheCarAt52Degrees) {
  area->SetCamera();
  EXPECT_EQ(area->GetCameraType(), 1);
  EXPECT_NEAR(Radius(), 25, 1e-4);
  const Vec3 p = target->localPosition();
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_LT(p.z, 0) << "behind the car";
  // The elevation is recovered from the height over the radius: 25 x sin 52 degrees is about 19.7
  // up, which leaves about 15.4 behind the car.
  EXPECT_NEAR(std::asin(p.y / 25), 52 * kDeg, 1e-4);
  // The target looks at the car from wherever it is.
  const Vec3 toCar = glm::normalize(car->position() - target->position());
  EXPECT_NEAR(glm::dot(target->forward(), toCar), 1, 1e-4);
  EXPECT_FALSE(follower->_isImmidiatly);
  // The follower is in its smooth mode here, so SetCamera itself must have put the camera on the
  // target; gliding there would take many steps.
  EXPECT_NEAR(glm::distance(camNode->position(), target->position()), 0, 1e-4) << "the play opens on the chase view";
}

// Every chase mode's radius out of reverse and in reverse, reached with the lever itself.
TEST_F(CameraWorld, TheLeverMovesTheChaseCameraOutInReverseAndBack) {
  struct Case {
    int presses;  // camera button presses from mode 1
    int mode;
    float radius, reverseRadius;
  };
  // Presses are counted from mode 1, and `pressed` carries over from row to row, so the rows must
  // stay in rising order. Mode 3, reached after two presses, is left out because the driver's eye
  // has no radius. Reverse adds 5 to each radius.
  const Case cases[] = {{0, 1, 25, 30}, {1, 2, 30, 35}, {3, 0, 20, 25}};
  area->SetCamera();
  int pressed = 0;
  for (const Case& c : cases) {
    while (pressed < c.presses) {
      area->ChangeCameraStatus();
      ++pressed;
    }
    ASSERT_EQ(area->GetCameraType(), c.mode);
    // Lever position 2 is reverse. Positions 0 and 3 both have to give the normal radius, once
    // before reverse and once after it.
    gear->SetCursor(0);
    EXPECT_NEAR(Radius(), c.radius, 1e-3) << "mode " << c.mode;
    gear->SetCursor(2);
    EXPECT_NEAR(Radius(), c.reverseRadius, 1e-3) << "mode " << c.mode << " in reverse, at once";
    gear->SetCursor(3);
    EXPECT_NEAR(Radius(), c.radius, 1e-3) << "mode " << c.mode << " out of reverse";
  }
}

TEST_F(CameraWorld, DragsClampTheElevationAndWrapTheAzimuth) {
  struct Case {
    Vec2 delta;
    float yRot, xRot;  // expected after the drag, from the defaults
  };
  const float y0 = CameraControlButton::kDefaultYRot, x0 = CameraControlButton::kDefaultXRot;
  // 500 px make one radian. In the fifth row the view turns by 2 pi + 1, from -1.571 to 5.712,
  // which is still below one full turn. In the last row it goes five turns back to -32.987, and
  // the remainder is -1.571 again: fmod keeps the sign, so the azimuth lies between -2 pi and 2 pi
  // and not between 0 and 2 pi.
  const Case cases[] = {
      {{0, 100}, y0 - 0.1f, x0},                          // up by 100 px lowers the view 0.1 rad
      {{250, 0}, y0, x0 - 0.5f},                          // right by 250 px turns it 0.5 rad back
      {{0, 5000}, CameraControlButton::kMinYRot, x0},    // far up stops at 15 degrees
      {{0, -5000}, CameraControlButton::kMaxYRot, x0},   // far down at 75
      {{-500 * 6.2831855f - 500 * 1.0f, 0}, y0, std::fmod(x0 + 6.2831855f + 1.0f, 6.2831855f)},  // wraps
      {{5 * 500 * 6.2831855f, 0}, y0, std::fmod(x0 - 5 * 6.2831855f, 6.2831855f)},  // keeps the sign
  };
  area->SetCamera();
  for (const Case& c : cases) {
    // Drags add up, so both angles go back to the defaults before each row.
    area->yRot = y0;
    area->xRot = x0;
    Drag(c.delta);
    EXPECT_NEAR(area->yRot, c.yRot, 1e-4) << c.delta.x << "," << c.delta.y;
    EXPECT_NEAR(area->xRot, c.xRot, 1e-3) << c.delta.x << "," << c.delta.y;
    EXPECT_GT(area->xRot, -6.2831855f);
    EXPECT_LT(area->xRot, 6.2831855f);
    // Checks the node as well as the field: the target must really have moved to the clamped
    // elevation.
    EXPECT_NEAR(std::asin(target->localPosition().y / Radius()), area->yRot, 1e-3);
  }
  EXPECT_TRUE(follower->_isImmidiatly) << "the camera sticks to the target while the finger moves";
  Drag(Vec2(0, 0), true);
  EXPECT_FALSE(follower->_isImmidiatly) << "smooth following resumes on release";
}

TEST_F(CameraWorld, DragsDoNothingInTheDriversEyeOrWhilePaused) {
  area->SetCamera();
  const float y = area->yRot, x = area->xRot;
  // A time scale of 0 is the pause. Both the drag and the release have to respect it, so both are
  // sent, and the angles are compared without a tolerance.
  Time::timeScale = 0;
  Drag(Vec2(100, 100));
  Drag(Vec2(100, 100), true);
  EXPECT_EQ(area->yRot, y);
  EXPECT_EQ(area->xRot, x);
  Time::timeScale = 1;
  for (int i = 0; i < 2; ++i) area->ChangeCameraStatus();  // 1 -> 2 -> 3
  ASSERT_EQ(area->GetCameraType(), 3);
  // Taken after the switch to mode 3, so the comparison below shows that the drag did not move the
  // target off the seat.
  const Vec3 seat = target->localPosition();
  Drag(Vec2(100, 100));
  Drag(Vec2(100, 100), true);
  EXPECT_EQ(area->yRot, y);
  EXPECT_EQ(target->localPosition(), seat);
  EXPECT_TRUE(follower->_isImmidiatly) << "a release must not bring back smoothing in the driver's eye";
}

TEST_F(CameraWorld, FourPressesComeBackAndTheDriversEyeJumpsToTheSeat) {
  area->SetCamera();
  // Far from the target, so that one step of gliding and one jump end in clearly different places.
  camNode->SetPosition(Vec3(100, 100, 100));
  std::vector<int> modes;
  for (int i = 0; i < 4; ++i) {
    area->ChangeCameraStatus();
    modes.push_back(area->GetCameraType());
    if (modes.back() == 3) {
      // Row 0 belongs to car 0. Entries 6 and 7 are the seat's position and Euler angles in the
      // car's own space, hence the comparison with local values.
      const auto& row = ::Consts::MetaInfo::playerCarCameraList[0];
      EXPECT_NEAR(glm::distance(target->localPosition(), row[6]), 0, 1e-4);
      EXPECT_NEAR(glm::distance(target->localEulerAngles(), row[7]), 0, 1e-3);
      EXPECT_EQ(area->distance, 0);
      // Every layer bit is set except the Player layer's. Back in a chase mode the mask must be -1
      // again, which is all bits.
      EXPECT_EQ(camNode->GetComponent<Camera>()->cullingMask, ~(1 << Layers::Player))
          << "the seat does not look at the car's own shell";
      follower->FixedUpdate();
      EXPECT_NEAR(glm::distance(camNode->position(), target->position()), 0, 1e-4) << "no smoothing";
    }
  }
  EXPECT_EQ(modes, (std::vector<int>{2, 3, 0, 1}));
  EXPECT_EQ(camNode->GetComponent<Camera>()->cullingMask, -1) << "the chase view sees the car again";
  EXPECT_EQ(report->refreshes, 4) << "every press redraws the HUD";
  // Back in a chase mode the follower glides: one step covers step time x 5 of the way.
  const Vec3 from = camNode->position(), to = target->position();
  follower->FixedUpdate();
  EXPECT_NEAR(glm::distance(camNode->position(), glm::mix(from, to, Time::fixedDeltaTime * 5)), 0, 1e-3);
}

TEST_F(CameraWorld, TheChosenModeAndAnglesSurviveARestart) {
  area->SetCamera();
  area->ChangeCameraStatus();  // mode 2
  Drag(Vec2(50, 100));
  const float y = area->yRot, x = area->xRot;
  // Destroying the area must be enough to get the settings into the file, which is read straight
  // afterwards with no other save call.
  Node::DestroyImmediate(area->node());  // the play scene ends
  const std::string stored = Stored("Json/hardwareInfo.json");
  auto j = ParseJson(stored);
  ASSERT_TRUE(j) << stored;
  EXPECT_EQ((*j)["cameraType"], 2);
  EXPECT_NEAR((*j)["cameraYRot"].get<float>(), y, 1e-6);

  Restart();
  // Sets the fixture's pointers anew, since the old nodes belong to the ended program. SetCamera
  // is not called afterwards, so the values checked below come from loading alone.
  BuildWorld();  // a fresh program over the same data folder
  EXPECT_EQ(area->GetCameraType(), 2);
  EXPECT_NEAR(area->yRot, y, 1e-6);
  EXPECT_NEAR(area->xRot, x, 1e-6);
}

TEST_F(CameraWorld, BadSavedAnglesFallBackToTheDefaultsWithALogLine) {
  // The area goes first: its end stores its own angles, which would replace the bad value set on
  // the next line.
  Node::DestroyImmediate(area->node());
  game::MainManager::Instance()->GetHardWareInfo().cameraYRot = std::nanf("");
  area = Instantiate("UI/Controls/btnCameraControl", view)->GetComponent<CameraControlButton>();
  EXPECT_EQ(area->yRot, CameraControlButton::kDefaultYRot);
  // One bad angle sends both back to the defaults, so the view is never put together from a stored
  // and a default half.
  EXPECT_EQ(area->xRot, CameraControlButton::kDefaultXRot);
  EXPECT_EQ(LogWith("CameraControlButton Awake").size(), 1u);
}

TEST_F(CameraWorld, WithoutATargetTheAreaLogsOnceAndTheLeverStillWorks) {
  Node::DestroyImmediate(target);
  // Three lever moves and one camera press each need the target, yet a single log line is expected
  // for all of them.
  for (int k : {2, 0, 2}) gear->SetCursor(k);
  area->ChangeCameraStatus();
  EXPECT_EQ(LogWith("no \"MainCameraTarget\"").size(), 1u);
  EXPECT_EQ(gear->GetCursor(), 2);
  follower->FixedUpdate();  // nothing to follow: stays put
}

TEST_F(CameraWorld, TheTutorialTurnsTheChaseViewAsADragFromTheDefaults) {
  area->SetCamera();
  area->ChangeCameraStatus();
  area->ChangeCameraStatus();  // driver's eye
  // Starts from the driver's eye to show that the call returns to mode 1 by itself. The angles are
  // counted from the defaults, not from the current view: 100 / 500 = 0.1 rad lower and 150 / 500
  // = 0.3 rad round.
  area->TutorialCameraCon(Vec3(-150, 100, 0));
  EXPECT_EQ(area->GetCameraType(), 1);
  EXPECT_FALSE(follower->_isImmidiatly);
  EXPECT_NEAR(area->yRot, CameraControlButton::kDefaultYRot - 0.1f, 1e-5);
  EXPECT_NEAR(area->xRot, CameraControlButton::kDefaultXRot + 0.3f, 1e-5);
  EXPECT_NEAR(Radius(), 25, 1e-3);
}

// ---- stage preview

class PreviewTest : public CameraWorld {
 protected:
  // Opens the preview with an exit callback that counts its calls. The callback keeps the pointer,
  // so the caller's counter must live as long as the popup can still close.
  game::CameraMovePopup* Open(int* exits) {
    game::Options o;
    o.Set("exit", game::LambdaFunc([exits] { ++*exits; }));
    Time::timeScale = 0;  // the play waits for the preview
    return game::UIManager::Instance()->Show<game::CameraMovePopup>(o);
  }
};

TEST_F(PreviewTest, OneMissionGivesFiveSecondsEachWayOnRealTime) {
  // The height of 3 is there to be dropped: the route runs on the ground, and its second point is
  // expected at y = 0.
  AddMission(Vec3(10, 3, 20));
  int exits = 0;
  game::CameraMovePopup* p = Open(&exits);
  ASSERT_TRUE(p);
  float seconds = 0;
  auto points = game::CameraMovePopup::RoutePoints(&seconds);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], Vec3(4, 0, -6)) << "from the car, on the ground";
  EXPECT_EQ(points[1], Vec3(10, 0, 20));
  EXPECT_FLOAT_EQ(seconds, 5);
  // The length of one pass, without the way back. Out and back together take the 10 s run below.
  EXPECT_FLOAT_EQ(p->pathTween().Duration(false), 5);
  Node* t = p->_cameraTarget.get();
  Engine::RunFrames(300);  // 5 s with the game clock stopped
  EXPECT_NEAR(glm::distance(t->position(), points[1]), 0, 0.05) << "at the mission after one pass";
  Engine::RunFrames(300);
  EXPECT_NEAR(glm::distance(t->position(), points[0]), 0, 0.05) << "back at the car after the return pass";
  // The camera circles the target 30 away at 52 degrees, 0.125 rad a second.
  EXPECT_NEAR(glm::distance(camNode->position(), t->position()), 30, 1e-3);
  // 600 frames at 60 a second are 10 s, and 10 x 0.125 turns the view by 1.25 rad.
  EXPECT_NEAR(p->xRot, CameraControlButton::kDefaultXRot + 10 * 0.125f, 0.01);
  EXPECT_NEAR(glm::dot(camNode->forward(), glm::normalize(t->position() - camNode->position())), 1, 1e-4);
  EXPECT_EQ(exits, 0);
}

TEST_F(PreviewTest, TheCloseButtonAndTheBackKeyEachCloseItOnce) {
  AddMission(Vec3(0, 0, 10));
  AddMission(Vec3(10, 0, 10));
  for (bool byKey : {false, true}) {
    int exits = 0;
    game::CameraMovePopup* p = Open(&exits);
    ASSERT_TRUE(p);
    // Two missions make two legs of 5 s each.
    EXPECT_FLOAT_EQ(p->pathTween().Duration(false), 10);
    Engine::RunFrames(2);
    if (byKey) {
      Input::SetKey("escape", true);
      Engine::RunFrames(1);
      Input::SetKey("escape", false);
    } else {
      p->_btnClose->GetComponent<Button>()->onClick.Invoke();
      // The exit count of 1 below covers this second call too: a popup that is already closing
      // must not run its exit again.
      p->OnClickClose();  // a second tap in the same frame
    }
    Engine::RunFrames(2);
    EXPECT_EQ(exits, 1) << (byKey ? "back key" : "button");
    EXPECT_EQ(game::UIManager::Instance()->GetView("CameraMovePopup"), nullptr);
    EXPECT_FALSE(Scene::FindIncludingInactive("CameraMovePopup")) << "destroyed, path and all";
  }
}

TEST_F(PreviewTest, NoMissionsOrNoExitStillShowTheCarAndClose) {
  // No "exit" option and no mission in the world. Each lack is expected to be logged once, and the
  // popup must still open and close.
  game::Options none;
  Time::timeScale = 0;
  auto* p = game::UIManager::Instance()->Show<game::CameraMovePopup>(none);
  ASSERT_TRUE(p);
  Engine::RunFrames(60);
  EXPECT_NEAR(glm::distance(camNode->position(), Vec3(4, 0, -6)), 30, 1e-3) << "circling the car";
  p->OnClickClose();
  EXPECT_EQ(game::UIManager::Instance()->GetView("CameraMovePopup"), nullptr);
  EXPECT_EQ(LogWith("no \"exit\" callback").size(), 1u);
  EXPECT_EQ(LogWith("no mission objects").size(), 1u);
}

// ---- tutorial demonstration and pointer

class TutorialTest : public CameraWorld {
 protected:
  // Real seconds from opening until the exit ran, or -1.
  float Run(int stage, Vec3 targetPos, int* exits, std::vector<float>* xRots = nullptr) {
    game::Options o;
    // Stored as std::int32_t on purpose, because options are read by type: the string "1" used in
    // a later test is refused, not converted.
    o.Set("stageNum", std::int32_t{stage});
    o.Set("targetPos", targetPos);
    o.Set("exit", game::LambdaFunc([exits] { ++*exits; }));
    Time::timeScale = 0;
    area->SetCamera();
    // -2 stands for a popup that did not open and -1 for one that did not finish in the 600
    // frames, which are 10 s.
    if (!game::UIManager::Instance()->Show<game::TutorialPopup>(o)) return -2;
    for (int f = 1; f <= 600; ++f) {
      Engine::RunFrames(1);
      if (xRots) xRots->push_back(area->xRot);
      if (*exits) return f / 60.0f;
    }
    return -1;
  }
};

TEST_F(TutorialTest, StageOneDragsTheCameraForFivePointFourSeconds) {
  int exits = 0;
  std::vector<float> x;
  const float t = Run(1, Vec3(0, 0, 0), &exits, &x);
  // Run looks at the exit count once a frame, so the time is a multiple of 1/60 s. The tolerance
  // allows one frame either way.
  EXPECT_NEAR(t, 5.4f, 1.5f / 60);
  EXPECT_EQ(exits, 1);
  float lo = 1e9, hi = -1e9;
  for (float v : x) lo = std::min(lo, v), hi = std::max(hi, v);
  // The hand sweeps 150 px each way: the view turns 0.3 rad each way about the default.
  EXPECT_NEAR(hi, CameraControlButton::kDefaultXRot + 0.3f, 0.02f);
  EXPECT_NEAR(lo, CameraControlButton::kDefaultXRot - 0.3f, 0.02f);
  EXPECT_NEAR(area->xRot, CameraControlButton::kDefaultXRot, 1e-3) << "ends on the default view";
  EXPECT_NEAR(glm::distance(camNode->position(), target->position()), 0, 1e-3) << "camera kept on the target";
  EXPECT_FALSE(game::UIManager::Instance()->IsTopView("TutorialPopup"));
  // One more second, to show that the exit does not run again later.
  Engine::RunFrames(60);
  EXPECT_EQ(exits, 1);
}

TEST_F(TutorialTest, StageThreeSweepsTheWheelTwice) {
  int exits = 0;
  const float t = Run(3, Vec3(452, -170, 0), &exits);
  EXPECT_NEAR(t, 2.2f, 1.5f / 60);
  auto* popup = game::UIManager::Instance()->GetView<game::TutorialPopup>();
  EXPECT_EQ(popup, nullptr) << "off the stack";
  // The popup has left the stack but its node still exists, so the hand's last position can be
  // read. The search must include inactive nodes.
  Node* p = Scene::FindIncludingInactive("TutorialPopup");
  ASSERT_TRUE(p);
  // The hand ends the last sweep at 30 degrees on the wheel's rim, 160 from its centre.
  const Vec3 hand = p->Find("imgHand")->localPosition() - Vec3(452, -170, 0);
  EXPECT_NEAR(glm::length(hand), 160, 0.5f);
  // 30 degrees at a radius of 160 is 138.6 to the right of the wheel's centre and 80 above it.
  EXPECT_NEAR(std::atan2(hand.y, hand.x), 30 * kDeg, 0.01f);
  EXPECT_EQ(p->Find("imgHandle")->localPosition(), Vec3(452, -170, 0));
  EXPECT_FALSE(p->Find("imgSideArrow")->activeSelf());
}

TEST_F(TutorialTest, OtherStagesCloseAtOnceAndNeverStayOnTheStack) {
  for (int stage : {2, 4, 9}) {
    int exits = 0;
    const float t = Run(stage, Vec3(0), &exits);
    // A positive time also rules out -1 and -2, the two failure values of Run.
    EXPECT_GT(t, 0) << "stage " << stage;
    EXPECT_LE(t, 2 / 60.0f) << "stage " << stage;
    EXPECT_EQ(game::UIManager::Instance()->stackSize(), 0u) << "stage " << stage;
  }
  EXPECT_EQ(LogWith("stage 9 has no demonstration").size(), 1u);
}

TEST_F(TutorialTest, WrongOptionTypesAreLoggedAndTheBackKeyCannotSkip) {
  int exits = 0;
  game::Options o;
  // The text must not be taken for stage 1. The popup falls back to stage 0 and ends by itself;
  // had the back key closed it as well, the exit count would be 2.
  o.Set("stageNum", std::string("1"));
  o.Set("exit", game::LambdaFunc([&exits] { ++exits; }));
  Time::timeScale = 0;
  ASSERT_TRUE(game::UIManager::Instance()->Show<game::TutorialPopup>(o));
  Input::SetKey("escape", true);
  Engine::RunFrames(1);
  Input::SetKey("escape", false);
  Engine::RunFrames(3);
  EXPECT_EQ(LogWith("option \"stageNum\" has the wrong type").size(), 1u);
  EXPECT_EQ(LogWith("no option \"targetPos\"").size(), 1u);
  EXPECT_EQ(exits, 1) << "stage 0 has no demonstration: it closes by itself, once";
}

class PointerTest : public CameraWorld {
 protected:
  void SetUp() override {
    CameraWorld::SetUp();
    pointer = Instantiate("UI/Controls/imgTutoPointer", view)->GetComponent<game::TutorialPointerImage>();
    ASSERT_TRUE(pointer);
    // The template's child order matters here: the ring is child 0 and the hand child 1.
    hand = pointer->node()->GetChild(1);
    ring = pointer->node()->GetChild(0);
  }
  game::TutorialPointerImage* pointer = nullptr;
  Node* hand = nullptr;
  Node* ring = nullptr;
};

TEST_F(PointerTest, StartsHiddenTurnsTheHandByTheRuleAndMirrors) {
  EXPECT_FALSE(pointer->IsShown());
  struct Case {
    Vec3 jump;
    bool reverse;
    float z;      // the hand's turn about the screen axis, degrees in [0, 360)
    float scaleY;
  };
  // The hand's turn is the direction of the jump plus 59 degrees, negated when mirrored. A jump to
  // the left gives 180 + 59 = 239; to the right and mirrored, -59 becomes 301; for (1, -2), -63.4
  // + 59 = -4.4 becomes 355.6.
  const Case cases[] = {
      {{-20, 0, 0}, false, Repeat360(180 + 59), 1},
      {{20, 0, 0}, true, Repeat360(-(0 + 59)), -1},
      {glm::normalize(Vec3(1, -2, 0)) * 20.0f, false, Repeat360(std::atan2(-2.0f, 1.0f) / kDeg + 59), 1},
  };
  for (const Case& c : cases) {
    pointer->SetTarget(Vec3(300, 200, 0), c.jump, c.reverse);
    EXPECT_TRUE(pointer->IsShown());
    EXPECT_NEAR(glm::distance(pointer->node()->position(), Vec3(300, 200, 0)), 0, 1e-3);
    EXPECT_NEAR(hand->localEulerAngles().z, c.z, 0.01f);
    EXPECT_EQ(hand->localScale().y, c.scaleY);
    pointer->Hide();
  }
}

TEST_F(PointerTest, RepeatedRefreshesKeepTheAnimationAndHideRestartsIt) {
  const Vec3 c(300, 200, 0), j(-20, 0, 0);
  pointer->SetTarget(c, j, false);
  Engine::RunFrames(15);  // a quarter of a second into the bounce and the ring's growth
  const Vec3 handAt = hand->localPosition();
  const float ringScale = ring->localScale().x;
  EXPECT_LT(handAt.x, -1);
  EXPECT_GT(ringScale, 1.2f);
  // The same centre, jump and side as before. The running animation must go on, so callers may
  // repeat SetTarget on every refresh.
  pointer->SetTarget(c, j, false);
  EXPECT_EQ(hand->localPosition(), handAt) << "same place: not restarted";
  Engine::RunFrames(15);
  EXPECT_NEAR(hand->localPosition().x, -20, 0.01f) << "the bounce's far end at 0.5 s";
  // The clock is now at 0.5 s, the far end of the bounce. Another 30 frames bring it to 1 s, when
  // the hand is back at its start.
  Engine::RunFrames(30);
  EXPECT_NEAR(hand->localPosition().x, 0, 0.01f) << "and back (yoyo)";
  pointer->Hide();
  EXPECT_FALSE(pointer->IsShown());
  // Hide also forgets the centre, and the same place given again then starts the animation from
  // the beginning.
  EXPECT_EQ(pointer->_centerPos, Vec3(0));
  pointer->SetTarget(c, j, false);
  EXPECT_EQ(hand->localPosition(), Vec3(0)) << "after Hide the same place starts afresh";
  EXPECT_EQ(ring->localScale(), Vec3(1));
}

// ---- multi countdown

TEST_F(CameraWorld, TheMultiCountdownRunsThreeSecondsOnRealTimeAndExitsOnce) {
  int exits = 0;
  game::Options o;
  o.Set("exit", game::LambdaFunc([&exits] { ++exits; }));
  Time::timeScale = 0;
  auto* p = game::UIManager::Instance()->Show<game::MultiStartPopup>(o);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->imgCount.size(), 3u);
  // The back key must not skip the countdown. An early exit would show in the zero count checked
  // below.
  Input::SetKey("escape", true);
  Engine::RunFrames(1);
  Input::SetKey("escape", false);
  Engine::RunFrames(29);  // 0.5 s: the first picture has bounced in
  EXPECT_NEAR(p->imgCount[0]->localScale().x, 1, 0.15f);
  EXPECT_EQ(p->imgCount[1]->GetComponent<Graphic>()->color.w, 0) << "the second waits its turn";
  // 1 + 29 + 148 = 178 frames are 2.97 s, just short of the end. Four more make 182, or 3.03 s,
  // just past it.
  Engine::RunFrames(148);
  EXPECT_EQ(exits, 0) << "not before 3 s";
  Engine::RunFrames(4);
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(game::UIManager::Instance()->stackSize() == 0);
  EXPECT_TRUE(Scene::FindIncludingInactive("MultiStartPopup")) << "kept for the next race";
}

// ---- mirror

TEST_F(CameraWorld, AMirrorCameraShowsTheRightHandSideOnTheLeft) {
  Node* m = Node::Create("BackCamera");
  auto* cam = m->AddComponent<Camera>();
  auto* flip = m->AddComponent<game::MirrorFlipCamera>();
  ASSERT_EQ(flip->camera.get(), cam);
  // A point 10 ahead and 3 to the right. Unmirrored it lies in the right half of the view, above
  // 0.5; mirrored it must fall below 0.5.
  const Vec3 right = m->position() + m->forward() * 10.0f + m->right() * 3.0f;
  EXPECT_GT(cam->WorldToViewportPoint(right).x, 0.5f);
  flip->flipHorizontal = true;
  for (int frame = 0; frame < 2; ++frame) {  // a fresh projection each frame, not a flip of the last
    flip->OnPreCull(*cam);
    EXPECT_LT(cam->WorldToViewportPoint(right).x, 0.5f) << "frame " << frame;
  }
  // Mirrored, every triangle winds the other way: the renderer culls the other faces while this
  // camera draws, and only then.
  flip->OnPreRender(*cam);
  EXPECT_TRUE(Renderer::invertCulling());
  flip->OnPostRender(*cam);
  EXPECT_FALSE(Renderer::invertCulling());
  flip->flipHorizontal = false;
  // Switching the flag off is not enough by itself: the next pre-cull has to put the normal
  // projection back.
  flip->OnPreCull(*cam);
  EXPECT_GT(cam->WorldToViewportPoint(right).x, 0.5f);
  flip->OnPreRender(*cam);
  EXPECT_FALSE(Renderer::invertCulling());
  // The culling flag belongs to the renderer and not to this camera, so the pre-render call is
  // closed with its post-render call here as well.
  flip->OnPostRender(*cam);
}

}  // namespace
