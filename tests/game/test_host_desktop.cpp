// The desktop host: a phone without the phone's services. What it logs and answers for each
// call, and the console commands that simulate the host and show what the game asked of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/Console.h"
#include "game/bridge/AdaptManager.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/HostLocale.h"
#include "tests/game/test_host_fixture.h"
#include "tests/game/test_records_fixture.h"

using namespace host_test;
using curbside::desktop::DesktopHost;
using game::HostActivity;
using game::HostArgs;

namespace {

// The price answer: message 4 followed by one price for each of the six gold packs, none of which
// can be bought here.
const std::string kNoPrices = "AdaptReceiveString 4|unavailable|unavailable|unavailable|unavailable|unavailable|unavailable";

// Runs calls against the real desktop host and catches its answers at both ends, the probe on the
// bridge's node and the listener.
class PhoneWithoutServices : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    bridge = Probe("AdaptManager");
    // The desktop host can only answer advert commands once it holds a listener. The traces of
    // this call are cleared right after, so each test starts with an empty journal and log.
    ASSERT_TRUE(HostActivity::Send("setListener", {&listener}));
    HostActivity::TakeJournal();
    engine::Log::Drain();
  }
  void TearDown() override {
    // A quit request outlives the test that made it, so it is cleared here for the tests that
    // follow.
    engine::Console::ClearQuit();
    HostTest::TearDown();
  }

  // The call, one frame for the answers to arrive, and the log of both.
  std::vector<std::string> Run(const std::string& method, const HostArgs& args) {
    // Clearing both ends first means that what they hold afterwards belongs to this call alone.
    bridge->got.clear();
    listener.messages.clear();
    EXPECT_TRUE(HostActivity::Send(method, args)) << method;
    // The log is taken once before the frame and once after it, and joined in that order, so the
    // line of the call itself stays at the front.
    auto log = engine::Log::Drain();
    engine::Engine::Frame();
    for (auto& l : engine::Log::Drain()) log.push_back(l);
    return log;
  }

  // Members are built before SetUp runs, so the desktop host is already installed when SetUp sends
  // setListener.
  ScopedHost scope{&DesktopHost::Instance()};
  RecordingListener listener;
  HostProbe* bridge = nullptr;
};

// Uses no fixture and installs nothing, so it sees the host the program has by default. It also
// relies on every earlier scope having put the previous host back.
TEST(DesktopHostStartup, IsTheHostUnlessATestInstallsAnother) {
  EXPECT_EQ(HostActivity::Current(), &DesktopHost::Instance());
}

