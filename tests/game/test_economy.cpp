// Progress and economy rules of MainManager: stars, points, gold, items, cars, pacing.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Json.h"
#include "game/data/FileManager.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"
#include "test_records_fixture.h"

using game::MainManager;
using Consts::MetaInfo;

namespace {

// The hooks are free functions with no fixture to reach, so what they record is kept here. SetUp
// empties both lists, or one test would see the sounds of another.
std::vector<std::string> g_sounds;
std::vector<float> g_bgmVolumes;
void RecordSfx(std::string_view path) { g_sounds.emplace_back(path); }
void RecordBgm(float v) { g_bgmVolumes.push_back(v); }

// Replaces the manager's audio hooks with recorders and supplies prepared records and scripted
// random draws, so a test can pin down exact gold, saves and sounds.
class Economy : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    g_sounds.clear();
    g_bgmVolumes.clear();
    MainManager::audioHooks.playSfx = &RecordSfx;
    MainManager::audioHooks.setVolumeBgm = &RecordBgm;
  }
  // Fresh manager on a fresh folder with the record prepared by `setup`; nothing written yet.
  MainManager* Fresh(const std::function<void(Consts::UserInfo&)>& setup = {}) {
    // The order matters: the old manager goes first, then its files, and then Instance() starts up
    // with nothing to load. Removing the folder after that call would let an earlier record in.
    Restart();
    std::filesystem::remove_all(dir_ / "Json");
    MainManager::audioHooks.playSfx = &RecordSfx;
    MainManager* m = MainManager::Instance();
    // Edits the live record without saving it, so saveCount still starts at 0 and no file exists.
    // An empty function is skipped, which lets table rows pass {}.
    if (setup) setup(m->GetUserInfo());
    // Drops sounds from start-up and setup so that a test sees just those of its own calls. The
    // volume list is left alone, and the settings test counts on the start-up entry.
    g_sounds.clear();
    return m;
  }
  // Draws answered from a script, in order.
  static void ScriptDraws(std::vector<std::int32_t> values) {
    // Shared, because copying the function object would otherwise copy the queue, and two copies
    // would replay the same draws.
    auto queue = std::make_shared<std::deque<std::int32_t>>(values.begin(), values.end());
    MainManager::randomSource = [queue](std::int32_t lo, std::int32_t) {
      // A script that has run out answers with the lower bound. Scripted values themselves are not
      // checked against the range asked for, so they must suit the draw they answer.
      if (queue->empty()) return lo;
      const std::int32_t v = queue->front();
      queue->pop_front();
      return v;
    };
  }
};

std::string Str(bool v) { return v ? "true" : "false"; }
std::string Str(std::int32_t v) { return std::to_string(v); }
// Answers of several calls in the order given, joined by spaces.
std::string Calls(std::initializer_list<std::function<std::string()>> calls) {
  // The calls arrive as functions so that they run in this loop, one after another. Passed as
  // plain arguments or operands they could be evaluated in another order, which would change the
  // answer when one call affects the next.
  std::string out;
  for (const auto& c : calls) {
    if (!out.empty()) out += ' ';
    out += c();
  }
  return out;
}

}  // namespace

