#pragma once
// Localised text. TextManager serves the game's messages in all 16 UI languages from the text
// table "Json/textData"; lang::Lang serves labels by key from the tab-separated resources
// "texts/<code>", one per language (written by tools/labelgen), in the player's language.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Resources.h"
#include "game/data/Consts.h"
#include "game/support/TextList.h"
#include "game/ui/MonoSingleton.h"

namespace game {

class TextManager : public MonoSingleton<TextManager> {
  CURBSIDE_COMPONENT(TextManager)
 public:
  // The message in the current language (MainManager.language), loading it on first use. A key
  // the list does not hold gives "" and a log line.
  std::string GetText(TextList textList);
  // Reads the table again and keeps the list of `languageCode`; the bridge calls it when the host
  // reports the device language.
  void ReadTextData(Consts::LANGUAGE languageCode);

  const std::vector<std::string>& loadedTexts() const { return _textList; }

 private:
  std::vector<std::string> _textList;
  bool _loaded = false;
};

}  // namespace game

namespace lang {

class Lang {
 public:
  // The label text of `key`; the key itself when there is none or it is empty.
  static std::string Get(const std::string& key);
  // The resource of MainManager.language; English when that language has none.
  static void LoadSystemLanguage();
  // Loads "texts/" + language; a missing resource leaves the database as it was and gives false.
  static bool Load(const std::string& language);
  // Forgets the loaded language and loads the player's again: called whenever the language changes.
  static void ReloadLanguage();
  // The resource code of a language: its tag ("de", "pt-br", "zh_hant"), "en", and "cn" for
  // simplified Chinese; "" for a value outside the 16.
  static std::string ResourceCode(Consts::LANGUAGE language);

  // Key/text pairs of a label resource: lines split at CR/LF (empty ones skipped), each line split
  // at tabs; lines with fewer than two pieces are skipped, pieces after the second ignored. For a
  // key given twice the later line wins.
  static std::unordered_map<std::string, std::string> Parse(std::string_view text);

  static const std::string& currentLanguage();
  static size_t size();
  // Forgets the database and the language (tests, and the console's one-off lookups).
  static void Clear();

 private:
  static Lang& Instance();
  std::string GetText_Internal(const std::string& key);
  bool Load_Internal(const std::string& language);

  static inline std::unique_ptr<Lang> m_Instance;
  std::unordered_map<std::string, std::string> m_Database = MakeDatabase();
  std::shared_ptr<engine::TextAsset> m_CurrentAsset;
  std::string m_CurrentLanguage;

  static std::unordered_map<std::string, std::string> MakeDatabase() {
    std::unordered_map<std::string, std::string> db;
    db.reserve(128);
    return db;
  }
};

}  // namespace lang
