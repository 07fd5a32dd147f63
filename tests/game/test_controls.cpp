// The three driving controls under real pointer events (fingers through the event system),
// the keyboard and gamepad, and the host call of the pedal pair.
#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "game/bridge/HostActivity.h"
#include "tests/game/test_car_fixture.h"

using namespace cartest;

namespace {

// Records the host calls instead of a phone.
class RecordingHost : public game::HostActivity {
 public:
  // Method names in the order the calls came; arguments are dropped, so a test here can check
  // which calls were made and how many, but not what they carried.
  std::vector<std::string> calls;
  bool Call(const std::string& method, const game::HostArgs&) override {
    calls.push_back(method);
    return true;
  }
  int Count(const std::string& m) const {
    int n = 0;
    for (const auto& c : calls) n += c == m ? 1 : 0;
    return n;
  }
};

// Puts a recording host, the three controls and the audio manager on top of CarWorld. The input
// helpers below use finger 0 throughout, so a Press, its Drags and the Release form one touch.
class ControlsTest : public CarWorld {
 protected:
  void SetUp() override {
    CarWorld::SetUp();
    // Read before Install replaces it, since TearDown needs the old pointer. The installed host is
    // a member of this fixture, so leaving it in place would leave a dangling pointer once the
    // test object is destroyed.
    previous = game::HostActivity::Current();
    game::HostActivity::Install(&host);
    c = MakeControls();
    audio = game::AudioManager::Instance();
  }
  void TearDown() override {
    game::HostActivity::Install(previous);
    CarWorld::TearDown();
  }
  // Drops z, because finger positions are two-dimensional.
  Vec2 Centre(Node* n) const { return Vec2(n->position()); }
  // A point at `radius` from the wheel's centre, `degrees` counter-clockwise from the right.
  Vec2 OnWheel(float radius, float degrees) const {
    // The maths functions take radians. With radius 120 and 90 degrees the offset is (0, 120),
    // straight above the centre.
    const float a = glm::radians(degrees);
    return Centre(c.wheel->node()) + radius * Vec2(std::cos(a), std::sin(a));
  }
  // The canvas point at height `localY` on the lever (its frame is not rotated or scaled).
  Vec2 OnLever(float localY) const { return Vec2(c.lever->node()->TransformPoint(Vec3(29, localY, 0))); }
  void Press(Vec2 p) {
    // Setting the finger does not reach the control by itself; the frame that follows delivers the
    // event. Two moves without a frame between them would not be a faithful drag, which is why
    // each helper runs its own frame.
    Input::PressFinger(0, p);
    Engine::Frame(Time::fixedDeltaTime);
  }
  void Drag(Vec2 p) {
    Input::MoveFinger(0, p);
    Engine::Frame(Time::fixedDeltaTime);
  }
  void Release() {
    Input::ReleaseFinger(0);
    Engine::Frame(Time::fixedDeltaTime);
  }
  void Key(const char* name, bool down) {
    Input::SetKey(name, down);
    Engine::Frame(Time::fixedDeltaTime);
  }
  // Counts the sources playing this clip at the moment, so two overlapping plays give 2. The
  // source and its clip are tested for null before their members are read, as a slot may have
  // neither.
  int Playing(const std::string& clip) const {
    int n = 0;
    for (int i = 0; i < game::AudioManager::_MaxSfxCount; ++i) {
      AudioSource* s = audio->sfxAudioSource(i);
      n += s && s->isPlaying() && s->clip() && s->clip()->path == clip ? 1 : 0;
    }
    return n;
  }

