/*
 * Serves two kinds of localised text and the console commands that inspect them. Messages are a
 * list indexed by TextList number, which TextManager gets from FileManager; labels are a key/text
 * map that Lang parses from a tab-separated resource. Both load on first use in the language held
 * by MainManager and then stay in memory, so a language change has to set MainManager first and
 * then refresh each of them. A system run after each update passes the same language on to the
 * fonts.
 */
#include "game/support/TextManager.h"

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/text/Fonts.h"
#include "engine/Log.h"
#include "engine/Startup.h"
#include "game/data/FileManager.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(TextManager);

// Returns a copy, so the caller's text survives a later ReadTextData that replaces the list.
std::string TextManager::GetText(TextList textList) {
  if (!_loaded) ReadTextData(MainManager::Instance()->language);
  const auto i = static_cast<std::int32_t>(textList);
  // The size check also covers a language whose list is shorter than the enum: with 15 messages
  // loaded, NOT_ENOUGH_GOLD (16) logs and gives "".
  if (i < 0 || static_cast<size_t>(i) >= _textList.size()) {
    Debug::Log("TextManager.GetText: no message " + std::to_string(i) + " (" + EnumName(textList) + ") in the " +
               std::to_string(_textList.size()) + " loaded");
    return "";
  }
  return _textList[static_cast<size_t>(i)];
}

void TextManager::ReadTextData(Consts::LANGUAGE languageCode) {
  _textList = FileManager::Instance()->ReadText(languageCode);
  // Set even when the list came back empty, so GetText doesn't read the table again on each call;
  // only another ReadTextData replaces the list.
  _loaded = true;
  const size_t want = EnumCount<TextList>();
  // A short list is kept and still serves the indexes it has; GetText handles the rest.
  if (_textList.size() < want)
    Debug::Log(std::string("TextManager.ReadTextData: ") + Consts::ToString(languageCode) + " has " +
               std::to_string(_textList.size()) + " of the " + std::to_string(want) + " messages");
}

}  // namespace game

namespace lang {

Lang& Lang::Instance() {
  if (!m_Instance) m_Instance = std::make_unique<Lang>();
  return *m_Instance;
}

std::unordered_map<std::string, std::string> Lang::Parse(std::string_view text) {
  auto db = MakeDatabase();
  // A UTF-8 byte order mark would otherwise become part of the first key, and lookups of that key
  // would miss.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    // Steps over one separator only. In a CR LF pair the LF then yields an empty line, which the
    // next check drops.
    pos = end + 1;
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view value = line.substr(tab + 1);
    // Cuts the value at a second tab: "ok<tab>Yes<tab>note" stores "Yes" under "ok".
    if (const size_t second = value.find('\t'); second != std::string_view::npos) value = value.substr(0, second);
    db[std::string(line.substr(0, tab))] = std::string(value);
  }
  return db;
}

bool Lang::Load_Internal(const std::string& language) {
  // Asking for the loaded language again costs no read, which is why ReloadLanguage has to clear
  // the name first.
  if (language == m_CurrentLanguage) return true;
  auto asset = engine::Resources::LoadText("texts/" + language);
  if (!asset) {
    Debug::Log("Lang: no label resource texts/" + language + "; labels stay as they are");
    return false;
  }
  // State changes only once the resource is found, so a failed load keeps the previous labels and
  // their language name together.
  m_CurrentAsset = asset;
  m_Database = Parse(asset->text);
  m_CurrentLanguage = language;
  return true;
}

std::string Lang::GetText_Internal(const std::string& key) {
  // An empty map means nothing has been loaded yet or Clear was called, so the lookup itself
  // triggers the load. If no resource is found, the next lookup tries again.
  if (m_Database.empty()) LoadSystemLanguage();
  auto it = m_Database.find(key);
  return it == m_Database.end() ? std::string() : it->second;
}

// Falling back to the key keeps a missing translation visible on screen instead of leaving a blank
// label.
std::string Lang::Get(const std::string& key) {
  std::string text = Instance().GetText_Internal(key);
  return text.empty() ? key : text;
}

std::string Lang::ResourceCode(Consts::LANGUAGE language) {
  // The simplified Chinese file predates the per-language files and keeps its name.
  if (language == Consts::LANGUAGE::ZH_CH) return "cn";
  return std::string(Consts::LanguageTag(language));
}

void Lang::LoadSystemLanguage() {
  const auto language = game::MainManager::Instance()->language;
  const std::string code = ResourceCode(language);
  // The empty code is tested before Load because, with no language loaded, Load("") would equal
  // the empty current name and report success without reading anything.
  if (!code.empty() && Load(code)) return;
  if (code.empty())
    Debug::Log("Lang.LoadSystemLanguage: language " + std::to_string(static_cast<std::int32_t>(language)) +
               " is not one of the 16; labels in English");
  else
    Debug::Log("Lang.LoadSystemLanguage: no labels for " + code + "; labels in English");
  // After this fallback currentLanguage() is "en", not the player's language.
  Load("en");
}

bool Lang::Load(const std::string& language) { return Instance().Load_Internal(language); }

