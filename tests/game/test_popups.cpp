// The message, exit and option popups from their shipped templates, pressed through the
// console's `tap` as a player's finger would: callbacks after closing, options kept between
// openings, the back key, the sliding option panel and its switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "game/bridge/AdaptManager.h"
#include "game/data/MainManager.h"
#include "game/support/AudioManager.h"
#include "game/support/TextManager.h"
#include "game/ui/ExitGamePopup.h"
#include "game/ui/GameOptionPopup.h"
#include "game/ui/MessagePopup.h"
#include "game/ui/UIManager.h"

using namespace game;

namespace {

using Names = std::vector<std::string>;

// Tests open popups through the UIManager singleton, drive them mostly with Tap and BackKey, then
// read the result from the stack, the labels and the recorded callbacks. The managers and the
// event system are shared by the whole process, so both SetUp and TearDown reset them to keep one
// test's popups out of the next. Frames pass only where a helper or a test runs them, so tests of
// the sliding panel must count the three frames that each Tap uses.
class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    engine::EventSystem::Reset();
    // Empties the log, so that a Drain inside a test returns only lines written since this point.
    engine::Log::Drain();
  }
  void TearDown() override {
    // The sound settings live in the device record and outlast an engine reset, so they are
    // switched back on here. Otherwise a test that mutes a channel would leave later tests
    // starting muted.
    MainManager::Instance()->SetAudioBgm(true);
    MainManager::Instance()->SetAudioEff(true);
    // The exit popup test leaves a quit request behind, which would make a later check of
    // quitRequested() true from the start.
    engine::Console::ClearQuit();
    engine::Engine::ResetForTests();
    engine::EventSystem::Reset();
  }
  static UIManager* UI() { return UIManager::Instance(); }
  static Names Stack() { return UI()->StackNames(); }
  // A tap, then the frames a finger takes to come up and the click to land.
  static std::string Tap(const std::string& path) {
    // The capture ends before the frames run, so the returned line is the command's own reply and
    // not something a callback printed. The frames run even when the tap is refused.
    engine::Console::BeginCapture();
    engine::Console::Execute("tap " + path);
    auto out = engine::Console::EndCapture();
    engine::Engine::RunFrames(3);
    return out.empty() ? "" : out[0];
  }
  // One frame sees the key down and the next sees it up, so a second call counts as a new press
  // rather than a key still held.
  static void BackKey() {
    engine::Input::SetKey("escape", true);
    engine::Engine::RunFrames(1);
    engine::Input::SetKey("escape", false);
    engine::Engine::RunFrames(1);
  }
  // Reads the node's own switch, not that of its parents, so the answer is about the button and
  // not about whether the popup is open. A path that is not found reads as not shown.
  static bool Shown(const char* path) {
    engine::Node* n = engine::Scene::FindIncludingInactive("MessagePopup");
    n = n ? n->Find(path) : nullptr;
    return n && n->activeSelf();
  }
  // Finds the popup even while it is hidden. The "(no label)" result keeps a missing label apart
  // from a label whose text is empty.
  static std::string Text(const char* popup) {
    engine::Node* n = engine::Scene::FindIncludingInactive(popup);
    n = n ? n->Find("imgPopup/lblText") : nullptr;
    auto* l = n ? n->GetComponent<engine::Label>() : nullptr;
    return l ? l->text : "(no label)";
  }
};

// Records which callbacks ran and whether the popup was still open when each did.
struct Calls {
  std::vector<std::string> ran;
  // The callback holds a pointer to this object, and the popup keeps its callbacks between
  // openings. The Calls object must therefore live as long as one of its callbacks can still be
  // run.
  LambdaFunc Make(const std::string& name) {
    return [this, name] {
      // The stack is asked at the moment of the call, so a plain "yes" in the list proves that the
      // popup had closed first. Had the order been reversed, the entry would read "yes (popup
      // open)" and the comparison would fail.
      const bool open = UIManager::Instance()->GetView("MessagePopup") != nullptr;
      ran.push_back(name + (open ? " (popup open)" : ""));
    };
  }
};