// The rules' edge cases, one row each: the record before, the call, its answer and every part of
// the record it may touch afterwards.
TEST_F(Economy, EdgeCasesOfTheRules) {
  using U = Consts::UserInfo;
  struct Case {
    const char* name;
    std::function<void(U&)> before;
    std::function<std::string(MainManager&)> call;
    // The result as text, so that one table can hold numbers, booleans and several answers in a
    // row. Calls that return nothing answer "ok".
    std::string answer;
    // Totals after the call, not differences. A fresh record has 100 gold, 3 shields and a bar at
    // 0, so a row that touches none of them still lists 100, 3, 0.
    std::int32_t gold, shields, rewardScore;
    std::vector<std::int32_t> stars;
    // The expected saveCount. Refused calls expect 0, and so do some that change the record, such
    // as AddRewardPresentScore, which leaves saving to its caller.
    std::int32_t writes;
    std::vector<std::string> sounds;
  };
  // Captures the list by value, since the returned function runs long after this one has ended.
  const auto stars = [](std::vector<std::int32_t> s) { return [s](U& u) { u.starList = s; }; };
  // With this value the stage condition no longer holds interstitials back, so the pacing rows
  // work on an empty star list. There, two calls with 0 answer false then true and leave the
  // counter at 0, while 0 then -1 answer false twice and leave 180.
  const auto reviewsDone = [](U& u) { u.reviewCount = 2; };
  // Worked rows: three stars from nothing give 4 + 8 + 16 + 24 = 52, and from one star 4 + 16 + 24
  // = 44. Skipped stages are filled with 1 star but earn no points, so stage 3 with 2 stars gives
  // 4 + 8 + 16 = 28. On the bar, 50 + 52 = 102 passes 60 and pays 10 gold, while 670 + 52 = 722
  // restarts at 722 - 680 = 42 and pays 2 shields.
  const Case cases[] = {
      // Stage clears: points are 4 per clear plus 8, 16, 24 for each star gained.
      {"first clear, 3 stars", {}, [](MainManager& m) { return Str(m.ClearStage(1, 3)); }, "52", 100, 3, 52, {3}, 1, {}},
      {"first clear, 0 stars keeps 1", {}, [](MainManager& m) { return Str(m.ClearStage(1, 0)); }, "12", 100, 3, 12, {1}, 1, {}},
      {"replay at 3 with 1", stars({3}), [](MainManager& m) { return Str(m.ClearStage(1, 1)); }, "4", 100, 3, 4, {3}, 1, {}},
      {"1 star raised to 3", stars({1}), [](MainManager& m) { return Str(m.ClearStage(1, 3)); }, "44", 100, 3, 44, {3}, 1, {}},
      {"stage 3 after [2] fills with 1", stars({2}), [](MainManager& m) { return Str(m.ClearStage(3, 2)); }, "28", 100, 3, 28, {2, 1, 2}, 1, {}},
      {"stage 3 after [2], 0 stars", stars({2}), [](MainManager& m) { return Str(m.ClearStage(3, 0)); }, "12", 100, 3, 12, {2, 1, 1}, 1, {}},
      {"stage 0 is no stage", {}, [](MainManager& m) { return Str(m.ClearStage(0, 3)); }, "0", 100, 3, 0, {}, 0, {}},
      {"star count 7 counts as 3", {}, [](MainManager& m) { return Str(m.ClearStage(1, 7)); }, "52", 100, 3, 52, {3}, 1, {}},
      // Reward bar: completed steps pay, the bar restarts after 680.
      {"bar 50 + 52 pays step 0", [](U& u) { u.rewardScore = 50; }, [](MainManager& m) { return Str(m.ClearStage(1, 3)); }, "52", 110, 3, 102, {3}, 1, {}},
      {"bar 670 + 52 pays step 8", [](U& u) { u.rewardScore = 670; }, [](MainManager& m) { return Str(m.ClearStage(1, 3)); }, "52", 100, 5, 42, {3}, 1, {}},
      {"one whole cycle pays every step", {}, [](MainManager& m) { return m.AddRewardPresentScore(680), std::string("ok"); }, "ok", 200, 6, 0, {}, 0, {}},
      {"bar 59 + 1 pays exactly at 60", [](U& u) { u.rewardScore = 59; }, [](MainManager& m) { return m.AddRewardPresentScore(1), std::string("ok"); }, "ok", 110, 3, 60, {}, 0, {}},
      // Continues are priced, never charged.
      {"ContinueGold(0)", {}, [](MainManager& m) { return Str(m.ContinueGold(0)); }, "200", 100, 3, 0, {}, 0, {}},
      {"ContinueGold(9)", {}, [](MainManager& m) { return Str(m.ContinueGold(9)); }, "1100", 100, 3, 0, {}, 0, {}},
      {"ContinueGold(25)", {}, [](MainManager& m) { return Str(m.ContinueGold(25)); }, "1100", 100, 3, 0, {}, 0, {}},
      // Challenge: 2 * m(m+1)/2.
      {"ClearChallenge(0)", {}, [](MainManager& m) { return m.ClearChallenge(0), std::string("ok"); }, "ok", 100, 3, 0, {}, 1, {}},
      {"ClearChallenge(5)", {}, [](MainManager& m) { return m.ClearChallenge(5), std::string("ok"); }, "ok", 130, 3, 0, {}, 1, {}},
      {"multi win", {}, [](MainManager& m) { return m.ClearMulti(true), std::string("ok"); }, "ok", 130, 3, 0, {}, 1, {}},
      {"multi loss", {}, [](MainManager& m) { return m.ClearMulti(false), std::string("ok"); }, "ok", 100, 3, 0, {}, 0, {}},
      // Items.
      {"BuyItem(1) is no item", [](U& u) { u.gold = 5000; }, [](MainManager& m) { return Str(m.BuyItem(1)); }, "false", 5000, 3, 0, {}, 0, {}},
      {"BuyItem(0) with 150", [](U& u) { u.gold = 150; }, [](MainManager& m) { return Str(m.BuyItem(0)); }, "false", 150, 3, 0, {}, 0, {}},
      {"BuyItem(0) with 200", [](U& u) { u.gold = 200; }, [](MainManager& m) { return Str(m.BuyItem(0)); }, "true", 0, 4, 0, {}, 1, {}},
      {"UseItem(0)", {}, [](MainManager& m) { return Str(m.UseItem(0)); }, "true", 100, 2, 0, {}, 1, {"Sounds/SFX/Sn22"}},
      {"UseItem(0) with none", [](U& u) { u.itemList = {0}; }, [](MainManager& m) { return Str(m.UseItem(0)); }, "false", 100, 0, 0, {}, 0, {}},
      {"gold pack 2", {}, [](MainManager& m) { return m.BuyInapp(2), std::string("ok"); }, "ok", 1200, 3, 0, {}, 1, {"Sounds/SFX/Sn11"}},
      // Cars.
      {"SetCarIndex not owned", {}, [](MainManager& m) { return Str(m.SetCarIndex(4)); }, "false", 100, 3, 0, {}, 0, {}},
      {"SetCarIndex owned", [](U& u) { u.carList[4] = true; }, [](MainManager& m) { return Str(m.SetCarIndex(4) && m.GetCarIndex() == 4); }, "true", 100, 3, 0, {}, 1, {"Sounds/SFX/Sn12"}},
      {"BuyCar(1) with 1000", [](U& u) { u.gold = 1000; }, [](MainManager& m) { return Str(m.BuyCar(1) && m.GetHaveACar(1) && m.GetCarIndex() == 0); }, "true", 0, 3, 0, {}, 1, {"Sounds/SFX/Sn10"}},
      {"BuyCar(1) with 999", [](U& u) { u.gold = 999; }, [](MainManager& m) { return Str(m.BuyCar(1)); }, "false", 999, 3, 0, {}, 0, {}},
      {"BuyCar of an owned car", [](U& u) { u.gold = 5000; }, [](MainManager& m) { return Str(m.BuyCar(0)); }, "false", 5000, 3, 0, {}, 0, {}},
      {"BuyCar(16) is no car", [](U& u) { u.gold = 5000; }, [](MainManager& m) { return Str(m.BuyCar(16)); }, "false", 5000, 3, 0, {}, 0, {}},
      // Interstitial pacing.
      {"SetFullAds(0) twice", reviewsDone, [](MainManager& m) { return Calls({[&] { return Str(m.SetFullAds(0)); }, [&] { return Str(m.SetFullAds(0)); }, [&] { return Str(m.adsFullPoint()); }}); }, "false true 0", 100, 3, 0, {}, 0, {}},
      {"SetFullAds(-1)", reviewsDone, [](MainManager& m) { return Calls({[&] { return Str(m.SetFullAds(0)); }, [&] { return Str(m.SetFullAds(-1)); }, [&] { return Str(m.adsFullPoint()); }}); }, "false false 180", 100, 3, 0, {}, 0, {}},
      {"SetFullAds(1) every time", reviewsDone, [](MainManager& m) { return Calls({[&] { return Str(m.SetFullAds(1)); }, [&] { return Str(m.SetFullAds(2)); }, [&] { return Str(m.SetFullAds(3)); }}); }, "true true false", 100, 3, 0, {}, 0, {}},
      {"no interstitial before stage 5", stars({3, 3, 3, 3}), [](MainManager& m) { return Str(m.SetFullAds(1)); }, "false", 100, 3, 0, {3, 3, 3, 3}, 0, {}},
      {"interstitial once stage 5 is in", stars({3, 3, 3, 3, 1}), [](MainManager& m) { return Str(m.SetFullAds(1)); }, "true", 100, 3, 0, {3, 3, 3, 3, 1}, 0, {}},
      {"after 'later', wait for stage 10", [](U& u) { u.reviewCount = 1; u.starList.assign(9, 2); }, [](MainManager& m) { return Str(m.SetFullAds(1)); }, "false", 100, 3, 0, std::vector<std::int32_t>(9, 2), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager and an empty folder for each row, so rows can be added, removed or reordered
    // without changing the others.
    MainManager* m = Fresh(c.before);
    EXPECT_EQ(c.call(*m), c.answer);
    // A reference to the live record, so the checks below see the state after the call.
    const U& u = m->GetUserInfo();
    EXPECT_EQ(u.gold, c.gold);
    EXPECT_EQ(u.itemList.at(0), c.shields);
    EXPECT_EQ(u.rewardScore, c.rewardScore);
    EXPECT_EQ(u.starList, c.stars);
    EXPECT_EQ(u.saveCount, c.writes);
    EXPECT_EQ(g_sounds, c.sounds);
    // Whatever was written is the record in memory.
    if (c.writes > 0) {
      // Compares the whole document, which catches a field changed after the last save as well as
      // one that was not written.
      EXPECT_EQ(Stored("Json/userInfo.json"), Consts::ToDocument(u));
    } else {
      // Fresh removed the folder, so a file found here can only come from a save that saveCount
      // did not count.
      EXPECT_FALSE(Has("Json/userInfo.json"));
    }
  }
}

TEST_F(Economy, GeneratedOpponentNamesCarryANumberFrom0To999) {
  MainManager* m = Fresh();
  // Two draws make a name, first the index into the list and then the number: 1 and 0 give Aiden0,
  // 59 and 999 give Gavin999, 0 and 7 give Sophia7.
  ScriptDraws({1, 0, 59, 999, 0, 7});
  EXPECT_EQ(m->GetMultiFakeName(), "Aiden0");
  EXPECT_EQ(m->GetMultiFakeName(), "Gavin999");
  EXPECT_EQ(m->GetMultiFakeName(), "Sophia7");

  // Goes back to the built-in random source. The script is used up by now and would answer each
  // draw with its lower bound, so the loop would see one name 3000 times.
  MainManager::randomSource = nullptr;
  // Accepts a lone 0 or one to three digits without a leading zero, which is exactly 0 to 999.
  const std::regex shape("([A-Za-z]+)(0|[1-9][0-9]{0,2})");
  const std::set<std::string> names(MetaInfo::multiFakeName.begin(), MetaInfo::multiFakeName.end());
  std::set<std::string> nations, seenNames;
  std::set<std::int32_t> maps;
  // Enough rounds to see every value: with even draws, the chance of missing one given map of 50
  // is (49/50)^3000, about 5e-27.
  for (int i = 0; i < 3000; ++i) {
    const std::string n = m->GetMultiFakeName();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(n, parts, shape)) << n;
    EXPECT_TRUE(names.count(parts[1])) << n;
    seenNames.insert(parts[1]);
    nations.insert(m->GetMultiFakeNation());
    maps.insert(m->GetMultiStage());
  }
  // Each name seen was already found in the list, so equal sizes mean that the two sets are the
  // same.
  EXPECT_EQ(seenNames.size(), names.size());
  EXPECT_EQ(nations, (std::set<std::string>{"us", "gb", "cc", "ca"}));
  EXPECT_EQ(*maps.begin(), 1);
  EXPECT_EQ(*maps.rbegin(), 50);
  // The set is sorted, so a first value of 1, a last of 50 and 50 entries leave no gap.
  EXPECT_EQ(maps.size(), 50u);
}

