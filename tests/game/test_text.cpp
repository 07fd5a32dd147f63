// Localised text: the shipped message table and labels, language choice, damaged tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Resources.h"
#include "game/data/FileManager.h"
#include "game/data/MainManager.h"
#include "engine/Node.h"
#include "engine/ui/Label.h"
#include "game/support/LangScript.h"
#include "game/support/TextManager.h"
#include "test_records_fixture.h"

using Consts::LANGUAGE;
using game::MainManager;
using game::TextList;
using game::TextManager;
using lang::Lang;

namespace {

// Code points of a UTF-8 string (the shipped texts are valid UTF-8; a bad byte gives 0xFFFD).
std::vector<char32_t> CodePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3
    // and 11110xxx is 4. A continuation byte (10xxxxxx) in this place gives 0, which means bad.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence that would run past the end is bad too. Just one byte is skipped, so decoding
    // picks up again at the next byte and the loop still moves forward.
    if (n == 0 || i + static_cast<size_t>(n) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask drops the length bits of the first byte, then each further byte adds six bits. For
    // 确, bytes E7 A1 AE: n is 3, the mask is 0x0F and cp starts at 7; A1 makes it 0x1E1 and AE
    // makes it 0x786E.
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  return out;
}

// One character in the range is enough, so texts mixed with digits or Latin words pass. Both ends
// count, and lo equal to hi looks for a single character.
bool HasScript(const std::string& s, char32_t lo, char32_t hi) {
  for (char32_t cp : CodePoints(s))
    if (cp >= lo && cp <= hi) return true;
  return false;
}

// Fixture for tests that change the labels, the overlay or the assets root. These are static state
// shared by the whole process, so they are reset around each test.
class Text : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    // Labels loaded by an earlier test would otherwise still answer Lang::Get.
    Lang::Clear();
    overlay_ = dir_ / "overlay";
  }
  void TearDown() override {
    // Done for every test, including those that left both alone. The base class is torn down last,
    // after the resources no longer point into this test's folder.
    engine::Resources::SetOverlay("");
    engine::Resources::SetAssetsRoot(shippedAssets_);
    Lang::Clear();
    RecordsFixture::TearDown();
  }
  // Writes a file below the overlay folder and puts that folder in use. A second call with the
  // same path replaces the file, but does not reload texts already read from it.
  void Overlay(const std::string& rel, const std::string& bytes) {
    std::filesystem::create_directories((overlay_ / rel).parent_path());
    std::ofstream(overlay_ / rel, std::ios::binary) << bytes;
    engine::Resources::SetOverlay(overlay_);
  }
  // Returns the lines the console printed for one command. Changes the command makes, such as a
  // new language, stay for the next call.
  std::vector<std::string> Run(const std::string& line) {
    engine::Console::BeginCapture();
    engine::Console::Execute(line);
    return engine::Console::EndCapture();
  }
  std::filesystem::path overlay_;
  // Read when the fixture object is built, before a test body can point the root elsewhere, so
  // TearDown has the right value to put back.
  const std::filesystem::path shippedAssets_ = engine::Resources::assetsRoot();
};

}  // namespace

// ---------------------------------------------------------------- the shipped table

TEST_F(Text, ShippedTableHoldsEveryMessageInEveryLanguageInItsOwnScript) {
  struct Script {
    LANGUAGE language;
    char32_t lo, hi;  // a range of letters only that language's text uses here
  };
  // Languages without a row get no script check here. The Japanese range is kana, as Chinese texts
  // share the other characters. The two Chinese rows have the same range; the single-character
  // checks at the end tell them apart.
  const Script scripts[] = {
      {LANGUAGE::KO, 0xAC00, 0xD7A3}, {LANGUAGE::JA, 0x3040, 0x30FF}, {LANGUAGE::ZH_CH, 0x4E00, 0x9FFF},
      {LANGUAGE::ZH_TW, 0x4E00, 0x9FFF}, {LANGUAGE::TH, 0x0E00, 0x0E7F}, {LANGUAGE::RU, 0x0400, 0x04FF},
      {LANGUAGE::HI, 0x0900, 0x097F},
  };
  std::set<std::string> seenTables;
  const auto english = game::FileManager::Instance()->ReadText(LANGUAGE::EN);
  for (std::int32_t l = 0; l < 16; ++l) {
    const auto language = static_cast<LANGUAGE>(l);
    SCOPED_TRACE(Consts::ToString(language));
    const auto texts = game::FileManager::Instance()->ReadText(language);
    // Stops the test on a wrong count, since the comparison by index below would then pair up the
    // wrong messages.
    ASSERT_EQ(texts.size(), 18u);
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_FALSE(texts[i].empty()) << i;
      const auto cps = CodePoints(texts[i]);
      EXPECT_EQ(std::count(cps.begin(), cps.end(), U'\uFFFD'), 0) << i;
      if (language != LANGUAGE::EN) {
        EXPECT_NE(texts[i], english[i]) << "untranslated message " << i;
      }
      joined += texts[i] + "\n";
    }
    // insert reports false when an equal string is already in the set, which catches a list copied
    // whole from another language.
    EXPECT_TRUE(seenTables.insert(joined).second) << "same texts as another language";
    for (const Script& s : scripts)
      if (s.language == language) {
        EXPECT_TRUE(HasScript(joined, s.lo, s.hi));
      }
  }
  // Simplified and traditional Chinese differ where the characters do.
  EXPECT_TRUE(HasScript(game::FileManager::Instance()->ReadText(LANGUAGE::ZH_CH)[3], 0x786E, 0x786E));  // 确
  EXPECT_TRUE(HasScript(game::FileManager::Instance()->ReadText(LANGUAGE::ZH_TW)[3], 0x78BA, 0x78BA));  // 確
}