TEST_F(PopupTest, EachMessageButtonClosesThenRunsItsOwnCallback) {
  struct Case {
    MessagePopupType type;
    const char* button;
    const char* expected;
  } cases[] = {
      {MP_TYPE_YESNO, "btnYes", "yes"},
      {MP_TYPE_YESNO, "btnNo", "no"},
      {MP_TYPE_OK, "btnYes2", "ok"},
  };
  // Calls is new for each case while the popup object may be kept, so every opening passes all
  // three callbacks. None from the previous case's destroyed Calls stays in use.
  for (const Case& c : cases) {
    Calls calls;
    ASSERT_TRUE(UI()->Show("MessagePopup", Options{{"type", c.type},
                                                   {"msg", std::string("Park here?")},
                                                   {"yes", calls.Make("yes")},
                                                   {"no", calls.Make("no")},
                                                   {"ok", calls.Make("ok")}}));
    EXPECT_EQ(Text("MessagePopup"), "Park here?");
    const std::string out = Tap(std::string("MessagePopup/imgPopup/") + c.button);
    // The hit is checked apart from the callback, so a tap that missed its button is told from a
    // button that did nothing.
    EXPECT_NE(out.find("\"hit\""), std::string::npos) << out;
    EXPECT_EQ(calls.ran, std::vector<std::string>{c.expected}) << c.button;
    EXPECT_TRUE(Stack().empty()) << c.button;
  }
}

TEST_F(PopupTest, ALaterOpeningKeepsWhatItDoesNotGive) {
  Calls calls;
  UI()->Show("MessagePopup", Options{{"type", MP_TYPE_YESNO}, {"msg", std::string("Retry?")},
                                     {"yes", calls.Make("yes")}, {"no", calls.Make("no")}});
  EXPECT_TRUE(Shown("imgPopup/btnYes") && Shown("imgPopup/btnNo"));
  EXPECT_FALSE(Shown("imgPopup/btnYes2"));
  Tap("MessagePopup/imgPopup/btnNo");

  // Only "type", "msg" and "ok": one button, the new message, the new callback.
  auto* first = UI()->Show<MessagePopup>(Options{{"type", MP_TYPE_OK}, {"msg", std::string("Saved.")},
                                                 {"ok", calls.Make("ok")}});
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(Shown("imgPopup/btnYes2"));
  EXPECT_FALSE(Shown("imgPopup/btnYes") || Shown("imgPopup/btnNo"));
  EXPECT_EQ(Text("MessagePopup"), "Saved.");
  // btnYes belongs to the two-button layout and is now switched off, so the tap is refused with
  // the full path of the hidden node and no callback is added.
  EXPECT_EQ(Tap("MessagePopup/imgPopup/btnYes"),
            "tap: refused MessagePopup/imgPopup/btnYes: it is hidden (UIRoot/MessagePopup/imgPopup/btnYes is switched off)");
  Tap("MessagePopup/imgPopup/btnYes2");
  EXPECT_EQ(calls.ran, (std::vector<std::string>{"no", "ok"}));

  // Nothing but a message: the type and the callback of the last opening stay.
  EXPECT_EQ(UI()->Show<MessagePopup>(Options{{"msg", std::string("Again.")}}), first) << "the kept popup";
  // The type was not given in this opening, so MP_TYPE_OK can only come from the one before.
  EXPECT_EQ(first->_type, MP_TYPE_OK);
  Tap("MessagePopup/imgPopup/btnYes2");
  EXPECT_EQ(calls.ran, (std::vector<std::string>{"no", "ok", "ok"}));
}