TEST_F(PhoneWithoutServices, AnswersAsAPhoneWithoutTheServices) {
  // The two lists of answers are compared exactly, so an empty one means that no answer may come.
  // The logged parts need only be found somewhere in the log.
  struct Case {
    const char* what;
    std::string method;
    HostArgs args;
    std::vector<std::string> bridgeGets;
    std::vector<std::string> listenerGets;
    std::vector<std::string> logged;
  };
  // Refusals are real answers and not silence, so the game does not wait: a reward request comes
  // back as 11 with value 0, and advert commands 6 and 7 come back as 8 and 9 with flag 0.
  const std::vector<Case> cases = {
      {"reward request fails", "recv", {6, 0, 0, 0}, {"AdaptReceiveInt 11|0"}, {}, {"DesktopHost recv(6, 0, 0, 0)"}},
      {"app name", "recv", {1, 0, 0, 0}, {"AdaptReceiveString 0|Curbside"}, {}, {}},
      {"app version", "recv", {2, 0, 0, 0}, {std::string("AdaptReceiveString 1|") + DesktopHost::AppVersion()}, {}, {}},
      {"no store", "recv", {5, 3, 0, 0}, {kNoPrices}, {}, {"no store; gold pack 3 is not available"}},
      {"no sign-in", "recv", {3, 0, 0, 0}, {"AdaptReceive 6"}, {}, {}},
      {"signed out", "recv", {4, 0, 0, 0}, {"AdaptReceive 6"}, {}, {}},
      {"no reward video", "recv", {17, 0, 0, 0}, {"AdaptReceiveInt 11|0"}, {}, {}},
      {"no interstitial", "recv", {16, 0, 0, 0}, {}, {}, {}},
      {"not a saved game", "recv", {11, std::string(R"({"gold":5})")}, {}, {}, {"is not a progress document"}},
      {"toast to the log", "recv", {21, std::string("Opponent left")}, {}, {}, {"DesktopHost toast: Opponent left"}},
      {"quick toast", "recv", {22, std::string("Rematch?")}, {}, {}, {"DesktopHost toast: Rematch?"}},
      {"byte message", "recv", {28, game::HostBytes{1, 2}}, {}, {}, {"DesktopHost recv(28, 2 bytes)"}},
      {"video closed unwatched", "receiveQuenxMessage", {std::string(R"({"cmd":"6"})")}, {},
       {R"({"cmd":"8","flag":"0"})"}, {}},
      {"interstitial closed", "receiveQuenxMessage", {std::string(R"({"cmd":"7"})")}, {},
       {R"({"cmd":"9","flag":"0"})"}, {}},
      {"advert set-up", "receiveQuenxMessage", {std::string(R"({"cmd":"2","exit":"0"})")}, {}, {}, {}},
      {"banner", "receiveQuenxMessage", {std::string(R"({"cmd":"10"})")}, {}, {}, {}},
      {"not a command", "receiveQuenxMessage", {std::string("cmd=6")}, {}, {}, {"not an advert command"}},
      {"more games", "MoreGame", {}, {}, {}, {"DesktopHost MoreGame()"}},
      {"pause advert", "ShowPuseAD", {}, {}, {}, {"DesktopHost ShowPuseAD()"}},
      {"stage chosen", "SelectGuan", {}, {}, {}, {"DesktopHost SelectGuan()"}},
      {"car chosen", "SelectCar", {}, {}, {}, {"DesktopHost SelectCar()"}},
      {"pedal touch", "VURMEK", {}, {}, {}, {"DesktopHost VURMEK()"}},
  };
  for (auto& c : cases) {
    const auto log = Run(c.method, c.args);
    EXPECT_EQ(bridge->got, c.bridgeGets) << c.what;
    EXPECT_EQ(listener.messages, c.listenerGets) << c.what;
    for (auto& part : c.logged) EXPECT_TRUE(LogHas(log, part)) << c.what << ": " << part;
    // Every call has its log line, first.
    ASSERT_FALSE(log.empty()) << c.what;
    // Searching backwards from position 0 can match at the very start only, so a result of 0 means
    // that the line begins with the call.
    EXPECT_EQ(log[0].rfind("DesktopHost " + c.method + "(", 0), 0u) << c.what << ": " << log[0];
  }
  // The newest toast stands last, and no case after the quick toast shows another.
  EXPECT_EQ(DesktopHost::Instance().toasts().back(), "Rematch?");
}

TEST_F(PhoneWithoutServices, NothingEverGrantsWhatThePhoneCannotGive) {
  // Whatever the game sends, the desktop never reports a sign-in, a ready or watched video, a
  // purchase or a reward of gold, and never completes an advert.
  for (std::int32_t type = -1; type <= 33; ++type) {
    // Each type is tried with both argument shapes, numbers and text. Run also expects Send to
    // succeed, so the desktop host has to take even the types it has no answer for.
    for (const HostArgs& args : {HostArgs{type, 1, 1, 1}, HostArgs{type, std::string("1")}}) {
      Run("recv", args);
      for (auto& got : bridge->got) {
        for (const char* granted : {"AdaptReceive 5", "AdaptReceive 7", "AdaptReceive 8", "AdaptReceiveInt 9|"})
          EXPECT_NE(got.rfind(granted, 0), 0u) << type << ": " << got;
        // A reward answer is allowed, but only with the value 0.
        if (got.rfind("AdaptReceiveInt 11|", 0) == 0) {
          EXPECT_EQ(got, "AdaptReceiveInt 11|0");
        }
      }
    }
  }
  // Commands without an answer leave the inner loop empty and pass; each answer that does come has
  // to carry flag 0.
  for (int cmd = 0; cmd <= 12; ++cmd) {
    Run("receiveQuenxMessage", {R"({"cmd":")" + std::to_string(cmd) + R"("})"});
    for (auto& m : listener.messages) EXPECT_NE(m.find(R"("flag":"0")"), std::string::npos) << cmd << ": " << m;
  }
}