TEST_F(Text, EveryLanguageLoadsItsOwnLabelsWithEveryKeyTranslatedInItsScript) {
  const auto en = Lang::Parse(engine::Resources::LoadText("texts/en")->text);
  ASSERT_FALSE(en.empty());
  for (const auto& [k, v] : en) {
    EXPECT_FALSE(v.empty()) << k;
    // A label key must not shadow a message key of the console's `text`.
    EXPECT_FALSE(EnumFromName<TextList>(k)) << k;
  }
  // These keys must exist in English, because the checks below walk the English keys and would not
  // notice one missing from all files.
  for (const char* key : {"RESULT", "CLEAR", "FAIL"}) EXPECT_TRUE(en.count(key)) << key;

  struct Case {
    LANGUAGE language;
    const char* code;
    char32_t lo, hi;                  // letters of its script; 0 for the Latin languages
    std::set<std::string> asEnglish;  // keys whose English word is the word there too
  };
  // The second column is the resource name, which can differ from the enum name: ZH_CH reads cn,
  // ZH_TW zh_hant and IN id. The Japanese range runs on to 0x9FFF, wider than kana, because a
  // short label may have no kana at all.
  const Case cases[] = {
      {LANGUAGE::KO, "ko", 0xAC00, 0xD7A3, {"VS"}},
      {LANGUAGE::EN, "en", 0, 0, {}},
      {LANGUAGE::JA, "ja", 0x3040, 0x9FFF, {"VS", "OK"}},
      {LANGUAGE::ZH_CH, "cn", 0x4E00, 0x9FFF, {"VS"}},
      {LANGUAGE::ZH_TW, "zh_hant", 0x4E00, 0x9FFF, {"VS"}},
      {LANGUAGE::DE, "de", 0, 0, {"VS", "OK", "SHOP", "GARAGE", "GOLD", "MISSION"}},
      {LANGUAGE::IT, "it", 0, 0, {"VS", "OK", "NO", "GARAGE"}},
      {LANGUAGE::ES, "es", 0, 0, {"VS", "NO"}},
      {LANGUAGE::FR, "fr", 0, 0, {"VS", "OK", "GARAGE", "OPTION", "MISSION"}},
      {LANGUAGE::IN, "id", 0, 0, {"VS", "OK"}},
      {LANGUAGE::PT, "pt-br", 0, 0, {"VS", "OK"}},
      {LANGUAGE::VI, "vi", 0, 0, {"VS", "OK"}},
      {LANGUAGE::TR, "tr", 0, 0, {"VS"}},
      {LANGUAGE::TH, "th", 0x0E00, 0x0E7F, {"VS"}},
      {LANGUAGE::RU, "ru", 0x0400, 0x04FF, {"VS"}},
      {LANGUAGE::HI, "hi", 0x0900, 0x097F, {"VS"}},
  };
  std::set<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    MainManager::Instance()->language = c.language;
    // Setting the language alone does not swap labels that are already loaded; the reload reads
    // the file for the new value.
    Lang::ReloadLanguage();
    EXPECT_EQ(Lang::currentLanguage(), c.code);
    // Each English key is looked up in the language's own file below, so an equal count leaves no
    // room for extra keys.
    EXPECT_EQ(Lang::size(), en.size()) << "keys that English does not have";
    // The file is parsed directly as well, because Lang::Get answers a missing label with its key
    // and so would hide the gap.
    const auto own = Lang::Parse(engine::Resources::LoadText(std::string("texts/") + c.code)->text);
    std::string joined;
    for (const auto& [key, english] : en) {
      const std::string text = Lang::Get(key);
      joined += text + "\n";
      EXPECT_TRUE(own.count(key) && !own.at(key).empty()) << "no text for " << key;
      // The expected value follows the same fallback, so a missing key is reported by the check
      // above and not a second time here.
      EXPECT_EQ(text, own.count(key) ? own.at(key) : key) << key;
      const auto cps = CodePoints(text);
      EXPECT_EQ(std::count(cps.begin(), cps.end(), U'\uFFFD'), 0) << key;
      if (c.language == LANGUAGE::EN) continue;
      // The list binds both ways: a listed key must still equal the English word, so a new
      // translation means taking it off the list. Listed keys also skip the script check, as VS
      // has no letters of the Korean range.
      if (c.asEnglish.count(key)) {
        EXPECT_EQ(text, english) << key << " was allowed to read as in English";
      } else {
        EXPECT_NE(text, english) << "untranslated " << key;
        if (c.lo) {
          EXPECT_TRUE(HasScript(text, c.lo, c.hi)) << key << " = " << text;
        }
      }
    }
    EXPECT_TRUE(seen.insert(joined).second) << "same labels as another language";
  }
  // Traditional Chinese is its own file, not a copy of the simplified one.
  MainManager::Instance()->language = LANGUAGE::ZH_TW;
  // The loop ends with the Hindi labels loaded, so they have to be replaced before the lookup.
  Lang::ReloadLanguage();
  EXPECT_EQ(Lang::Get("CLEAR"), "過關！");
}