TEST_F(PopupTest, TheBackKeyAnswersLikeTheCancellingButton) {
  Calls calls;
  // The type is left out on purpose: each opening below copies this set and adds its own type, so
  // the callbacks are the same and the type alone decides which one the back key runs.
  const Options all{{"yes", calls.Make("yes")}, {"no", calls.Make("no")}, {"ok", calls.Make("ok")}};
  Options yesNo = all;
  yesNo.Set("type", MP_TYPE_YESNO);
  UI()->Show("MessagePopup", yesNo);
  BackKey();
  EXPECT_EQ(calls.ran, std::vector<std::string>{"no"});
  EXPECT_TRUE(Stack().empty());

  Options ok = all;
  ok.Set("type", MP_TYPE_OK);
  UI()->Show("MessagePopup", ok);
  BackKey();
  EXPECT_EQ(calls.ran, (std::vector<std::string>{"no", "ok"}));

  // A type that is neither: the back key does nothing, the popup stays.
  Options odd = all;
  // With 7 no callback may run, so the count stays at the two from the openings above.
  odd.Set("type", static_cast<MessagePopupType>(7));
  UI()->Show("MessagePopup", odd);
  BackKey();
  EXPECT_EQ(calls.ran.size(), 2u);
  EXPECT_EQ(Stack(), Names{"MessagePopup"});
}

TEST_F(PopupTest, ButtonsAnswerOnlyOnTopAndUnlocked) {
  Calls calls;
  auto* popup = UI()->Show<MessagePopup>(Options{{"type", MP_TYPE_YESNO}, {"yes", calls.Make("yes")}});
  ASSERT_NE(popup, nullptr);
  // The handler is called directly, since a tap would also depend on the event system. This shows
  // that the lock is checked inside the handler itself.
  popup->SetLockButton(true);
  popup->OnClickYes();
  popup->SetLockButton(false);
  UI()->Show("ExitGamePopup");
  // Only the start of the reply is compared, because rfind with position 0 matches nowhere else.
  // The name of the covering node is left open.
  EXPECT_EQ(Tap("MessagePopup/imgPopup/btnYes").rfind("tap: refused MessagePopup/imgPopup/btnYes: it is covered by", 0), 0u);
  popup->OnClickYes();  // as a press that reached it anyway
  EXPECT_TRUE(calls.ran.empty());
  // The stack lists the newest popup first.
  EXPECT_EQ(Stack(), (Names{"ExitGamePopup", "MessagePopup"}));
}

TEST_F(PopupTest, OptionsOfTheWrongTypeAreLoggedAndLeaveTheDefaults) {
  // The option must hold exactly the expected type: an int32 is not taken for the enum, even
  // though an enum value could be made from it.
  auto* popup = UI()->Show<MessagePopup>(Options{{"type", std::int32_t{1}}, {"msg", std::int32_t{5}},
                                                 {"yes", std::string("not a callback")}});
  ASSERT_NE(popup, nullptr);
  const auto lines = engine::Log::Drain();
  for (const char* key : {"type", "msg", "yes"})
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string("MessagePopup Initialize() : option \"") + key + "\" has the wrong type; kept its value"),
              lines.end())
        << key;
  // The default type is the one-button layout, which is why the tap below goes to btnYes2.
  EXPECT_EQ(popup->_type, MP_TYPE_OK);
  EXPECT_EQ(popup->_message, "");
  // A missing callback is passed over: the button still closes the popup.
  Tap("MessagePopup/imgPopup/btnYes2");
  EXPECT_TRUE(Stack().empty());
}

TEST_F(PopupTest, ACallbackMayOpenThePopupAgain) {
  int okRuns = 0;
  LambdaFunc ok = [&] { ++okRuns; };
  // This works only because the popup closes before it runs the callback. If it closed afterwards,
  // it would take down the opening made here and the stack would be empty.
  LambdaFunc reopen = [&] {
    UIManager::Instance()->Show("MessagePopup", Options{{"type", MP_TYPE_OK}, {"msg", std::string("Done.")}, {"ok", ok}});
  };
  UI()->Show("MessagePopup", Options{{"type", MP_TYPE_YESNO}, {"yes", reopen}});
  Tap("MessagePopup/imgPopup/btnYes");
  EXPECT_EQ(Stack(), Names{"MessagePopup"});
  EXPECT_EQ(Text("MessagePopup"), "Done.");
  Tap("MessagePopup/imgPopup/btnYes2");
  EXPECT_EQ(okRuns, 1);
  EXPECT_TRUE(Stack().empty());
}