  RecordingHost host;
  game::HostActivity* previous = nullptr;
  Controls c;
  game::AudioManager* audio = nullptr;
};

// ---- steering wheel

TEST_F(ControlsTest, TheHubDoesNotSteerUntilTheFingerComesBackOnTheRim) {
  // Radius 30 lies on the hub and 120 on the rim. The touch is judged by where it began, so the
  // drags at 120 below leave the angle at 0 until a new press starts out there.
  Press(OnWheel(30, 0));
  EXPECT_FALSE(c.wheel->_isHandling);
  EXPECT_EQ(Playing("Sounds/SFX/Sn26"), 1);
  for (float a = 0; a <= 90; a += 10) Drag(OnWheel(120, a));
  EXPECT_EQ(c.wheel->GetAngle(), 0) << "sliding out of the hub does not steer";
  Release();
  Press(OnWheel(120, 0));
  EXPECT_TRUE(c.wheel->_isHandling);
  for (float a = 0; a <= 90; a += 10) Drag(OnWheel(120, a));
  EXPECT_NEAR(c.wheel->GetAngle(), 90, 1e-3f);
}

TEST_F(ControlsTest, ASweepTurnsTheWheelByItsAngleWhateverTheDistance) {
  // A quarter turn counter-clockwise while the finger moves in and out.
  Press(OnWheel(80, -30));
  // One radius for each of the six steps. The finger goes from -30 to 60 degrees in steps of 15,
  // which is 90 in total; a wheel that measured distance travelled rather than angle would miss
  // it.
  const float radii[] = {140, 60, 100, 150, 70, 90};
  for (int i = 1; i <= 6; ++i) Drag(OnWheel(radii[i - 1], -30 + 15.0f * static_cast<float>(i)));
  EXPECT_NEAR(c.wheel->GetAngle(), 90, 1e-3f);
  EXPECT_NEAR(c.wheel->node()->localEulerAngles().z, 90, 1e-3f);
  // Clockwise is negative.
  for (int i = 1; i <= 9; ++i) Drag(OnWheel(110, 60 - 20.0f * static_cast<float>(i)));
  // The finger went from 60 to -120 degrees, 180 clockwise, so the wheel goes from 90 to 90 - 180
  // = -90.
  EXPECT_NEAR(c.wheel->GetAngle(), -90, 1e-3f);
}

TEST_F(ControlsTest, TheWheelStopsAt540AndDoesNotWindUp) {
  Press(OnWheel(120, 0));
  // 108 steps of 10 degrees make 1080, twice the limit. The finger ends where it began, so the
  // loop after this one can carry on from -10 without a jump.
  for (int i = 1; i <= 36 * 3; ++i) Drag(OnWheel(120, 10.0f * static_cast<float>(i)));  // three turns
  EXPECT_EQ(c.wheel->GetAngle(), 540);
  for (int i = 1; i <= 9; ++i) Drag(OnWheel(120, -10.0f * static_cast<float>(i)));  // a quarter back
  // 540 - 90 = 450. Had the wheel kept the excess, it would stand at 1080 - 90 = 990 and still
  // read 540 here.
  EXPECT_NEAR(c.wheel->GetAngle(), 450, 1e-3f);
  Release();
  EXPECT_FALSE(c.wheel->_isHandling);

  // Self-centring never passes 0, from either side.
  for (float start : {30.0f, -30.0f}) {
    // The step of 45 is larger than the 30 left to go, so an unclamped step would end at 15 on the
    // far side. Hold must block centring and Release must allow it again.
    c.wheel->Hold(start);
    c.wheel->SetRotateToZero(45);
    EXPECT_EQ(c.wheel->GetAngle(), start) << "held";
    c.wheel->Release();
    c.wheel->SetRotateToZero(45);
    EXPECT_EQ(c.wheel->GetAngle(), 0) << start;
  }
}

TEST_F(ControlsTest, ArrowKeysAndTheStickTurnTheWheel) {
  // Turns self-centring off, so the angles below come from the keys and the stick alone; the last
  // part turns it on again with 1000.
  c.wheel->SetToZeroVelocity(0);
  Key("left", true);
  // Key already ran one frame, so the key is down for 30 frames of 0.02 s, or 0.6 s of turning at
  // keyTurnSpeed.
  Engine::RunFrames(29, Time::fixedDeltaTime);
  EXPECT_NEAR(c.wheel->GetAngle(), 30 * 0.02f * c.wheel->keyTurnSpeed, 1e-2f) << "left is counter-clockwise";
  Key("left", false);
  Key("right", true);
  Engine::RunFrames(200, Time::fixedDeltaTime);
  EXPECT_EQ(c.wheel->GetAngle(), -540);
  Key("right", false);
  Input::SetAxis("leftx", 0.5f);
  Engine::RunFrames(60, Time::fixedDeltaTime);
  // The stick sets an angle rather than a speed: 0.5 * 540 = 270, negative because right is
  // clockwise. The wheel comes back from -540 to reach it.
  EXPECT_NEAR(c.wheel->GetAngle(), -270, 1e-3f) << "half the stick, half the lock";
  Input::SetAxis("leftx", 0);
  c.wheel->SetToZeroVelocity(1000);
  Engine::RunFrames(60, Time::fixedDeltaTime);
  EXPECT_EQ(c.wheel->GetAngle(), 0);
}

// ---- gear lever

TEST_F(ControlsTest, TheKnobLandsByTheMidpointsAndSnapsOnRelease) {
  struct Drop {
    float y;
    int position;
  };
  // The borders lie at -64, 0 and 64, and a knob exactly on one belongs to the upper position: -64
  // gives 1 while -64.5 gives 0. The drops share one lever, so each starts from the position the
  // last one left.
  for (const Drop& d : {Drop{-1, 1}, Drop{0, 2}, Drop{-64.5f, 0}, Drop{-64, 1}, Drop{64, 3}, Drop{300, 3},
                        Drop{-300, 0}}) {
    // Down on the lever, then to the drop point (which may be past either end).
    Press(OnLever(std::clamp(d.y, -90.0f, 90.0f)));
    // Stops a little above the target first, so the next drag is a real move even when the press
    // was already at d.y, as it is for -1.
    Drag(OnLever(d.y + 0.25f));
    Drag(OnLever(d.y));
    EXPECT_NEAR(c.lever->_objCursor->localPosition().y, std::clamp(d.y, -96.0f, 96.0f), 1e-3f) << d.y;
    EXPECT_EQ(c.lever->_objCursor->localPosition().x, 29);
    // Read after the drags, so the count below covers the release alone. The drop at 300 follows
    // one that already ended in position 3, which shows that a release refreshes even with the
    // gear unchanged.
    const int refreshes = view->refreshes;
    Release();
    EXPECT_EQ(c.lever->GetCursor(), d.position) << d.y;
    EXPECT_EQ(c.lever->_objCursor->localPosition().y, c.lever->_listGear[static_cast<size_t>(d.position)]) << d.y;
    EXPECT_EQ(view->refreshes, refreshes + 1) << "the view refreshes on release";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.lever->_imgGear[static_cast<size_t>(i)]->activeSelf(), i == d.position);
  }
}