TEST_F(Economy, StageCoinsPayOnceAndTheChallengeKeepsNoRecord) {
  MainManager* m = Fresh();
  EXPECT_TRUE(m->GetStageCoinIsRemain(2, 5));
  // Merely asking about stage 2 extends the list to two entries, stage s being kept at index s -
  // 1. It does not save: the two saves counted below belong to the two coins.
  EXPECT_EQ(m->GetUserInfo().stageGoldList, (std::vector<std::int32_t>{0, 0}));
  m->GetStageCoinItem(2, 5);
  m->GetStageCoinItem(2, 31);
  EXPECT_EQ(m->GetUserGold(), 120);
  EXPECT_FALSE(m->GetStageCoinIsRemain(2, 5));
  EXPECT_FALSE(m->GetStageCoinIsRemain(2, 31));
  EXPECT_TRUE(m->GetStageCoinIsRemain(2, 4));
  // Coin i is bit i, so coins 5 and 31 give 0x80000020. Bit 31 is the sign bit of the stored
  // number, hence the unsigned shift; the value reads as -2147483616.
  EXPECT_EQ(m->GetUserInfo().stageGoldList[1], static_cast<std::int32_t>((1u << 5) | (1u << 31)));
  EXPECT_EQ(m->GetUserInfo().saveCount, 2);

  // The challenge (stage 0): coins always there, pay, leave the coin list alone, nothing alarming.
  const size_t before = engine::Log::All().size();
  EXPECT_TRUE(m->GetStageCoinIsRemain(0, 0));
  m->GetStageCoinItem(0, 0);
  EXPECT_TRUE(m->GetStageCoinIsRemain(0, 0));
  EXPECT_TRUE(m->GetStageCoinIsRemain(-3, 2));
  EXPECT_EQ(engine::Log::All().size(), before);
  // 120 + 10: the challenge coin pays like the others although nothing records that it was taken.
  EXPECT_EQ(m->GetUserGold(), 130);
  EXPECT_EQ(m->GetUserInfo().stageGoldList.size(), 2u);

  // Index 32 and up has no bit: always there, nothing stored, one log line however often.
  EXPECT_TRUE(m->GetStageCoinIsRemain(7, 32));
  m->GetStageCoinItem(7, 40);
  EXPECT_TRUE(m->GetStageCoinIsRemain(7, 40));
  // Stage 7 is not added either, unlike the question about stage 2 above: an index without a bit
  // is turned away before the list grows.
  EXPECT_EQ(m->GetUserInfo().stageGoldList.size(), 2u);
  EXPECT_EQ(LogWith("has no bit in the coin record").size(), 1u);

  // What was taken stays taken after a restart.
  Restart();
  // Instance() starts a new manager after the restart, so this answer comes from the saved file
  // and not from memory.
  EXPECT_FALSE(MainManager::Instance()->GetStageCoinIsRemain(2, 5));
}

