// Save records and their files: exact documents, the device identifier, bad stored input.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/platform/Screen.h"
#include "game/data/FileManager.h"
#include "game/data/MainManager.h"
#include "test_records_fixture.h"

using game::FileManager;
using game::MainManager;
using Records = RecordsFixture;

namespace {
// An empty string also passes, so callers check the length as well. The cast is needed because
// isdigit is undefined for negative values, which a plain char can hold for bytes above 0x7F.
bool IsUpperHex(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); });
}
}  // namespace

// ---------------------------------------------------------------- first start and exact documents

TEST_F(Records, FirstStartMakesIdentifierAndWritesFreshDocumentsExactly) {
  // The sleep setting and the frame rate start at values other than the expected ones, so the
  // checks below can pass only if the start-up changed them. The size fixes the safe area that is
  // logged.
  engine::Screen::SetSize(1280, 720);
  engine::Screen::SetNeverSleep(false);
  engine::Screen::targetFrameRate = 0;
  // The capture must surround the first Instance() call, because that call reads the files and
  // prints the message about the missing one.
  engine::Console::BeginCapture();
  MainManager* m = MainManager::Instance();
  const auto console = engine::Console::EndCapture();

  EXPECT_TRUE(m->isFirstTime);
  EXPECT_EQ(m->language, Consts::LANGUAGE::ZH_CH);
  EXPECT_NE(std::find(console.begin(), console.end(), "The file could not be read:"), console.end());
  ASSERT_EQ(LogWith("Create UUID : ").size(), 1u);
  // The two log lines differ only in letter case: the first carries the long form, the second the
  // 12 digits that are stored.
  ASSERT_EQ(LogWith("Create uuid : ").size(), 1u);
  // The screen set-up: the safe area logged, the display kept awake, 60 frames a second.
  EXPECT_EQ(LogWith("ScreenInit : "), std::vector<std::string>{"ScreenInit : (x:0.00, y:0.00, width:1280.00, height:720.00)"});
  EXPECT_TRUE(engine::Screen::neverSleep());
  EXPECT_EQ(engine::Screen::targetFrameRate, 60);

  // The identifier: 12 upper-case hex digits, first byte odd, stored alone without a line end.
  ASSERT_EQ(m->uuid.size(), 12u);
  EXPECT_TRUE(IsUpperHex(m->uuid)) << m->uuid;
  // An odd first byte has the multicast bit set. The UUID standard asks for this when the node
  // part is not a real network address, since no network card uses such an address.
  EXPECT_EQ(std::stoi(m->uuid.substr(0, 2), nullptr, 16) % 2, 1) << m->uuid;
  EXPECT_EQ(Stored("Json/uuid"), m->uuid);
  EXPECT_EQ(LogWith("Create uuid : ")[0], "Create uuid : " + m->uuid);
  // The prefix "Create UUID : " is 14 characters long. In the long form the groups of 8, 4, 4 and
  // 4 digits with their four hyphens fill the first 24, so the node part starts at 24.
  const std::string longForm = LogWith("Create UUID : ")[0].substr(14);
  EXPECT_EQ(longForm.substr(24), m->uuid);

  // The progress record is written by the first change, not at start-up.
  EXPECT_FALSE(Has("Json/userInfo.json"));
  // The write raises the count before storing it, so the fresh document holds a saveCount of 1 and
  // not 0.
  m->WriteUserInfo();
  EXPECT_EQ(Stored("Json/userInfo.json"), kFreshUserInfo);
  m->WriteHardInfo();
  EXPECT_EQ(Stored("Json/hardwareInfo.json"), kFreshHardInfo);

  // A second start finds everything and keeps the identifier.
  const std::string uuid = m->uuid;
  Restart();
  m = MainManager::Instance();
  EXPECT_FALSE(m->isFirstTime);
  EXPECT_EQ(m->uuid, uuid);
  // Loading alone does not count: the value is still 1 from the single write above.
  EXPECT_EQ(m->GetUserInfo().saveCount, 1);
}