TEST_F(PopupTest, TheExitPopupAsksInThePlayersLanguageAndQuitsOnlyOnYes) {
  UI()->Show("ExitGamePopup");
  EXPECT_EQ(Text("ExitGamePopup"), TextManager::Instance()->GetText(TextList::APP_EXIT));
  EXPECT_FALSE(Text("ExitGamePopup").empty());
  Tap("ExitGamePopup/imgPopup/btnNo");
  EXPECT_TRUE(Stack().empty());
  UI()->Show("ExitGamePopup");
  BackKey();
  EXPECT_TRUE(Stack().empty());
  // Both the No button and the back key have closed the popup by now, and neither may have asked
  // to quit.
  EXPECT_FALSE(engine::Console::quitRequested());
  UI()->Show("ExitGamePopup");
  Tap("ExitGamePopup/imgPopup/btnYes");
  EXPECT_TRUE(engine::Console::quitRequested());
}

TEST_F(PopupTest, TheOptionPanelSlidesInOnRealTimeLockedUntilItArrives) {
  // With game time stopped, a slide driven by scaled time would never leave its start position.
  engine::Time::timeScale = 0;
  // Set before the popup opens, so that the two switches must differ. A panel that showed both as
  // on would fail.
  MainManager::Instance()->SetAudioEff(false);
  auto* popup = UI()->Show<GameOptionPopup>();
  ASSERT_NE(popup, nullptr);
  engine::Node* panel = popup->imgPopup.get();
  ASSERT_NE(panel, nullptr);
  EXPECT_FLOAT_EQ(panel->localPosition().x, GameOptionPopup::kHiddenX);
  EXPECT_TRUE(popup->lockButton());
  auto* bgm = popup->btnBgm.get()->GetComponent<engine::Toggle>();
  auto* eff = popup->btnEff.get()->GetComponent<engine::Toggle>();
  EXPECT_TRUE(bgm->isOn());
  EXPECT_FALSE(eff->isOn()) << "the switches show the settings";
  EXPECT_FALSE(MainManager::Instance()->GetAudioEff()) << "showing them changed nothing";
  // Fifteen frames are about half of the 0.5 s slide at 60 frames a second, so the panel must lie
  // strictly between its two ends.
  engine::Engine::RunFrames(15);
  EXPECT_GT(panel->localPosition().x, GameOptionPopup::kHiddenX);
  EXPECT_LT(panel->localPosition().x, GameOptionPopup::kShownX);
  // The tap does land on the button, so it is the lock and not a covering node that makes the
  // press do nothing.
  EXPECT_EQ(Tap("GameOptionPopup/objLeft/imgPopup/btnGameOption").find("tap: refused"), std::string::npos);
  EXPECT_EQ(Stack(), Names{"GameOptionPopup"}) << "a press while sliding in does nothing";
  // 15 frames, 3 in the tap and 13 here make 31, one more than the 30 the slide takes.
  engine::Engine::RunFrames(13);
  EXPECT_FLOAT_EQ(panel->localPosition().x, GameOptionPopup::kShownX);
  EXPECT_FALSE(popup->lockButton());
  EXPECT_NEAR(popup->btnBg.get()->GetComponent<engine::Graphic>()->color.w, GameOptionPopup::kDimAlpha, 1e-4);
}

TEST_F(PopupTest, TheMusicSwitchSilencesAtOnceAndIsKeptForTheNextStart) {
  UI()->Show("GameOptionPopup");
  // Presses are ignored until the slide in has finished, so the taps must wait for these 31
  // frames.
  engine::Engine::RunFrames(31);
  Tap("GameOptionPopup/objLeft/imgPopup/btnBgm");
  EXPECT_FALSE(MainManager::Instance()->GetAudioBgm());
  EXPECT_EQ(AudioManager::Instance()->VolumeBGM(), 0.0f);
  // The two channels are separate: muting the music must leave the effects on.
  EXPECT_TRUE(MainManager::Instance()->GetAudioEff());
  Tap("GameOptionPopup/objLeft/imgPopup/btnEff");
  EXPECT_FALSE(MainManager::Instance()->GetAudioEff());
  EXPECT_EQ(AudioManager::Instance()->VolumeSFX(), 0.0f);

  // A new start reads the settings back from the device record.
  engine::Engine::ResetForTests();
  EXPECT_FALSE(MainManager::Instance()->GetAudioBgm());
  EXPECT_FALSE(MainManager::Instance()->GetAudioEff());
}