TEST_F(Economy, ReviewPromptOpensAtStage5ThenAfterLaterAtStage10) {
  // Four stages is one short of the condition, so the clear of stage 5 alone opens the prompt.
  MainManager* m = Fresh([](Consts::UserInfo& u) { u.starList.assign(4, 3); });
  EXPECT_FALSE(m->GetCanReviewPopup());
  m->ClearStage(5, 1);
  EXPECT_TRUE(m->GetCanReviewPopup());
  m->SetReview(false);
  EXPECT_EQ(m->GetUserInfo().reviewCount, 1);
  EXPECT_FALSE(m->GetCanReviewPopup());
  // The list holds five stages here, so this clear also fills 6 to 9 and brings it to the ten that
  // the second prompt waits for.
  m->ClearStage(10, 2);
  EXPECT_TRUE(m->GetCanReviewPopup());
  m->SetReview(true);
  EXPECT_EQ(m->GetUserInfo().reviewCount, 3);
  EXPECT_FALSE(m->GetCanReviewPopup());
  // Two clears and two review answers, one save each; asking whether the prompt may open saves
  // nothing.
  EXPECT_EQ(m->GetUserInfo().saveCount, 4);
}

TEST_F(Economy, TimeRewardNeedsMoreThan600Seconds) {
  std::int64_t now = 638000000000000000LL;
  // Captures now by reference, so adding to it moves the manager's clock. The source is static and
  // outlives this test, so it has to be reset before now goes out of scope.
  MainManager::clockSource = [&now] { return now; };
  MainManager* m = Fresh();
  EXPECT_TRUE(m->GetCanGetTimeReward());  // ticks 0, the year 1
  EXPECT_TRUE(m->GetTimeReward());
  EXPECT_EQ(m->GetUserGold(), 120);
  EXPECT_EQ(m->GetUserInfo().lastAccessTimeReward, now);
  // A tick is 100 ns, so 10,000,000 make a second. This lands on exactly 600 seconds, which is
  // still too early.
  now += 600LL * 10000000LL;
  EXPECT_FALSE(m->GetTimeReward());
  // One tick past the limit pays. It also shows that the refused attempt did not restart the wait,
  // or 600 more seconds would be needed.
  now += 1;
  EXPECT_TRUE(m->GetTimeReward());
  EXPECT_EQ(m->GetUserGold(), 140);
  // Three claims after the start but two saves, as the refused one writes nothing.
  EXPECT_EQ(m->GetUserInfo().saveCount, 2);

  // The real clock is local time in ticks since the year 1: well past 2020.
  MainManager::clockSource = nullptr;
  EXPECT_GT(game::LocalNowTicks(), 637134336000000000LL);
}