TEST_F(ControlsTest, TheLeverSoundsOncePerPositionChange) {
  EXPECT_EQ(c.lever->GetCursor(), 0);
  PointerEventData e;
  e.position = OnLever(-96);
  // Calls the handlers directly and runs no frame, so several position changes fall within a
  // single frame.
  c.lever->OnPointerDown(e);
  int moves = 0;
  c.lever->onMove.AddListener([&] { ++moves; });
  // Many drag events in one frame, up through all four positions and back to 2.
  for (float y = -96; y <= 96; y += 4) {
    e.position = OnLever(y);
    c.lever->OnDrag(e);
  }
  for (float y = 96; y >= 20; y -= 4) {
    e.position = OnLever(y);
    c.lever->OnDrag(e);
  }
  EXPECT_EQ(Playing("Sounds/SFX/Sn23"), 4) << "0->1, 1->2, 2->3, 3->2";
  // onMove fires for each drag, whether or not the position changes. Going up, 192 / 4 + 1 = 49
  // drags; coming down, 76 / 4 + 1 = 20, the first repeating height 96. The press came before the
  // listener was added.
  EXPECT_EQ(moves, 49 + 20);
  e.position = OnLever(20);
  c.lever->OnPointerUp(e);
  EXPECT_EQ(c.lever->GetCursor(), 2);
  EXPECT_EQ(Playing("Sounds/SFX/Sn23"), 4) << "released where it already was";
}

TEST_F(ControlsTest, PausedTheLeverIgnoresTheFingerAndKeysMoveItANotch) {
  Time::timeScale = 0;
  // Height 96 is the top position, so a lever that still listened would end at 3 instead of 0.
  Press(OnLever(96));
  Release();
  EXPECT_EQ(c.lever->GetCursor(), 0);
  EXPECT_FALSE(c.lever->_isClick);
  Time::timeScale = 1;
  Key("up", true);
  Key("up", false);
  EXPECT_EQ(c.lever->GetCursor(), 1);
  Key("pad_rightshoulder", true);
  Key("pad_rightshoulder", false);
  Key("up", true);
  Key("up", false);
  Key("up", true);
  Key("up", false);
  // Four notches up were asked for, three with the key and one with the shoulder button, and the
  // last has no effect.
  EXPECT_EQ(c.lever->GetCursor(), 3) << "stops at park";
  Key("pad_leftshoulder", true);
  EXPECT_EQ(c.lever->GetCursor(), 2);
  EXPECT_EQ(c.lever->_objCursor->localPosition().y, 32);
}

// ---- pedals

