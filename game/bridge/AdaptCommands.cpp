// Start-up of the bridge's nodes, and the `send` console command that makes the game send one
// typed message to the host (what the screens will do from their buttons).
#include <functional>
#include <map>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Startup.h"
#include "game/bridge/AdaptManager.h"
#include "game/bridge/MoreManager.h"
#include "game/data/MainManager.h"
#include "game/data/MetaInfo.h"

namespace game {
namespace {

using Args = engine::Console::Args;

// One row of the operation table. SendCommand checks the typed words against argc and text before
// it calls run, so run may index its arguments without testing them again.
struct SendOp {
  const char* args;  // for the usage line
  size_t argc;       // exact count; text operations take the rest of the line
  bool text;
  // Gets the full word list, where a[0] is the operation name, and the parsed numbers, which start
  // at the first operand: n[0] comes from a[1]. The numbers are empty for text operations. False
  // means that nothing was sent.
  std::function<bool(const Args&, const std::vector<int>&)> run;
};

// Joins the words after the operation name with single spaces: {"SendToastMessage", "good",
// "luck"} gives "good luck". With no further words the result is empty, and the operation still
// runs.
std::string Rest(const Args& a) {
  std::string out;
  for (size_t i = 1; i < a.size(); ++i) out += (i > 1 ? " " : "") + a[i];
  return out;
}

// The table is built on the first call and then shared by the command and its usage line. Being a
// sorted map, it also lists the operations in name order. A new operation needs only a row here,
// provided argc covers each index its function reads.
const std::map<std::string, SendOp>& SendOps() {
  using A = AdaptManager;
  using V = const std::vector<int>&;
  static const std::map<std::string, SendOp> ops = {
      {"SendUUID", {"", 0, false, [](const Args&, V) { return A::SendUUID(); }}},
      {"SendAppName", {"", 0, false, [](const Args&, V) { return A::SendAppName(); }}},
      {"SendAppVersion", {"", 0, false, [](const Args&, V) { return A::SendAppVersion(); }}},
      {"SendSignIn", {"", 0, false, [](const Args&, V) { return A::SendSignIn(); }}},
      {"SendSignOut", {"", 0, false, [](const Args&, V) { return A::SendSignOut(); }}},
      {"SendInappPurchase", {"<pack>", 1, false, [](const Args&, V n) { return A::SendInappPurchase(n[0]); }}},
      {"SendReward", {"", 0, false, [](const Args&, V) { return A::SendReward(); }}},
      {"SendLeaderboards", {"", 0, false, [](const Args&, V) { return A::SendLeaderboards(); }}},
      {"SendAchivements", {"", 0, false, [](const Args&, V) { return A::SendAchivements(); }}},
      {"SendLeaderboardRecode",
       {"<board> <value>", 2, false, [](const Args&, V n) { return A::SendLeaderboardRecode(n[0], n[1]); }}},
      {"SendAchievementRecode",
       {"<achievement> <value>", 2, false, [](const Args&, V n) { return A::SendAchievementRecode(n[0], n[1]); }}},
      {"SendGooglePlaySave", {"", 0, false, [](const Args&, V) { return A::SendGooglePlaySave(); }}},
      {"SendShowMidAd", {"", 0, false, [](const Args&, V) { return A::SendShowMidAd(); }}},
      {"SendHideMidAd", {"", 0, false, [](const Args&, V) { return A::SendHideMidAd(); }}},
      {"SendShowBarAd", {"", 0, false, [](const Args&, V) { return A::SendShowBarAd(); }}},
      {"SendHideBarAd", {"", 0, false, [](const Args&, V) { return A::SendHideBarAd(); }}},
      {"SendFullAd", {"", 0, false, [](const Args&, V) { return A::SendFullAd(); }}},
      {"SendRewardAd", {"", 0, false, [](const Args&, V) { return A::SendRewardAd(); }}},
      {"SendFacebook", {"", 0, false, [](const Args&, V) { return A::SendFacebook(); }}},
      {"SendYoutube", {"", 0, false, [](const Args&, V) { return A::SendYoutube(); }}},
      {"SendShare", {"", 0, false, [](const Args&, V) { return A::SendShare(); }}},
      {"SendToastMessage", {"<text...>", 0, true, [](const Args& a, V) { return A::SendToastMessage(Rest(a)); }}},
      {"SendToastQuickMessage",
       {"<text...>", 0, true, [](const Args& a, V) { return A::SendToastQuickMessage(Rest(a)); }}},
      {"SendReview", {"<appName...>", 0, true, [](const Args& a, V) { return A::SendReview(Rest(a)); }}},
      {"SendMoreGame", {"", 0, false, [](const Args&, V) { return A::SendMoreGame(); }}},
      {"SendHelp", {"", 0, false, [](const Args&, V) { return A::SendHelp(); }}},
      {"SendMultiplay", {"", 0, false, [](const Args&, V) { return A::SendMultiplay(); }}},
      {"SendMultiplay_MapIndex", {"", 0, false, [](const Args&, V) { return A::SendMultiplay_MapIndex(); }}},
      {"SendGameCrossData", {"<data...>", 0, true, [](const Args& a, V) { return A::SendGameCrossData(Rest(a)); }}},
      {"SendGameRematch", {"", 0, false, [](const Args&, V) { return A::SendGameRematch(); }}},
      {"SendGameExit", {"", 0, false, [](const Args&, V) { return A::SendGameExit(); }}},
      {"SendGameStartRematch", {"", 0, false, [](const Args&, V) { return A::SendGameStartRematch(); }}},
      {"SendLanguage",
       {"<language tag|number>", 1, true,
        [](const Args& a, V) {
          // The tag is tried first and a number only if that fails. Reading a[1] is sound because
          // this row has an argc of 1, which SendCommand enforces even for a text operation.
          std::optional<Consts::LANGUAGE> l = Consts::LanguageFromTag(a[1]);
          int n = 0;
          // A number outside the enum leaves the optional empty, so it ends in the same refusal as
          // an unknown tag.
          if (!l && engine::Console::ParseInt(a[1], n)) l = EnumFromValue<Consts::LANGUAGE>(n);
          if (!l) {
            engine::Console::Print("send: unknown language " + a[1]);
            return false;
          }
          return A::SendLanguage(*l);
        }}},
  };
  return ops;
}

// Looks up the operation, checks the word count, parses the operands as integers unless it is a
// text operation, then runs it. Each failure prints its own message and returns before anything is
// sent.
void SendCommand(const Args& a) {
  if (a.empty()) return engine::Console::PrintUsage("send");
  const auto& ops = SendOps();
  const auto it = ops.find(a[0]);
  if (it == ops.end()) {
    engine::Console::Print("send: no operation " + a[0]);
    return engine::Console::PrintUsage("send");
  }
  const SendOp& op = it->second;
  std::vector<int> numbers;
  // The name itself counts as a word, hence the + 1: SendLeaderboardRecode has an argc of 2 and
  // needs a.size() == 3. A text operation with an argc of 0 takes any number of words, while
  // SendLanguage, with 1, takes exactly one.
  bool ok = op.text ? (op.argc == 0 || a.size() == op.argc + 1) : a.size() == op.argc + 1;
  // The loop stops at the first word that is no integer. Its value is still pushed, but ok is
  // false by then and run is not reached.
  for (size_t i = 1; ok && !op.text && i < a.size(); ++i) {
    int v = 0;
    ok = engine::Console::ParseInt(a[i], v);
    numbers.push_back(v);
  }
  // Testing the first character of args keeps a trailing space off the usage line of an operation
  // without operands.
  if (!ok) return engine::Console::Print("usage: send " + it->first + (*op.args ? std::string(" ") + op.args : ""));
  // The answer repeats the operation's own result; "sent" does not mean that the host has acted on
  // the message.
  engine::Console::Print(op.run(a, numbers) ? "sent" : "not sent");
}

// What the host has reported so far, as the game keeps it.
void HostStateCommand(const Args& a) {
  // Prints the kept values as one JSON object and changes none of them, so it can be used at any
  // moment to see what a host message did.
  if (!a.empty()) return engine::Console::PrintUsage("hoststate");
  const MainManager* m = MainManager::Instance();
  engine::Json j = engine::Json::object();
  j["appName"] = m->appName;
  j["appVersion"] = m->appVersion;
  j["language"] = Consts::ToString(m->language);
  j["nation"] = m->nation;
  j["InAppPriceList"] = m->InAppPriceList;
  j["signIn"] = m->signIn;
  j["multiPlaying"] = m->multiPlaying;
  j["multiEnemyDisconnect"] = m->multiEnemyDisconnect;
  j["multiMyRematch"] = m->multiMyRematch;
  j["multiEnemyRematch"] = m->multiEnemyRematch;
  j["adsVideoReady1"] = m->adsVideoReady1();
  j["adsVideoReady2"] = m->adsVideoReady2();
  engine::Console::Print(engine::DumpJson(j));
}

}  // namespace

// Before the host's first message, which arrives at the first frame: the nodes the host
// addresses by name exist from start-up on.
CURBSIDE_STARTUP(AdaptManager, 45) {
  AdaptManager::Instance();
  MoreManager::Instance();
  // Every stored progress record goes to the host's saved-game service too, so that a lost or
  // damaged local record can be restored from it.
  MainManager::onUserInfoWritten = [] {
    // SendGooglePlaySave reads the stored record back from storage, so this hook has to run after
    // the write, or the host would be given the previous record. Without a manager the send is
    // skipped.
    if (AdaptManager::HasInstance()) AdaptManager::SendGooglePlaySave();
  };
  std::string usage = "send <Operation> [args...]; operations:";
  // The operation names are taken from the table, so the help text cannot drift away from what the
  // command accepts.
  for (const auto& [name, op] : SendOps()) usage += " " + name;
  engine::Console::Register("send", usage, SendCommand);
  engine::Console::Register("hoststate", "hoststate", HostStateCommand);
}

}  // namespace game