TEST_F(Economy, ScoreCountersVideoFlagsAndSettings) {
  MainManager* m = Fresh([](Consts::UserInfo& u) { u.score.clear(); });
  // The list is empty, so adding to counter 1 first has to create counter 0 with value 0. The next
  // call then raises that to 1 and leaves the 7 alone.
  m->SetAddScore(1, 7);
  m->SetAddScore(0, 1);
  EXPECT_EQ(m->GetUserInfo().score, (std::vector<std::int32_t>{1, 7}));
  EXPECT_EQ(m->GetUserInfo().saveCount, 2);

  EXPECT_FALSE(m->ShowVideoAds());
  m->SetVideoAds(true, 1);
  // Slot 5 does not exist, so this must not clear the flag set for slot 1.
  m->SetVideoAds(false, 5);
  // A successful show uses up the ready flag, so the order of these three checks matters: the flag
  // reads false afterwards and a second show is refused.
  EXPECT_TRUE(m->ShowVideoAds());
  EXPECT_FALSE(m->adsVideoReady1());
  EXPECT_FALSE(m->ShowVideoAds());
  m->SetVideoAds(true, 0);
  EXPECT_TRUE(m->ShowVideoAds());

  // The settings are saved to their own file, hardwareInfo.json, so saveCount of the user record
  // stays at the 2 from the score calls.
  m->SetAudioBgm(false);
  m->SetAudioBgm(true);
  // Start-up set the volume from the settings first.
  EXPECT_EQ(g_bgmVolumes, (std::vector<float>{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(m->GetUserInfo().saveCount, 2);
  EXPECT_TRUE(Has("Json/hardwareInfo.json"));

  m->ChangeSocialMedia();
  EXPECT_EQ(m->GetSocialMedia(), 1);
  m->ChangeSocialMedia();
  EXPECT_EQ(m->GetSocialMedia(), 0);
}

TEST_F(Economy, LeaderboardsAndAchievementsReadTheCounters) {
  MainManager* m = Fresh([](Consts::UserInfo& u) {
    u.starList.assign(10, 2);
    // Counter 0 feeds the multiplayer board and counter 1 the challenge board. 5 sits exactly on
    // the MULTI5 limit and 24 is one short of CHAL25, so both sides of a limit are covered.
    u.score = {5, 24};
  });
  // -1 asks for all boards and an index for one of them. The star board adds up the list: 10
  // stages with 2 stars make 20.
  const auto boards = m->CheckLeaderboard(-1);
  ASSERT_EQ(boards.size(), 3u);
  EXPECT_EQ(boards[0].second, 20);
  EXPECT_EQ(boards[1].second, 5);
  EXPECT_EQ(boards[2].second, 24);
  EXPECT_EQ(m->CheckLeaderboard(2).size(), 1u);
  using A = Consts::ACHIEVEMENT;
  EXPECT_EQ(m->CheckAchievement(-1), (std::vector<A>{A::STAGE1, A::STAGE10, A::MULTI1, A::MULTI5, A::CHAL1}));
  EXPECT_TRUE(m->CheckAchievement(static_cast<int>(A::CHAL25)).empty());
}

TEST_F(Economy, CallCommandRunsOperationsAndRejectsBadArguments) {
  // The manager is not kept, because the console commands reach the same one through Instance().
  Fresh();
  struct Line {
    const char* command;
    std::vector<std::string> out;
  };
  // The lines run in order on one manager and build on each other. The first clear earns 52
  // points, short of the first reward step at 60, so gold is still 100 until AddGold makes it 125.
  const Line lines[] = {
      {"call ClearStage 1 3", {"52"}},
      {"call GetStageStar 1", {"3"}},
      {"call GetUserGold", {"100"}},
      {"call AddGold 25", {"ok"}},
      {"call GetUserGold", {"125"}},
      {"call BuyItem 1", {"false"}},
      {"call SetAudioEff false", {"ok"}},
      {"call GetAudioEff", {"false"}},
      {"call ContinueGold 25", {"1100"}},
      {"call CheckLeaderboard 0", {R"({"STAR":3})"}},
      {"call GetHaveACar 99", {"false"}},
      {"call ClearStage 1", {"usage: call ClearStage <stage> <stars>"}},
      {"call ClearStage one 3", {"usage: call ClearStage <stage> <stars>"}},
  };
  for (const Line& l : lines) {
    // One capture for each command, so that its output is compared alone and surplus lines count
    // as a failure.
    engine::Console::BeginCapture();
    engine::Console::Execute(l.command);
    EXPECT_EQ(engine::Console::EndCapture(), l.out) << l.command;
  }
  engine::Console::BeginCapture();
  engine::Console::Execute("call NoSuchThing");
  const auto out = engine::Console::EndCapture();
  ASSERT_FALSE(out.empty());
  // Checks the first line alone, so the command may print more after it.
  EXPECT_EQ(out[0], "call: no operation NoSuchThing");
  // The one save is from ClearStage 1 3. AddGold changes the record without saving, and the
  // rejected calls reach no operation that would.
  EXPECT_EQ(MainManager::Instance()->GetUserInfo().saveCount, 1);
}