TEST_F(PhoneWithoutServices, SecretsNeverReachTheLogInTheClear) {
  const auto log = Run("receiveQuenxMessage", {std::string(R"({"cmd":"5","purchaseToken":"opaque-4711","authCode":"zz-99"})")});
  // Looks through the whole log and not just the lines of this call, so a value written by any
  // other code on the way would be found too.
  for (auto& line : engine::Log::All()) {
    EXPECT_EQ(line.find("opaque-4711"), std::string::npos) << line;
    EXPECT_EQ(line.find("zz-99"), std::string::npos) << line;
  }
  // The member's name stays readable and its value alone is replaced, so the log still shows what
  // kind of call was made.
  EXPECT_TRUE(LogHas(log, R"(\"purchaseToken\":\"***\")"));
}

TEST_F(PhoneWithoutServices, ExitClosesTheApplication) {
  EXPECT_FALSE(engine::Console::quitRequested());
  Run("Exit", {});
  EXPECT_TRUE(engine::Console::quitRequested());
}

TEST_F(PhoneWithoutServices, HostCommandSimulatesTheHostsCalls) {
  auto* more = Probe("MoreManager");
  auto* garage = Probe("Garage");
  // Paint is none of the bridge's methods, so the probe is told to answer to it.
  garage->methods = {"Paint"};
  engine::Console::BeginCapture();
  // A bare method name is enough where the command knows its target: the first three go to
  // AdaptManager, the next to MoreManager, and sendToQuenx to the listener. Any other node is
  // written as Node.Method. Pairs such as cmd=8 flag=1 are turned into a JSON object with text
  // values.
  engine::Console::ExecuteScript(
      "host AdaptReceiveInt 2|2; host AdaptReceiveString \"12|kr|Big Driver\"; host AdaptReceive 17;"
      "host NativeInstallPackage com.example.cars; host sendToQuenx cmd=8 flag=1; host Garage.Paint red blue");
  const auto queued = engine::Console::EndCapture();
  EXPECT_TRUE(bridge->got.empty()) << "delivered at the next frame, not inside the command";
  engine::Engine::Frame();
  EXPECT_EQ(bridge->got, (std::vector<std::string>{"AdaptReceiveInt 2|2", "AdaptReceiveString 12|kr|Big Driver",
                                                   "AdaptReceive 17"}));
  EXPECT_EQ(more->got, (std::vector<std::string>{"NativeInstallPackage com.example.cars"}));
  EXPECT_EQ(listener.messages, (std::vector<std::string>{R"({"cmd":"8","flag":"1"})"}));
  EXPECT_EQ(garage->got, (std::vector<std::string>{"Paint red blue"}));
  // One confirmation for each of the six commands, naming the node the call was queued for.
  ASSERT_EQ(queued.size(), 6u);
  EXPECT_EQ(queued[0], "queued AdaptManager.AdaptReceiveInt 2|2");

  // Raw text reaches the listener as it is, so broken answers can be tried too.
  engine::Console::BeginCapture();
  engine::Console::Execute("host sendToQuenx not json");
  engine::Console::EndCapture();
  engine::Engine::Frame();
  EXPECT_EQ(listener.messages.back(), "not json");

  // In turn: no arguments, a bare name the command does not know, an empty node name and an empty
  // method name.
  for (const char* bad : {"host", "host Nothing 1", "host .AdaptReceive 1", "host Garage. x"}) {
    engine::Console::BeginCapture();
    engine::Console::Execute(bad);
    EXPECT_TRUE(LogHas(engine::Console::EndCapture(), "usage: host")) << bad;
  }
  EXPECT_EQ(HostActivity::pendingCount(), 0u) << "bad commands queue nothing";
}

TEST_F(PhoneWithoutServices, ListenerCommandNeedsTheDesktopsListener) {
  FakeHostActivity fake;
  // The listener was handed to the desktop host in SetUp, but now the fake is the current host, so
  // the command has to refuse and not reach past it.
  ScopedHost other(&fake);
  engine::Console::BeginCapture();
  engine::Console::Execute("host sendToQuenx cmd=8 flag=1");
  EXPECT_EQ(engine::Console::EndCapture(), (std::vector<std::string>{"host: no listener was handed to the host"}));
  EXPECT_EQ(HostActivity::pendingCount(), 0u);
}