TEST_F(Records, SettingsAnglesReadBackAsTheSameSinglePrecisionValues) {
  FileManager::Instance()->WriteHardInfo(Consts::HardWareInfo{});
  const Consts::HardWareInfo back = FileManager::Instance()->ReadHardInfo();
  // Compared exactly, not within a tolerance, so the digits written to the file must be enough to
  // give back the very same float.
  EXPECT_EQ(back.cameraYRot, 0.90757126f);
  EXPECT_EQ(back.cameraXRot, -1.5707964f);
  EXPECT_EQ(back, Consts::HardWareInfo{});
}

TEST_F(Records, SaveCountCountsProgressWritesOnly) {
  MainManager* m = MainManager::Instance();
  for (int i = 0; i < 3; ++i) m->WriteUserInfo();
  // These two setters store the settings document. The saveCount must stay at 3, because that
  // number decides later whether a saved game from the host is newer.
  m->SetAudioBgm(false);
  m->SetControlType(1);
  auto json = engine::ParseJson(Stored("Json/userInfo.json"));
  ASSERT_TRUE(json);
  EXPECT_EQ((*json)["saveCount"].get<int>(), 3);
  EXPECT_EQ(Stored("Json/hardwareInfo.json"),
            R"({"isAgreeKr":false,"controlType":1,"sound_bgm":false,"sound_eff":true,"push":true,"cameraType":1,)"
            R"("cameraYRot":0.90757126,"cameraXRot":-1.5707964})");
  // What was written is what the next start reads.
  Restart();
  EXPECT_EQ(MainManager::Instance()->GetUserInfo().saveCount, 3);
  EXPECT_FALSE(MainManager::Instance()->GetAudioBgm());
  EXPECT_EQ(MainManager::Instance()->GetControlType(), 1);
}