// The row asks the host, whose answer comes back through the bridge a frame later.
TEST_F(PopupTest, TheLanguageRowSwitchesTheLabelsOfTheNextPopups) {
  // Called only so that the manager exists before the host's answer has to come back through the
  // bridge.
  AdaptManager::Instance();
  MainManager::Instance()->language = Consts::LANGUAGE::EN;
  // Drops the loaded texts, so that the title below is looked up in the language just set.
  lang::Lang::Clear();
  UI()->Show("ExitGamePopup");
  // Goes through the open view, so it may be called only while the exit popup is showing.
  const auto title = [] {
    engine::Node* n = UI()->GetView("ExitGamePopup")->node()->Find("imgPopup/lblTitle");
    return n ? n->GetComponent<engine::Label>()->text : std::string("(no title)");
  };
  EXPECT_EQ(title(), "Quit Game");
  UI()->Hide("ExitGamePopup", true);

  UI()->Show("GameOptionPopup");
  engine::Engine::RunFrames(31);
  Tap("GameOptionPopup/objLeft/imgPopup/btnLangNext");
  EXPECT_EQ(MainManager::Instance()->language, Consts::LANGUAGE::JA);
  EXPECT_EQ(lang::Lang::currentLanguage(), "ja");
  // One step forward went from EN to JA. Two steps back pass EN again and end at KO.
  Tap("GameOptionPopup/objLeft/imgPopup/btnLangPrev");
  Tap("GameOptionPopup/objLeft/imgPopup/btnLangPrev");
  EXPECT_EQ(MainManager::Instance()->language, Consts::LANGUAGE::KO);
  EXPECT_EQ(lang::Lang::currentLanguage(), "ko");
  UI()->Show("ExitGamePopup");
  EXPECT_EQ(title(), "게임 종료");
  // Keeps the Korean texts from staying loaded for the tests that follow.
  lang::Lang::Clear();
}

TEST_F(PopupTest, TwoQuickPressesOnTheDimmedScreenCloseThePanelOnce) {
  auto* popup = UI()->Show<GameOptionPopup>();
  engine::Engine::RunFrames(31);
  engine::Node* panel = popup->imgPopup.get();
  Tap("GameOptionPopup/btnBg");  // three frames pass
  EXPECT_TRUE(popup->lockButton());
  Tap("GameOptionPopup/btnBg");  // finds the panel moving
  // The slide out took its 0.5 s from the first press, not from the second.
  engine::Engine::RunFrames(30 - 6 - 1);
  EXPECT_EQ(Stack(), Names{"GameOptionPopup"});
  EXPECT_GT(panel->localPosition().x, GameOptionPopup::kHiddenX);
  // The first count stopped 29 frames after the first press: 6 in the two taps and 23 after them.
  // These two make 31, enough for a 30-frame slide from the first press but not for one begun
  // again by the second tap, three frames later.
  engine::Engine::RunFrames(2);
  EXPECT_TRUE(Stack().empty());
  EXPECT_FLOAT_EQ(panel->localPosition().x, GameOptionPopup::kHiddenX);
  EXPECT_FALSE(popup->lockButton());
  // It opens again, sliding in from the left.
  ASSERT_EQ(UI()->Show<GameOptionPopup>(), popup);
  EXPECT_TRUE(popup->lockButton());
  EXPECT_FLOAT_EQ(panel->localPosition().x, GameOptionPopup::kHiddenX);
}

}  // namespace
