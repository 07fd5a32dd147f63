// The console's driving commands: `drive` binds the view's controls to the stage's car, and
// `pedal`, `lever`, `wheel` and `car` drive it and read it back.
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Json.h"
#include "tests/game/test_car_fixture.h"

using namespace cartest;

namespace {

// Drives the game through console text alone: Run returns the printed lines and Last parses the
// final one as JSON, so a script can advance frames and then end with the reading to check.
class DriveCommandTest : public CarWorld {
 protected:
  std::vector<std::string> Run(const std::string& script) {
    Console::BeginCapture();
    Console::ExecuteScript(script);
    return Console::EndCapture();
  }
  Json Last(const std::string& script) {
    auto out = Run(script);
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line returns early, before back() is called on an empty vector.
    EXPECT_FALSE(out.empty()) << script;
    if (out.empty()) return Json();
    auto j = ParseJson(out.back());
    EXPECT_TRUE(j) << out.back();
    return j ? *j : Json();
  }
};

TEST_F(DriveCommandTest, DriveBindsTheControlsThenTheCommandsDriveTheCar) {
  // Comes before MakeCar, so there is no car to bind. rfind with position 0 gives 0 just when the
  // line starts with the text.
  EXPECT_EQ(Run("drive").at(0).rfind("drive: no car", 0), 0u);
  game::PlayerController* car = MakeCar();
  Time::timeScale = 0;  // as the stage builder leaves it
  Json d = Last("drive");
  EXPECT_EQ(d["car"], "GameRoot/Player/PlayerCar");
  EXPECT_EQ(d["made"].size(), 3u);
  EXPECT_TRUE(car->controlsBound());
  EXPECT_EQ(Time::timeScale, 1);
  EXPECT_EQ(Scene::Find("btnHand")->parent(), view->node()) << "the controls live on the in-game view";
  EXPECT_EQ(Last("drive")["made"].size(), 0u) << "a second drive reuses them";

  EXPECT_EQ(Last("pedal 1")["pedal"], 1);
  Json j = Last("frames 90; car");
  EXPECT_GT(j["speed"].get<float>(), 1.0f);
  ASSERT_EQ(j["wheels"].size(), 4u);
  for (const auto& w : j["wheels"]) {
    EXPECT_EQ(w["motorTorque"], 150);
    EXPECT_EQ(w["brakeTorque"], 0);
  }
  EXPECT_FALSE(j["brakeLamps"].get<bool>());
  EXPECT_TRUE(j["bay"].is_null()) << "no bay on this stage";

  EXPECT_EQ(Last("wheel 270")["wheel"], 270);
  j = Last("pedal 2; frames 2; car");
  // 270 is half of the 540 lock. A positive wheel angle is counter-clockwise, and it turns the
  // front wheels to a negative steer angle.
  EXPECT_EQ(j["wheels"][0]["steerAngle"], -20);
  EXPECT_EQ(j["wheels"][2]["steerAngle"], 0) << "the rear axle does not steer";
  EXPECT_TRUE(j["brakeLamps"].get<bool>());
  EXPECT_EQ(j["wheels"][3]["brakeTorque"], 750);
  j = Last("frames 120; car");
  EXPECT_EQ(j["speed"], 0);
  EXPECT_EQ(Last("wheel release")["held"], false);
  EXPECT_EQ(Last("lever 3")["lever"], 3);
  j = Last("pedal 0; frames 2; car");
  EXPECT_EQ(j["wheels"][1]["motorTorque"], 0);
  // With no pedal pressed the 750 comes from lever position 3, set just before.
  EXPECT_EQ(j["wheels"][1]["brakeTorque"], 750);
  EXPECT_EQ(j["position"].size(), 3u);
  EXPECT_GE(j["heading"].get<float>(), 0);
  EXPECT_LT(j["heading"].get<float>(), 360);
}

TEST_F(DriveCommandTest, BadArgumentsPrintTheUsageAndChangeNothing) {
  MakeCar();
  Run("drive");
  auto* lever = Scene::Find("btnGear")->GetComponent<game::GearButton>();
  // Covers values out of range, missing, not numeric and surplus. "lever 1 2" begins with a valid
  // position, so the cursor check after the loop would catch a command that acted before counting
  // its arguments.
  for (const char* bad : {"pedal 3", "pedal -1", "pedal", "pedal x", "lever 4", "lever 1 2", "wheel", "wheel left",
                          "car now", "drive again"}) {
    auto out = Run(bad);
    ASSERT_EQ(out.size(), 1u) << bad;
    EXPECT_EQ(out[0].rfind("usage: ", 0), 0u) << bad << ": " << out[0];
  }
  EXPECT_EQ(lever->GetCursor(), 0);
  // Destroys the component that lever points to, so the pointer must not be used from here on.
  Node::DestroyImmediate(Scene::Find("btnGear"));
  EXPECT_EQ(Run("lever 1").at(0).rfind("lever: no gear lever", 0), 0u);
}

}  // namespace