TEST_F(ControlsTest, SlidingFromAcceleratorToBrakeSwitchesWithoutARelease) {
  Node* accel = c.pedals->_imgAccel->node();
  Node* brake = c.pedals->_imgBreak->node();
  Press(Centre(accel));
  EXPECT_EQ(c.pedals->GetCursor(), 1);
  EXPECT_EQ(view->refreshes, 1);
  // A pressed pedal is shown by swapping alpha between two images: the idle one drops to 0.01 and
  // the pressed one rises to 1. Letting go swaps them back.
  EXPECT_EQ(c.pedals->_imgAccel->color.w, 0.01f);
  EXPECT_EQ(c.pedals->_imgAcceling->color.w, 1);
  EXPECT_EQ(c.pedals->_imgBreak->color.w, 1);
  Drag(Centre(accel) + Vec2(0, 12));
  Drag(Centre(brake));
  EXPECT_EQ(c.pedals->GetCursor(), 2);
  EXPECT_EQ(view->refreshes, 2) << "one refresh for the one change";
  EXPECT_EQ(c.pedals->_imgBreaking->color.w, 1);
  EXPECT_EQ(c.pedals->_imgBreak->color.w, 0.01f);
  EXPECT_EQ(c.pedals->_imgAccel->color.w, 1);
  EXPECT_EQ(c.pedals->_imgAcceling->color.w, 0.01f);
  Drag(Centre(brake) + Vec2(10, 0));
  EXPECT_EQ(view->refreshes, 2);
  Drag(Centre(brake) + Vec2(0, 300));  // off both pedals
  EXPECT_EQ(c.pedals->GetCursor(), 0);
  Drag(Centre(accel));
  EXPECT_EQ(c.pedals->GetCursor(), 1) << "back on a pedal, still the same touch";
  Release();
  EXPECT_EQ(c.pedals->GetCursor(), 0);
  EXPECT_EQ(c.pedals->_imgAcceling->color.w, 0.01f);
  // One press, five drags and one release make 7. Drags that leave the cursor alone, or fall off
  // both pedals, count as well.
  EXPECT_EQ(host.Count("VURMEK"), 7) << "every pointer-down, drag and pointer-up of the pair";
  EXPECT_EQ(host.calls.size(), 7u);
}

TEST_F(ControlsTest, PausingWhileAPedalIsHeldReleasesIt) {
  Press(Centre(c.pedals->_imgBreak->node()));
  ASSERT_EQ(c.pedals->GetCursor(), 2);
  Time::timeScale = 0;
  // Called with time already stopped, so letting go has to work during a pause although touches
  // are ignored then.
  c.pedals->ReleasePointer();
  EXPECT_EQ(c.pedals->GetCursor(), 0);
  EXPECT_FALSE(c.pedals->_isClick);
  Drag(Centre(c.pedals->_imgAccel->node()));
  EXPECT_EQ(c.pedals->GetCursor(), 0) << "drags are ignored while paused";
  // Ends the first touch, so the next Press is a new pointer-down and not a continuation of the
  // ignored drag.
  Release();
  Press(Centre(c.pedals->_imgAccel->node()));
  EXPECT_EQ(c.pedals->GetCursor(), 0) << "so are presses";
}

TEST_F(ControlsTest, KeysAndTriggersWorkThePedals) {
  Key("x", true);
  EXPECT_EQ(c.pedals->GetCursor(), 1);
  EXPECT_EQ(view->refreshes, 1);
  Key("z", true);
  EXPECT_EQ(c.pedals->GetCursor(), 2) << "Z is read last and wins";
  Engine::RunFrames(3, Time::fixedDeltaTime);
  EXPECT_EQ(c.pedals->GetCursor(), 2);
  // Holding both keys for three more frames adds no refresh; the view is told about changes, not
  // about held keys.
  EXPECT_EQ(view->refreshes, 2);
  Key("z", false);
  EXPECT_EQ(c.pedals->GetCursor(), 0) << "a key going up releases";
  EXPECT_EQ(view->refreshes, 3);
  Engine::Frame(Time::fixedDeltaTime);
  EXPECT_EQ(c.pedals->GetCursor(), 1) << "X is still held";
  Key("x", false);
  EXPECT_EQ(c.pedals->GetCursor(), 0);

  // 0.8 counts as pressed and the 0.2 below as let go, so the threshold lies between them.
  Input::SetAxis("triggerright", 0.8f);
  Engine::Frame(Time::fixedDeltaTime);
  EXPECT_EQ(c.pedals->GetCursor(), 1);
  EXPECT_EQ(c.pedals->_imgAcceling->color.w, 1);
  // Off one trigger onto the other in one frame: the release comes last, as with the keys, and
  // the held trigger takes over at the next frame.
  Input::SetAxis("triggerright", 0.2f);
  Input::SetAxis("triggerleft", 1);
  Engine::Frame(Time::fixedDeltaTime);
  EXPECT_EQ(c.pedals->GetCursor(), 0);
  Engine::Frame(Time::fixedDeltaTime);
  EXPECT_EQ(c.pedals->GetCursor(), 2);
  Input::SetAxis("triggerleft", 0);
  Engine::Frame(Time::fixedDeltaTime);
  EXPECT_EQ(c.pedals->GetCursor(), 0);
  EXPECT_EQ(host.Count("VURMEK"), 0) << "only touches call the host";
}

}  // namespace