TEST_F(PhoneWithoutServices, HostlogPrintsTheGamesCallsSinceTheLastOne) {
  HostActivity::Send("SelectGuan");
  HostActivity::Send("recv", {21, std::string("Well parked")});
  engine::Console::BeginCapture();
  engine::Console::Execute("hostlog");
  // Printing empties the journal, so this second call adds no line to the output.
  engine::Console::Execute("hostlog");
  HostActivity::Send("VURMEK");
  // A call that the contract refuses is not written to the journal, so it does not show up in the
  // last print.
  HostActivity::Send("NotInTheContract");
  engine::Console::Execute("hostlog");
  const auto out = engine::Console::EndCapture();
  EXPECT_EQ(out, (std::vector<std::string>{"SelectGuan()", R"(recv(21, "Well parked"))", "VURMEK()"}));
}

}  // namespace

// ---------------------------------------------------------------- locale, settings, saved games

namespace {

using curbside::desktop::HostLocale;

TEST(DesktopLocale, TheLocaleNamesTheLanguageAndEnglishWhenNoneMatches) {
  // The first three fields are the variables in their order of precedence, and an empty one counts
  // as not set. The last field names the variable that decided, or is empty when none did.
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::int32_t language;
    const char* nation;
    const char* source;
  };
  // The charset after a dot and the modifier after @ are ignored, and so is letter case. Language
  // and country are judged apart: sr_RS falls back to English, 1, but keeps rs, while de_DEU keeps
  // German, 5, but gives no country because DEU is not a two-letter code. A C in LC_ALL is a
  // choice of its own and hides the variables below it.
  const Case cases[] = {
      {"", "", "de_DE.UTF-8", 5, "de", "LANG"},
      {"", "", "C", 1, "", "LANG"},
      {"", "", "POSIX", 1, "", "LANG"},
      {"", "", "C.UTF-8", 1, "", "LANG"},
      {"", "", "", 1, "", ""},
      {"", "", "nb_NO.UTF-8", 1, "no", "LANG"},
      {"", "", "en_US.UTF-8", 1, "us", "LANG"},
      {"fr_FR.UTF-8", "", "de_DE.UTF-8", 8, "fr", "LC_ALL"},
      {"C", "ja_JP.UTF-8", "de_DE.UTF-8", 1, "", "LC_ALL"},
      {"", "ja_JP.UTF-8", "de_DE.UTF-8", 2, "jp", "LC_MESSAGES"},
      {"", "", "ko_KR.eucKR", 0, "kr", "LANG"},
      {"", "", "zh_CN.UTF-8", 3, "cn", "LANG"},
      {"", "", "zh_SG", 3, "sg", "LANG"},
      {"", "", "zh_TW.Big5", 4, "tw", "LANG"},
      {"", "", "zh_HK.UTF-8", 4, "hk", "LANG"},
      {"", "", "it_IT@euro", 6, "it", "LANG"},
      {"", "", "es_MX.UTF-8", 7, "mx", "LANG"},
      {"", "", "id_ID.UTF-8", 9, "id", "LANG"},
      {"", "", "in_ID", 9, "id", "LANG"},
      {"", "", "pt_BR.UTF-8", 10, "br", "LANG"},
      {"", "", "pt-PT", 10, "pt", "LANG"},
      {"", "", "vi_VN", 11, "vn", "LANG"},
      {"", "", "tr_TR.UTF-8", 12, "tr", "LANG"},
      {"", "", "th_TH.TIS-620", 13, "th", "LANG"},
      {"", "", "ru_RU.KOI8-R", 14, "ru", "LANG"},
      {"", "", "hi_IN", 15, "in", "LANG"},
      {"", "", "sr_RS@latin", 1, "rs", "LANG"},
      {"", "", "DE_de", 5, "de", "LANG"},
      {"", "", "german", 1, "", "LANG"},
      {"", "", "de_DEU", 5, "", "LANG"},
  };
  for (const auto& c : cases) {
    std::string source;
    // Two steps: the first picks which variable counts, the second reads language and country out
    // of its text.
    const std::string locale(curbside::desktop::PickLocale(c.lcAll, c.lcMessages, c.lang, &source));
    const HostLocale got = curbside::desktop::ParseLocale(locale);
    EXPECT_EQ(got.language, c.language) << c.lcAll << "/" << c.lcMessages << "/" << c.lang;
    EXPECT_EQ(got.nation, c.nation) << c.lang;
    EXPECT_EQ(source, c.source) << c.lang;
  }
}