// Clearing just the name keeps the old labels in the map, so they remain usable if neither the
// player's resource nor the English one can be found.
void Lang::ReloadLanguage() {
  Instance().m_CurrentLanguage.clear();
  LoadSystemLanguage();
}

const std::string& Lang::currentLanguage() { return Instance().m_CurrentLanguage; }
size_t Lang::size() { return Instance().m_Database.size(); }

void Lang::Clear() {
  Lang& l = Instance();
  l.m_Database.clear();
  l.m_CurrentAsset.reset();
  l.m_CurrentLanguage.clear();
}

}  // namespace lang

namespace game {
namespace {

using Args = engine::Console::Args;

// A tag ("de", "pt-br"), a text table key ("zh_CN"), a LANGUAGE name ("DE") or its number.
std::optional<Consts::LANGUAGE> ParseLanguage(const std::string& s) {
  // Names are tried before numbers, and the first form that matches wins.
  if (auto l = Consts::LanguageFromTag(s)) return l;
  if (auto l = EnumFromName<Consts::LANGUAGE>(s)) return l;
  for (std::int32_t i = 0; i < 16; ++i)
    if (s == Consts::TextData::Key(static_cast<Consts::LANGUAGE>(i))) return static_cast<Consts::LANGUAGE>(i);
  int n = 0;
  if (engine::Console::ParseInt(s, n)) return EnumFromValue<Consts::LANGUAGE>(n);
  return std::nullopt;
}

// Prints one message or label. The first argument is a message if it is a TextList name or number,
// otherwise a label key. With a second argument the text is read straight from the source, so the
// loaded messages and labels stay untouched.
void TextCommand(const Args& args) {
  if (args.empty() || args.size() > 2) return engine::Console::PrintUsage("text");
  const std::string& key = args[0];
  std::optional<TextList> message = EnumFromName<TextList>(key);
  int n = 0;
  if (!message && engine::Console::ParseInt(key, n)) message = EnumFromValue<TextList>(n);

  if (args.size() == 1) {
    engine::Console::Print(message ? TextManager::Instance()->GetText(*message) : lang::Lang::Get(key));
    return;
  }
  const std::string& langArg = args[1];
  if (message) {
    auto language = ParseLanguage(langArg);
    if (!language) return engine::Console::PrintUsage("text");
    // Goes to FileManager directly, since TextManager::ReadTextData would switch the game's own
    // messages to this language.
    const auto texts = FileManager::Instance()->ReadText(*language);
    const auto i = static_cast<size_t>(*message);
    engine::Console::Print(i < texts.size() ? texts[i] : "");
    return;
  }
  // A resource code, or any language name; a language without a file reads English, as the game does.
  std::string resource = langArg;
  // The argument is tried as a resource code first, so "cn" works although it is the name of a
  // file; only then is it read as a language.
  if (!engine::Resources::LoadText("texts/" + resource)) {
    auto language = ParseLanguage(langArg);
    if (!language) return engine::Console::PrintUsage("text");
    resource = lang::Lang::ResourceCode(*language);
  }
  auto asset = engine::Resources::LoadText("texts/" + resource);
  if (!asset) asset = engine::Resources::LoadText("texts/en");
  // The decltype names the map type Parse returns, giving an empty map when even the English
  // resource is absent; the key is then printed, as Lang::Get does.
  const auto db = asset ? lang::Lang::Parse(asset->text) : decltype(lang::Lang::Parse("")){};
  auto it = db.find(key);
  engine::Console::Print(it == db.end() || it->second.empty() ? key : it->second);
}

void LanguageCommand(const Args& args) {
  if (args.size() != 1) return engine::Console::PrintUsage("language");
  auto language = ParseLanguage(args[0]);
  if (!language) {
    engine::Console::Print("language: unknown language " + args[0]);
    return engine::Console::PrintUsage("language");
  }
  // As the host's language report does: messages and labels follow at once; labels already on
  // screen keep their text until their view opens again.
  MainManager::Instance()->language = *language;
  // MainManager must already hold the new language here, because ReloadLanguage takes no argument
  // and reads it from there.
  TextManager::Instance()->ReadTextData(*language);
  lang::Lang::ReloadLanguage();
  engine::Console::Print(std::string(Consts::ToString(*language)) + " " + std::string(Consts::LanguageTag(*language)));
}

}  // namespace

CURBSIDE_STARTUP(TextCommands, 200) {
  engine::Console::Register("text", "text <key> [language]", TextCommand);
  engine::Console::Register("language", "language <tag>", LanguageCommand);
  // The glyph forms follow the player's language (Japanese and Chinese share code points), however
  // the language was set: by the host, the options popup or the console.
  engine::Engine::AddSystem(engine::Engine::Phase::AfterUpdate, [] {
    // Asks before calling Instance(), so this system does nothing until a MainManager exists.
    if (!MainManager::HasInstance()) return;
    const std::string tag(Consts::LanguageTag(MainManager::Instance()->language));
    // Compared each time it runs, but SetLanguage is called only on a change; an empty tag leaves
    // the fonts as they are.
    if (!tag.empty() && tag != engine::Fonts::language()) engine::Fonts::SetLanguage(tag);
  });
}

}  // namespace game