TEST_F(Text, ALanguageWithoutLabelsFallsBackToEnglish) {
  // Only the English and Chinese files, as the game shipped before.
  const auto root = dir_ / "two-languages";
  std::filesystem::create_directories(root / "texts");
  std::ofstream(root / "texts/en.txt", std::ios::binary) << "CLEAR\tStage Clear!\nPLAY\tPlay\n";
  std::ofstream(root / "texts/cn.txt", std::ios::binary) << "CLEAR\t过关！\nPLAY\t开始\n";
  // From here on lookups see just the two files written above; TearDown puts the shipped root
  // back.
  engine::Resources::SetAssetsRoot(root);

  struct Case {
    LANGUAGE language;
    const char* loaded;
    const char* clear;
    const char* log;
  };
  const Case cases[] = {
      {LANGUAGE::DE, "en", "Stage Clear!", "no labels for de; labels in English"},
      {LANGUAGE::ZH_CH, "cn", "过关！", nullptr},
      {LANGUAGE::TH, "en", "Stage Clear!", "no labels for th"},
      {static_cast<LANGUAGE>(42), "en", "Stage Clear!", "language 42 is not one of the 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.language)));
    // With the labels cleared, the first Get below has to load them itself; this test calls no
    // reload.
    Lang::Clear();
    MainManager::Instance()->language = c.language;
    // The log keeps growing through the test, so the search starts at the first line this case
    // adds.
    const size_t mark = engine::Log::All().size();
    EXPECT_EQ(Lang::Get("CLEAR"), c.clear);
    EXPECT_EQ(Lang::currentLanguage(), c.loaded);
    EXPECT_EQ(Lang::Get("NOT_A_KEY"), "NOT_A_KEY");
    bool logged = false;
    // A null log text skips the search, so logged stays false and the comparison below holds. Such
    // a case does not prove that nothing was logged.
    for (size_t i = mark; i < engine::Log::All().size(); ++i)
      logged |= c.log && engine::Log::All()[i].find(c.log) != std::string::npos;
    EXPECT_EQ(logged, c.log != nullptr);
  }
}

// ---------------------------------------------------------------- language choice

TEST_F(Text, MessagesAndLabelsFollowTheLanguage) {
  // The language is set before the first lookups, so Japanese texts come without an explicit read.
  // After the change to German, messages need ReadTextData and labels need ReloadLanguage; neither
  // call updates the other.
  MainManager::Instance()->language = LANGUAGE::JA;
  TextManager* t = TextManager::Instance();
  EXPECT_EQ(t->GetText(TextList::APP_EXIT), "ゲームを終了しますか？");
  EXPECT_EQ(Lang::Get("CLEAR"), "ステージクリア！");
  EXPECT_EQ(Lang::currentLanguage(), "ja");

  // The language changes: the messages and, after a reload, the labels follow.
  MainManager::Instance()->language = LANGUAGE::DE;
  t->ReadTextData(LANGUAGE::DE);
  EXPECT_EQ(t->GetText(TextList::APP_EXIT), "Möchtest du das Spiel beenden?");
  Lang::ReloadLanguage();
  EXPECT_EQ(Lang::Get("CLEAR"), "Level geschafft!");

  MainManager::Instance()->language = LANGUAGE::EN;
  Lang::ReloadLanguage();
  EXPECT_EQ(Lang::Get("CLEAR"), "Stage Clear!");
  EXPECT_EQ(Lang::Get("NOT_A_KEY"), "NOT_A_KEY");

  // Until the host reports, the language is simplified Chinese.
  Restart();
  // The English labels from above are dropped, so the next Get loads those of the default
  // language.
  Lang::Clear();
  EXPECT_EQ(TextManager::Instance()->GetText(TextList::REWARD_SUCCESS), "奖励已领取！");
  EXPECT_EQ(Lang::Get("CLEAR"), "过关！");
}

TEST_F(Text, LabelLinesSplitAtTabsAndLineEnds) {
  // The byte order mark is a literal of its own, since the A after \xBF would be read as one more
  // hex digit. Of the lines, A loses its \r, B its third column, the empty line and the one
  // without a tab are skipped, C keeps an empty text and the second D wins. That leaves four keys.
  const auto db = Lang::Parse("\xEF\xBB\xBF" "A\tone\r\nB\ttwo\tnote for translators\n\nno tab here\r\r\nC\t\nD\tfirst\nD\tsecond");
  EXPECT_EQ(db.at("A"), "one");
  EXPECT_EQ(db.at("B"), "two");
  EXPECT_EQ(db.at("C"), "");
  EXPECT_EQ(db.at("D"), "second");
  EXPECT_EQ(db.count("no tab here"), 0u);
  EXPECT_EQ(db.size(), 4u);

  // An empty text falls back to the key, like a missing one.
  Overlay("texts/cn.txt", "C\t\nX\tx-ray\n");
  EXPECT_EQ(Lang::Get("C"), "C");
  EXPECT_EQ(Lang::Get("X"), "x-ray");
}

TEST_F(Text, MissingLabelResourcesShowKeysAndKeepWhatWasLoaded) {
  const auto empty = dir_ / "no-assets";
  std::filesystem::create_directories(empty);
  engine::Resources::SetAssetsRoot(empty);
  // With no file to load, a lookup gives the key and no language counts as current.
  EXPECT_EQ(Lang::Get("CLEAR"), "CLEAR");
  EXPECT_EQ(Lang::currentLanguage(), "");

  engine::Resources::SetAssetsRoot(shippedAssets_);
  Lang::Load("en");
  EXPECT_EQ(Lang::Get("FAIL"), "Failed");
  // A failed load leaves the loaded table and its language name alone, so the English text still
  // answers.
  Lang::Load("xx");
  EXPECT_EQ(Lang::currentLanguage(), "en");
  EXPECT_EQ(Lang::Get("FAIL"), "Failed");
  EXPECT_FALSE(LogWith("no label resource texts/xx").empty());
}

// ---------------------------------------------------------------- damaged tables

TEST_F(Text, DamagedTableGivesEmptyTextsAndLogLinesNeverAnOutOfRangeRead) {
  // Three kinds of damage: en has 2 of 18 messages and fr 1, de is a string instead of a list, and
  // ko is not there at all.
  Overlay("Json/textData.json", R"({"en":["Leave?","Again?"],"de":"kaputt","fr":["Quitter ?"]})");
  TextManager* t = TextManager::Instance();
  struct Case {
    LANGUAGE language;
    TextList key;
    std::string text;
    const char* log;
  };
  const Case cases[] = {
      {LANGUAGE::EN, TextList::ITEM_INFO2, "Again?", nullptr},
      {LANGUAGE::EN, TextList::NEEDLOGIN, "", "no message 15"},
      {LANGUAGE::DE, TextList::ITEM_INFO, "", "field \"de\" has the wrong type"},
      {LANGUAGE::KO, TextList::ITEM_INFO, "", "has no \"ko\" list"},
      {LANGUAGE::FR, TextList::ITEM_INFO, "Quitter ?", "FR has 1 of the 18 messages"},
      {static_cast<LANGUAGE>(42), TextList::ITEM_INFO, "", "is not one of the 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.language)));
    const size_t mark = engine::Log::All().size();
    // Each case reads again over the texts of the one before. After French, language 42 must give
    // an empty text and not the leftover "Quitter ?".
    t->ReadTextData(c.language);
    EXPECT_EQ(t->GetText(c.key), c.text);
    if (!c.log) continue;
    bool logged = false;
    for (size_t i = mark; i < engine::Log::All().size(); ++i) logged |= engine::Log::All()[i].find(c.log) != std::string::npos;
    EXPECT_TRUE(logged) << c.log;
  }
  // A negative key has to be caught as well as one past the end of the list.
  EXPECT_EQ(t->GetText(static_cast<TextList>(-1)), "");

  // The text breaks off inside the list, so the table as a whole is refused with a log line and
  // lookups give empty texts.
  Overlay("Json/textData.json", "{\"en\": [");
  t->ReadTextData(LANGUAGE::EN);
  EXPECT_EQ(t->GetText(TextList::APP_EXIT), "");
  EXPECT_FALSE(LogWith("Json/textData is not a JSON object").empty());
}

// ---------------------------------------------------------------- console

TEST_F(Text, TextAndLanguageCommands) {
  struct Line {
    const char* command;
    std::vector<std::string> out;
  };
  // The order matters, as the lines share one language. A tag after text counts for that line
  // alone: CLEAR is Chinese again after the German line. "language ru" lasts, so the later CLEAR
  // is Russian. Tags match in either case, and 3 is the number of APP_EXIT.
  const Line lines[] = {
      {"text APP_EXIT", {"确定要退出游戏吗？"}},
      {"text APP_EXIT de", {"Möchtest du das Spiel beenden?"}},
      {"text 3 pt-br", {"Deseja sair do jogo?"}},
      {"text CLEAR", {"过关！"}},
      {"text CLEAR en", {"Stage Clear!"}},
      {"text CLEAR JA", {"ステージクリア！"}},
      {"text CLEAR zh_TW", {"過關！"}},
      {"text CLEAR th", {"ผ่านด่าน!"}},
      {"text UNKNOWN_LABEL en", {"UNKNOWN_LABEL"}},
      {"language ru", {"RU ru"}},
      {"text MULTI_LEFTROOM", {"Соперник покинул матч."}},
      {"text CLEAR", {"Пройдено!"}},
      {"language klingon", {"language: unknown language klingon", "usage: language <tag>"}},
      {"text APP_EXIT klingon", {"usage: text <key> [language]"}},
  };
  MainManager::Instance();  // started, so its first-start console lines are out of the way
  for (const Line& l : lines) EXPECT_EQ(Run(l.command), l.out) << l.command;
  // The unknown language came after ru, so this also shows that a refused command changes nothing.
  EXPECT_EQ(MainManager::Instance()->language, LANGUAGE::RU);
}

// ---------------------------------------------------------------- labels on screen

TEST_F(Text, LangScriptTranslatesItsLabelTheFirstTimeItAppears) {
  MainManager::Instance()->language = LANGUAGE::EN;
  engine::Node* title = engine::Node::Create("lblTitle");
  // Inactive before the script is added, so adding it does not count as appearing; the label still
  // reads RESULT until SetActive(true).
  title->SetActive(false);
  auto* label = title->AddComponent<engine::Label>();
  label->text = "RESULT";
  auto* script = title->AddComponent<game::LangScript>();
  EXPECT_EQ(label->text, "RESULT");

  title->SetActive(true);
  EXPECT_EQ(label->text, "Result");
  // The key is the text the label had before translation, and it outlives the change of the
  // label's text.
  EXPECT_EQ(script->key(), "RESULT");

  // Later appearances leave whatever the screen put there.
  label->text = "42";
  // If each appearance translated from the stored key, 42 would turn back into "Result" here.
  title->SetActive(false);
  title->SetActive(true);
  EXPECT_EQ(label->text, "42");

  // Without a label there is nothing to do; an unknown key shows itself.
  engine::Node* bare = engine::Node::Create("objBare");
  EXPECT_EQ(bare->AddComponent<game::LangScript>()->key(), "");
  engine::Node* other = engine::Node::Create("lblOther");
  auto* otherLabel = other->AddComponent<engine::Label>();
  otherLabel->text = "NO_SUCH_LABEL";
  other->SetActive(false);
  other->AddComponent<game::LangScript>();
  other->SetActive(true);
  EXPECT_EQ(otherLabel->text, "NO_SUCH_LABEL");
}