// Sets the locale variables for a test and puts them back afterwards.
class ScopedLocale {
 public:
  // A null argument unsets the variable, so the locale of the machine that runs the test cannot
  // slip in.
  ScopedLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    // The old values are copied before anything is set. A variable that did not exist is kept as
    // the mark \x01, which tells it apart from one that was set but empty.
    for (const char* name : kNames) saved_.emplace_back(std::getenv(name) ? std::getenv(name) : "\x01");
    Set("LC_ALL", lcAll);
    Set("LC_MESSAGES", lcMessages);
    Set("LANG", lang);
  }
  ~ScopedLocale() {
    // A marked variable is unset again and not left behind as an empty one.
    for (size_t i = 0; i < 3; ++i) Set(kNames[i], saved_[i] == "\x01" ? nullptr : saved_[i].c_str());
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::string> saved_;
};

// Sets one environment variable (null: unset) for a test and puts it back afterwards.
class ScopedVariable {
 public:
  // Keeps the pointer to the name and not a copy, so the name has to outlive this object, as a
  // string literal does.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(saved_ ? saved_->c_str() : nullptr); }

 private:
  void Set(const char* value) {
    if (value) ::setenv(name_, value, 1);
    else ::unsetenv(name_);
  }
  const char* name_;
  // Empty means that the variable did not exist before, which is different from an empty text.
  std::optional<std::string> saved_;
};

// A data folder of its own, the desktop host installed, a probe on the bridge's node.
class DesktopServices : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    // Calls left over from before are delivered now, while the probe does not exist yet, so they
    // cannot turn up among its answers.
    HostActivity::DeliverPending();
    HostActivity::TakeJournal();
    bridge = engine::Node::Create("AdaptManager")->AddComponent<host_test::HostProbe>();
  }
  // Runs one frame and returns what the probe got in it. Anything received earlier is dropped, so
  // call this once after each step that is to be checked.
  std::vector<std::string> Answers() {
    bridge->got.clear();
    engine::Engine::Frame();
    return bridge->got;
  }
  DesktopHost& host = DesktopHost::Instance();
  host_test::ScopedHost scope{&DesktopHost::Instance()};
  host_test::HostProbe* bridge = nullptr;
};

TEST_F(DesktopServices, StartReportsWhatAPhonesHostReports) {
  // The two variables that would win over LANG are unset, so LANG alone decides.
  ScopedLocale locale(nullptr, nullptr, "de_DE.UTF-8");
  host.Start();
  EXPECT_EQ(Answers(), (std::vector<std::string>{
                           "AdaptReceiveString 0|Curbside",
                           std::string("AdaptReceiveString 1|") + DesktopHost::AppVersion(),
                           "AdaptReceiveInt 2|5",
                           "AdaptReceiveString 3|de",
                           kNoPrices,
                       }));
  // From the build: the version is the project's.
  EXPECT_STREQ(DesktopHost::AppName(), "Curbside");
  // Digits and dots only, with exactly two dots: the form 1.2.3.
  EXPECT_TRUE(std::string(DesktopHost::AppVersion()).find_first_not_of("0123456789.") == std::string::npos);
  EXPECT_EQ(std::count(DesktopHost::AppVersion(), DesktopHost::AppVersion() + std::strlen(DesktopHost::AppVersion()), '.'), 2);
  // Each answer is a line of hostlog.
  const auto journal = HostActivity::TakeJournal();
  // The journal also holds the host's answers, marked with "host" in front. The order is that of
  // the list above, so index 2 is the language.
  ASSERT_EQ(journal.size(), 5u);
  EXPECT_EQ(journal[2], R"(host AdaptManager.AdaptReceiveInt("2|5"))");
  // The host and the game each keep this text in a constant of their own, so a change to one has
  // to be made to the other.
  EXPECT_EQ(std::string(DesktopHost::kPriceUnavailable), game::AdaptManager::kPriceUnavailable);
}