TEST_F(Records, MissingKeysKeepFreshValuesAndUnknownKeysAreLogged) {
  // The file must be in place before the first Instance() call, since the record is read then and
  // not again.
  Store("Json/userInfo.json", R"({"saveCount":7,"gold":450,"starList":[3,2],"bonus":1})");
  MainManager* m = MainManager::Instance();
  const Consts::UserInfo& u = m->GetUserInfo();
  EXPECT_EQ(u.saveCount, 7);
  EXPECT_EQ(u.gold, 450);
  EXPECT_EQ(u.starList, (std::vector<std::int32_t>{3, 2}));
  // A key that is absent keeps the fresh list, while starList above was replaced as a whole by the
  // stored one.
  EXPECT_EQ(u.itemList, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(u.carList, Consts::UserInfo::FreshCarList());
  EXPECT_EQ(LogWith("unknown key \"bonus\"").size(), 1u);
  // An unknown key is no reason to reject the document, so no copy is put aside and the known
  // values are used.
  EXPECT_TRUE(JsonFiles("userInfo.json.bad").empty());
}

// ---------------------------------------------------------------- identifier

TEST_F(Records, StoredIdentifierIsUsedUnchangedUnlessItIsNotPrintableAscii) {
  struct Case {
    const char* name;
    std::string stored;
    bool kept;  // used as it is
  };
  // The control byte row is written as two literals because a hex escape takes in every hex digit
  // after it. Joined together, \x01 would swallow the 6789AB that follows.
  const Case cases[] = {
      {"short", "ABC", true},
      {"long", "0123456789ABCDEF0123456789", true},
      {"lower case and spaces", "not a hex id", true},
      {"line end", "0123456789AB\n", false},
      {"control byte", std::string("01234\x01" "6789AB"), false},
      {"non-ASCII", "0123456789\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: first the running manager is dropped, then the old files are removed and
    // the new identifier stored, and only then does Instance() read it.
    Restart();
    std::filesystem::remove_all(dir_ / "Json");
    Store("Json/uuid", c.stored);
    MainManager* m = MainManager::Instance();
    if (c.kept) {
      // Neither length nor hex digits are demanded of a stored identifier, so a player who already
      // has an unusual one keeps it.
      EXPECT_EQ(m->uuid, c.stored);
      EXPECT_EQ(Stored("Json/uuid"), c.stored);
      EXPECT_TRUE(JsonFiles("uuid.bad").empty());
    } else {
      EXPECT_EQ(m->uuid.size(), 12u);
      EXPECT_TRUE(IsUpperHex(m->uuid));
      EXPECT_EQ(Stored("Json/uuid"), m->uuid);
      const auto aside = JsonFiles("uuid.bad");
      // Exactly one copy is expected, and it must hold the refused bytes unchanged, even though a
      // new identifier now stands under the old name.
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(Stored("Json/" + aside[0]), c.stored);
    }
  }
}

TEST(UUIDText, FollowsTheTimeBasedLayout) {
  // Parts chosen so that every field shows: the version nibble, the two variant bits, node order.
  const std::uint64_t t = 0x0123456789ABCDEFULL;
  // Format uses only the first six bytes as the node. The last two given here, 0x77 and 0x88, must
  // not appear in the text.
  std::uint8_t node[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  // The low 32 bits of the time come first (89ABCDEF), then the next 16 (4567), then the top
  // 12-bit part 123 behind the version digit 1. The clock sequence keeps 14 bits, so 0x7FFF
  // becomes 0x3FFF, and the variant bits 10 on top make it BFFF.
  EXPECT_EQ(game::UUID::Format(t, 0x7FFF, node), "89ABCDEF-4567-1123-BFFF-112233445566");
  // With all inputs at zero only the fixed bits remain: the version gives 1000 and the variant
  // gives 8000.
  EXPECT_EQ(game::UUID::Format(0, 0, node), "00000000-0000-1000-8000-112233445566");

  const std::regex layout("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  // The generator's parts change from call to call, so many identifiers are tried. The fourth
  // group may start only with 8, 9, A or B, as its top two bits are fixed.
  for (int i = 0; i < 200; ++i) {
    const std::string id = game::UUID::M_Create_UUID();
    ASSERT_TRUE(std::regex_match(id, layout)) << id;
    EXPECT_EQ(std::stoi(id.substr(24, 2), nullptr, 16) % 2, 1) << id;
  }
  // The clock sequence generator is the classic C library one: seed 1 gives 41, 18467, 6334.
  game::UUID::g_nSeed = 1;
  // Each call moves the shared seed on, so the three calls must stay in this order with nothing
  // drawing a number between them.
  EXPECT_EQ(game::UUID::_rand(), 41);
  EXPECT_EQ(game::UUID::_rand(), 18467);
  EXPECT_EQ(game::UUID::_rand(), 6334);
}

// ---------------------------------------------------------------- bad stored documents

TEST_F(Records, UnusableProgressDocumentIsKeptAsideAndReplacedByAFreshRecord) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* logPart;
  };
  // The rows cover each way to fail: text that does not parse, a valid document that is not an
  // object, one field of the wrong type, and a file over the size limit. The last has 1048576
  // digits plus 29 characters around them, so it just passes 1 MiB.
  const Case cases[] = {
      {"truncated", kFreshUserInfo.substr(0, 80), "is not JSON"},
      {"not JSON", "gold=100; stars=3", "is not JSON"},
      {"array", "[1,2,3]", "is not a JSON object"},
      {"string for gold", R"({"saveCount":4,"gold":"lots"})", "field \"gold\" has the wrong type"},
      {"float for an int", R"({"gold":10.5})", "field \"gold\" has the wrong type"},
      {"number in carList", R"({"carList":[true,1]})", "field \"carList\" has the wrong type"},
      {"over 1 MiB", R"({"saveCount":9,"starList":[)" + std::string(1u << 20, '1') + "]}", "reading stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    std::filesystem::remove_all(dir_ / "Json");
    // Only log lines after this mark are searched. The first two rows expect the same words, so
    // without it a line from the first could satisfy the second.
    const size_t mark = engine::Log::All().size();
    Store("Json/userInfo.json", c.bytes);
    MainManager* m = MainManager::Instance();
    // One bad field rejects the whole document: in the row with "lots" for gold, the valid
    // saveCount of 4 is not taken over either.
    EXPECT_EQ(m->GetUserInfo(), Consts::UserInfo{});
    // A document that exists but cannot be used is not a first start, even though the whole
    // folder, identifier included, was removed just before.
    EXPECT_FALSE(m->isFirstTime);

    // The document is kept beside, byte for byte, and the reason is in the log.
    const auto aside = JsonFiles("userInfo.json.bad-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Stored("Json/" + aside[0]), c.bytes);
    bool logged = false;
    for (size_t i = mark; i < engine::Log::All().size(); ++i)
      logged |= engine::Log::All()[i].find(c.logPart) != std::string::npos;
    EXPECT_TRUE(logged) << c.logPart;

    m->WriteUserInfo();
    // The count is 1 again, which shows that nothing of the rejected record was carried into the
    // new one.
    EXPECT_EQ(Stored("Json/userInfo.json"), kFreshUserInfo);
  }
}

TEST_F(Records, SecondBadDocumentOfTheSameSecondGetsItsOwnName) {
  Store("Json/userInfo.json", "{");
  MainManager::Instance();
  Restart();
  // A different text from the first, so that the contents show whether both copies survived or one
  // replaced the other.
  Store("Json/userInfo.json", "[");
  MainManager::Instance();
  const auto aside = JsonFiles("userInfo.json.bad-");
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents{Stored("Json/" + aside[0]), Stored("Json/" + aside[1])};
  // The order in which the files are listed is not relied on. After sorting, "[" comes before "{"
  // by character code.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"[", "{"}));
}

TEST_F(Records, EmptyFileIsAFirstStartAndByteOrderMarkIsSkipped) {
  // A file of no bytes holds nothing worth keeping, so it is treated like a missing one and not
  // like a bad document.
  Store("Json/userInfo.json", "");
  EXPECT_TRUE(MainManager::Instance()->isFirstTime);
  EXPECT_EQ(LogWith("is empty").size(), 1u);

  Restart();
  Store("Json/userInfo.json", "\xEF\xBB\xBF" + kFreshUserInfo);
  Store("Json/hardwareInfo.json", "\xEF\xBB\xBF" R"({"controlType":1})");
  MainManager* m = MainManager::Instance();
  EXPECT_EQ(m->GetUserInfo().saveCount, 1);
  EXPECT_EQ(m->GetControlType(), 1);
  // One line for each of the two documents, as both were stored with the mark.
  EXPECT_EQ(LogWith("byte-order mark").size(), 2u);
  m->WriteUserInfo();
  // The count goes on from the stored 1 to 2, so the document behind the mark was really read. The
  // text starts directly with the brace, so the mark is not written back.
  EXPECT_EQ(Stored("Json/userInfo.json").substr(0, 15), R"({"saveCount":2,)");
}

TEST_F(Records, OutOfRangeValuesAreMendedOnLoadWithALogLine) {
  struct Case {
    const char* name;
    std::string doc;
    std::function<void(Consts::UserInfo&)> expect;  // applied to a fresh record
  };
  // Each row names only what differs from a fresh record. An empty function means that the mended
  // record equals a fresh one, as for carIndex 16, which is just past the 16 cars numbered 0 to
  // 15.
  const Case cases[] = {
      {"negative gold", R"({"gold":-50})", [](Consts::UserInfo& u) { u.gold = 0; }},
      {"car off the list", R"({"carIndex":16})", [](Consts::UserInfo&) {}},
      {"car not owned", R"({"carIndex":3})", [](Consts::UserInfo&) {}},
      {"short car list", R"({"carList":[true,true],"carIndex":1})",
       [](Consts::UserInfo& u) {
         u.carList[1] = true;
         u.carIndex = 1;
       }},
      {"car 0 not owned", R"({"carList":[false,true,false,false,false,false,false,false,false,false,false,false,false,false,false,false],"carIndex":1})",
       [](Consts::UserInfo& u) {
         u.carList[1] = true;
         u.carIndex = 1;
       }},
      {"empty item list", R"({"itemList":[]})", [](Consts::UserInfo& u) { u.itemList = {0}; }},
      {"negative shields", R"({"itemList":[-2]})", [](Consts::UserInfo& u) { u.itemList = {0}; }},
      {"short score", R"({"score":[5]})", [](Consts::UserInfo& u) { u.score = {5, 0}; }},
      {"bar past a cycle", R"({"rewardScore":700})", [](Consts::UserInfo& u) { u.rewardScore = 20; }},
      {"star count 9", R"({"starList":[3,9,-1]})", [](Consts::UserInfo& u) { u.starList = {3, 3, 0}; }},
      // Numbers beyond a field's type are narrowed where the field is: integers saturate, and a
      // float beyond single precision keeps the fresh value.
      {"gold beyond int32", R"({"gold":4294967296})", [](Consts::UserInfo& u) { u.gold = 2147483647; }},
      {"gold below int32", R"({"gold":-99999999999})", [](Consts::UserInfo& u) { u.gold = 0; }},
      {"stars beyond int32", R"({"starList":[2,18446744073709551615]})", [](Consts::UserInfo& u) { u.starList = {2, 3}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Consts::UserInfo got;
    std::string why;
    std::vector<std::string> notes;
    // Odd values do not make parsing fail. They are repaired and noted, unlike a wrong type, which
    // rejects the document.
    ASSERT_TRUE(FileManager::ParseUserInfo(c.doc, got, why, notes)) << why;
    Consts::UserInfo want;
    c.expect(want);
    // Narrowing comes before mending. 4294967296 would be cut to 0 by a plain conversion, but it
    // saturates to 2147483647 and is a valid amount. -99999999999 saturates to a negative number,
    // which mending then raises to 0.
    EXPECT_EQ(got, want);
    EXPECT_FALSE(notes.empty());
    // A mended record needs no further repair.
    EXPECT_TRUE(got.Mend().empty());
  }

  // On load the repairs reach the log and the record in use.
  Store("Json/userInfo.json", R"({"gold":-50,"carIndex":16})");
  MainManager* m = MainManager::Instance();
  EXPECT_EQ(m->GetUserGold(), 0);
  EXPECT_EQ(m->GetCarIndex(), 0);
  EXPECT_EQ(LogWith("negative gold").size(), 1u);
  EXPECT_EQ(LogWith("carIndex 16").size(), 1u);
}

TEST_F(Records, BadSettingsDocumentKeptAsideAndOddValuesMended) {
  Store("Json/hardwareInfo.json", R"({"sound_bgm":"yes"})");
  EXPECT_EQ(MainManager::Instance()->GetHardWareInfo(), Consts::HardWareInfo{});
  EXPECT_EQ(JsonFiles("hardwareInfo.json.bad-").size(), 1u);

  Consts::HardWareInfo h;
  std::string why;
  std::vector<std::string> notes;
  // Only the first two values are out of range, hence two notes. The angle is taken as it is.
  ASSERT_TRUE(FileManager::ParseHardInfo(R"({"controlType":7,"cameraType":-1,"cameraYRot":0.5})", h, why, notes));
  EXPECT_EQ(h.controlType, 0);
  EXPECT_EQ(h.cameraType, 1);
  EXPECT_EQ(h.cameraYRot, 0.5f);
  EXPECT_EQ(notes.size(), 2u);
}

TEST_F(Records, ControlLayoutAndCameraModeKeepTheirRangeToTheEdge) {
  // The layouts are 0 and 1, the camera modes 0 to 3: each edge and one past it.
  struct Case {
    int stored, kept;
    bool mended;
  };
  // A layout out of range goes to 0 and not to the nearest edge: 2 gives 0, not 1.
  for (const Case& c : {Case{-1, 0, true}, Case{0, 0, false}, Case{1, 1, false}, Case{2, 0, true}}) {
    SCOPED_TRACE(c.stored);
    Consts::HardWareInfo h;
    h.controlType = c.stored;
    EXPECT_EQ(h.Mend().size(), c.mended ? 1u : 0u);
    EXPECT_EQ(h.controlType, c.kept);
  }
  // Here the fallback is 1, the camera mode of a fresh record, so -1 does not become 0 and 4 does
  // not become 3.
  for (const Case& c : {Case{-1, 1, true}, Case{0, 0, false}, Case{3, 3, false}, Case{4, 1, true}}) {
    SCOPED_TRACE(c.stored);
    Consts::HardWareInfo h;
    h.cameraType = c.stored;
    EXPECT_EQ(h.Mend().size(), c.mended ? 1u : 0u);
    EXPECT_EQ(h.cameraType, c.kept);
  }
  // The layout chosen in the pause popup is stored as it is and reads back.
  MainManager::Instance()->SetControlType(1);
  Restart();
  EXPECT_EQ(MainManager::Instance()->GetControlType(), 1);
}

// ---------------------------------------------------------------- saved game from the host

TEST_F(Records, DeliveredSavedGameIsTakenOnlyWhenItCountsMoreWrites) {
  MainManager* m = MainManager::Instance();
  m->WriteUserInfo();
  m->WriteUserInfo();  // local count 2
  const std::string local = Stored("Json/userInfo.json");

  Consts::UserInfo delivered;
  delivered.gold = 5000;
  delivered.starList = {3, 3, 2};
  delivered.saveCount = 2;
  // An equal count is refused: 2 against 2 keeps the local record. The two calls below give an
  // empty text and a cut-off one, whose count of 99 must not help it.
  EXPECT_FALSE(m->RestoreSavedGame(Consts::ToDocument(delivered)));
  EXPECT_FALSE(m->RestoreSavedGame(""));
  EXPECT_FALSE(m->RestoreSavedGame("{\"saveCount\":99,"));
  // A refusal must leave both the file and the record in memory untouched.
  EXPECT_EQ(Stored("Json/userInfo.json"), local);
  EXPECT_EQ(m->GetUserGold(), 100);

  delivered.saveCount = 5;
  EXPECT_TRUE(m->RestoreSavedGame(Consts::ToDocument(delivered)));
  // The delivered count was 5 and the local one 2, and the record ends at 7. It is therefore above
  // both, so delivering the same saved game again would be refused.
  EXPECT_EQ(m->GetUserInfo().saveCount, 7);
  EXPECT_EQ(m->GetUserGold(), 5000);
  EXPECT_EQ(m->GetTotalStar(), 8);
  // Apart from the count, the stored document must match the delivered one in every field.
  Consts::UserInfo expect = delivered;
  expect.saveCount = 7;
  EXPECT_EQ(Stored("Json/userInfo.json"), Consts::ToDocument(expect));
}

// ---------------------------------------------------------------- console

TEST_F(Records, RecordsCommandPrintsBothDocumentsAsStored) {
  // Changes the progress record and stores it, taking gold from the fresh 100 to 110, so that the
  // command has something other than a fresh document to print.
  MainManager::Instance()->GetStageCoinItem(1, 0);
  engine::Console::BeginCapture();
  engine::Console::Execute("records");
  const auto out = engine::Console::EndCapture();
  // One line for each document, progress first and settings second.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], Stored("Json/userInfo.json"));
  EXPECT_NE(out[0].find(R"("gold":110)"), std::string::npos);
  EXPECT_NE(out[0].find(R"("stageGoldList":[1])"), std::string::npos);
  // Settings never written yet: shown as they would be stored.
  EXPECT_EQ(out[1], kFreshHardInfo);
}