TEST_F(DesktopServices, TheLanguageChoiceIsRememberedInTheHostsOwnFile) {
  ScopedLocale locale("de_DE.UTF-8", nullptr, nullptr);
  // Both records are taken as one text before the choice, to be compared after it.
  const std::string records = Stored("Json/userInfo.json") + Stored("Json/hardwareInfo.json");
  // Language 13 is Thai, as in the locale table above. The file keeps the code th and not the
  // number.
  ASSERT_TRUE(HostActivity::Send("recv", {32, 13, 0, 0}));
  EXPECT_EQ(Answers(), (std::vector<std::string>{"AdaptReceiveInt 2|13"}));
  EXPECT_EQ(Stored("Host/settings.json"), R"({"language":"th"})");
  EXPECT_EQ(Stored("Json/userInfo.json") + Stored("Json/hardwareInfo.json"), records) << "the game's records keep their format";

  // The choice wins over the locale at the next start; a choice outside the 16 changes nothing.
  ASSERT_TRUE(HostActivity::Send("recv", {32, 16, 0, 0}));
  EXPECT_TRUE(Answers().empty());
  EXPECT_EQ(Stored("Host/settings.json"), R"({"language":"th"})");
  host.Start();
  // The third answer of a start is the language. It is 13 although the locale still says German,
  // which would be 5.
  EXPECT_EQ(Answers().at(2), "AdaptReceiveInt 2|13");

  // A damaged settings file: the locale decides, with a log line.
  Store("Host/settings.json", R"({"language":"klingon"})");
  engine::Log::Drain();
  EXPECT_EQ(host.Language(), 5);
  EXPECT_TRUE(host_test::LogHas(engine::Log::Drain(), "holds no language the host knows"));
}

TEST_F(DesktopServices, PurchasesVideosAndSignInAreNotAvailableAtOnce) {
  // Through the real bridge: the shop's prices say unavailable, no gold comes, nothing waits.
  engine::Node::DestroyImmediate(bridge->node());
  game::AdaptManager::Instance();
  game::MainManager* main = game::MainManager::Instance();
  host.Start();
  engine::Engine::Frame();
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(game::AdaptManager::IsPriceAvailable(main->InAppPriceList[i])) << i;
  for (int pack = 0; pack < 6; ++pack) game::AdaptManager::SendInappPurchase(pack);
  game::AdaptManager::SendReward();
  game::AdaptManager::SendRewardAd();
  game::AdaptManager::SendSignIn();
  engine::Engine::Frame();
  // A message sent while another is being delivered waits one frame, so the second frame catches
  // anything the game sends in reply to the first answers.
  engine::Engine::Frame();
  // Six purchases and two reward requests leave the gold at 100.
  EXPECT_EQ(main->GetUserGold(), 100);
  EXPECT_FALSE(main->signIn);
  const auto journal = HostActivity::TakeJournal();
  // The refusals were really sent, so the unchanged gold and the absent sign-in are not just the
  // result of answers that never came.
  EXPECT_NE(std::find(journal.begin(), journal.end(), R"(host AdaptManager.AdaptReceiveInt("11|0"))"), journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), R"(host AdaptManager.AdaptReceive("6"))"), journal.end());
}

TEST_F(DesktopServices, TheCloudCopyIsOfferedBackToAFreshRecord) {
  engine::Node::DestroyImmediate(bridge->node());
  game::AdaptManager::Instance();
  game::MainManager* main = game::MainManager::Instance();
  main->ClearStage(1, 3);
  main->ClearStage(2, 2);
  main->BuyItem(0);  // not enough gold: no write
  const std::string stored = Stored("Json/userInfo.json");
  EXPECT_EQ(Stored("Host/savedGame.json"), stored) << "every stored record is the cloud copy too";

  // Something else than a saved game leaves the copy as it was.
  HostActivity::Send("recv", {11, std::string("not a record")});
  HostActivity::Send("recv", {11, std::string(R"({"gold":1})")});
  EXPECT_EQ(Stored("Host/savedGame.json"), stored);

  // The game's records are lost; the host's own folder is not.
  std::filesystem::remove_all(File("Json"));
  Restart();
  game::AdaptManager::Instance();
  // Fetched again, because the old pointer belongs to the run before Restart.
  main = game::MainManager::Instance();
  // No stars before the host starts, which shows that the five below, 3 + 2, come from the copy.
  EXPECT_EQ(main->GetTotalStar(), 0);
  host.Start();
  engine::Engine::Frame();
  EXPECT_EQ(main->GetTotalStar(), 5);
  EXPECT_EQ(main->GetStageStar(1), 3);
  EXPECT_EQ(main->GetUserInfo().saveCount, 2 + 2);
  EXPECT_NE(Stored("Json/userInfo.json").find(R"("starList":[3,2])"), std::string::npos);

  // A record that is already further along is kept: the offer is ignored.
  main->ClearStage(3, 1);
  const std::string ahead = Stored("Json/userInfo.json");
  // Clearing stage 3 has renewed the copy as well, so the older text is put back by hand to make
  // the offer lag behind the record.
  Store("Host/savedGame.json", stored);
  host.Start();
  engine::Engine::Frame();
  EXPECT_EQ(Stored("Json/userInfo.json"), ahead);
}

TEST_F(DesktopServices, AMatchRequestAnnouncesARoomForThePlayer) {
  // The announced text is message 12, then the country, then the name, parted by bars. A bar
  // inside a name would add a field, which is why cleaning takes it out.
  struct Case {
    const char* what;
    const char* settings;  // null: no settings file
    const char* user;
    const char* logname;
    const char* locale;
    std::string announced;
  } cases[] = {
      {"the name setting wins", R"({"playerName":"Speedy"})", "kim", nullptr, "fr_CA.UTF-8", "12|ca|Speedy"},
      {"else the login name", nullptr, "kim", "lee", "de_DE.UTF-8", "12|de|kim"},
      {"or the other login variable", nullptr, nullptr, "lee", "de_DE.UTF-8", "12|de|lee"},
      {"a bad setting falls back", R"({"playerName":"\u0007\u0007"})", "kim", nullptr, "de_DE", "12|de|kim"},
      {"a name is made fit to show and send", R"({"playerName":"  Ann|a\tB  "})", nullptr, nullptr, "de_DE",
       "12|de|AnnaB"},
      {"no name and no country: the game's defaults", nullptr, nullptr, nullptr, "C", "12||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without removing the file, the name set by an earlier row would still win in the rows that
    // test the login name.
    if (c.settings) Store("Host/settings.json", c.settings);
    else std::filesystem::remove(File("Host/settings.json"));
    ScopedLocale locale(nullptr, nullptr, c.locale);
    // Both login variables are set or unset in every row, so the account that runs the tests has
    // no influence.
    ScopedVariable user("USER", c.user), logname("LOGNAME", c.logname);
    ASSERT_TRUE(HostActivity::Send("recv", {26, 0, 0, 0}));
    EXPECT_EQ(Answers(), (std::vector<std::string>{"AdaptReceiveString " + c.announced}));
  }
}

TEST_F(DesktopServices, PlayerNamesAreCleanedAndCut) {
  // Spaces at both ends go and inner ones stay; bars and control characters are dropped. Names are
  // cut at sixteen characters, so the alphabet ends at P. Text that is not valid UTF-8 gives an
  // empty name and not a repaired one.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Kim", "Kim"},
      {"  Kim Lee  ", "Kim Lee"},
      {"a|b\nc\x7f", "abc"},
      {"Ünal Çelik", "Ünal Çelik"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"},
      {"ééééééééééééééééééé", "éééééééééééééééé"},  // sixteen characters, not sixteen bytes
      {"\xff\xfe", ""},
      {"ab\xc3", ""},  // cut inside a character
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopHost::CleanPlayerName(c.in), c.out) << c.in;
}

TEST_F(DesktopServices, ALanguageChoiceKeepsTheOtherSettings) {
  Store("Host/settings.json", R"({"playerName":"Speedy"})");
  ASSERT_TRUE(HostActivity::Send("recv", {32, 5, 0, 0}));
  Answers();
  // The file is read, given the new member and written back, so a choice of language does not cost
  // the player the name.
  EXPECT_EQ(Stored("Host/settings.json"), R"({"playerName":"Speedy","language":"de"})");
  EXPECT_EQ(host.PlayerName(), "Speedy");
}

}  // namespace
