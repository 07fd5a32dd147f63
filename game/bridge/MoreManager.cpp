/*
 * Builds the catalogue in stages, spread over many frames. A host message resets the state and
 * starts the document download; the document fills the frame slots and the game list, and each
 * picture not yet on disk gets its own routine. Finished pictures report to Stored, which moves
 * the counters and tries package_install_check once a set is full; only that check raises the
 * ready flag that isMoreViewOk and getIconlist depend on. A failed step leaves the catalogue not
 * ready until another request, since nothing here retries. Installed games are marked during the
 * check, so the host has to report them before it.
 */
#include "game/bridge/MoreManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <numeric>
#include <random>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Storage.h"
#include "engine/net/Http.h"
#include "engine/render/Picture.h"
#include "game/support/Utils.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(MoreManager);

namespace {

constexpr size_t kMaxFileName = 128;

// The whole text has to be one 32-bit number: "12" passes, while "", "12a", "+5", " 5" and an
// overflowing value fail. Use out only on true, because "12a" still writes 12 into it.
bool ParseInt(const std::string& s, std::int32_t& out) {
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

bool IsInteger(const std::string& s) {
  std::int32_t v = 0;
  return ParseInt(s, v);
}

// Empty fields are kept and the last field needs no bar, so "a||b" gives three fields and an empty
// text gives one empty field.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
    out.push_back(text.substr(start, bar - start));
  out.push_back(text.substr(start));
  return out;
}

// An allow or deny list that restricts: anything but "", "empty" and "all".
bool InForce(const std::string& list) { return !list.empty() && list != "empty" && list != "all"; }

// Countries match on their first two characters.
bool CountryListed(const std::string& list, const std::string& country) {
  // "KR|US" lists "KR" and also "KRX". ReadGames passes a country that is not empty; with an empty
  // one, only an empty code would match.
  for (const std::string& code : Split(list))
    if (code.substr(0, 2) == country.substr(0, 2)) return true;
  return false;
}

// Tells two failures apart: a file of zero length sets empty, while one that cannot be read or
// decoded leaves it false. package_install_check deletes only for the second kind.
bool IsPicture(const std::string& file, bool& empty) {
  empty = false;
  auto bytes = engine::Storage::Read(file, MoreManager::kMaxPictureBytes);
  if (!bytes) return false;
  if (bytes->empty()) {
    empty = true;
    return false;
  }
  return engine::Picture::Decode(*bytes, file) != nullptr;
}

// The index is the slot in g_etcInfo, and getIconlist reads the slots in this same order, so both
// change together. Slot 0 has no key here because ReadFrames chooses the background by layout.
const char* const kFrameKeys[MoreManager::kFrameSlots] = {nullptr,        "GOTIT_IMG_URL", "ICONBACK_IMG_URL",
                                                          "MORE_IMG_URL", "START_IMG_URL", "X_IMG_URL"};

}  // namespace

// The catalogue document: its values read as text, whether the server wrote them as numbers or
// strings.
struct MoreDocument {
  engine::Json json;
  // On false, out keeps its old value, which lets ReadGames treat a missing country list as an
  // empty one. A number 7 and a string "7" both give "7"; null, booleans, arrays and objects are
  // refused.
  bool Text(const engine::Json& from, const char* key, std::string& out) const {
    if (!from.is_object() || !from.contains(key)) return false;
    const engine::Json& v = from[key];
    if (v.is_string()) out = v.get<std::string>();
    else if (v.is_number_integer()) out = std::to_string(v.get<std::int64_t>());
    else if (v.is_number()) out = Utils::ToText(v);
    else return false;
    return true;
  }
  bool Text(const char* key, std::string& out) const { return Text(json, key, out); }
};

// ---------------------------------------------------------------- host messages

void MoreManager::NativeMoreSet(const std::string& data) {
  const auto f = Split(data);
  std::string why;
  // The count comes first because the later tests index up to f[6]. An address that itself holds a
  // "|" makes eight fields and is refused here. The country, f[2], is not checked and may be
  // empty.
  if (f.size() != 7) why = "has " + std::to_string(f.size()) + " fields, not 7";
  else if (f[0] != "AOS_PACKAGE" && f[0] != "iOS_APPID") why = "names no known platform key";
  else if (f[1] != "webp" && f[1] != "png") why = "names no known image type";
  else if (f[3].empty() || f[4].empty()) why = "has no app identifier or no catalogue address";
  else if (!IsInteger(f[5]) || !IsInteger(f[6])) why = "has a layout or push-start field that is not an integer";
  if (!why.empty()) {
    Debug::Log("MoreManager.NativeMoreSet: the message " + why + "; ignored");
    return;
  }
  std::int32_t layout = 0, push = 0;
  ParseInt(f[5], layout);
  ParseInt(f[6], push);
  // Layout 0 means rows and any other integer columns; only a push field of exactly 1 counts as a
  // push start, so 2 does not.
  connect_cdn(f[0] == "AOS_PACKAGE" ? _aos : _ios, f[1] == "png" ? _png : _webp, layout == 0 ? _row : _col, f[3], f[2],
              f[4], push == 1);
}

// The list keeps one entry per identifier and survives Reset. Adding to it does not touch games
// already marked; that happens in package_install_check.
void MoreManager::NativeInstallPackage(const std::string& package) {
  if (package.empty()) {
    Debug::Log("MoreManager.NativeInstallPackage: an empty identifier; ignored");
    return;
  }
  if (std::find(m_installList.begin(), m_installList.end(), package) == m_installList.end())
    m_installList.push_back(package);
}

// The result says whether the method name was known, not whether its message was accepted: a
// malformed NativeMoreSet still gives true.
bool MoreManager::OnHostMessage(const std::string& method, const std::string& arg) {
  if (method == "NativeMoreSet") NativeMoreSet(arg);
  else if (method == "NativeInstallPackage") NativeInstallPackage(arg);
  else return false;
  return true;
}

// ---------------------------------------------------------------- request

void MoreManager::Reset(bool pushStart) {
  // Downloads of an earlier request must not land in this one.
  if (node()) engine::Routines::StopAll(node());
  // The counters and the lists they count are cleared together, since readiness compares one with
  // the other. m_installList stays, because the host fills it by separate messages.
  m_bPushStart = pushStart;
  m_bDownloadDone = false;
  m_bFirstIconCall = true;
  m_nViewRate = 10;
  m_nDownloadIconCnt = m_nDownloadEtcCnt = 0;
  m_IconinfoVector.clear();
  g_etcInfo = {};
  m_nDownloadsStarted = 0;
}

void MoreManager::connect_cdn(MOBI_OS p_nOs, MOBI_IMGTYPE p_nImgType, MOBI_SCREEN p_nScreen,
                              const std::string& p_strInfo, const std::string& p_strCountry,
                              const std::string& p_strConnectUrl, bool p_bPushStart) {
  // Reset comes first, as it stops the old routines. The fields set after it are read by
  // setMoreJson and its helpers, so they are in place before the download starts.
  Reset(p_bPushStart);
  m_cScreen = p_nScreen;
  m_cOs = p_nOs;
  m_strInfo = p_strInfo;
  // An empty country means unknown, and ReadGames then drops each game that has a restricting
  // country list.
  m_strCountry = p_strCountry == "none" ? "" : p_strCountry;
  m_strImgFormat = p_nImgType == _png ? ".png" : ".webp";
  if (!node() || !engine::Routines::Start(node(), DownloadDocument(p_strConnectUrl)))
    Debug::Log("MoreManager.connect_cdn: no active node to download on; no catalogue");
}

// The address is taken by value because the routine goes on in later frames, when the caller's
// string may be gone.
engine::Routine MoreManager::DownloadDocument(std::string url) {
  engine::HttpLimits limits;
  limits.maxBytes = kMaxDocumentBytes;
  auto req = engine::HttpRequest::Get(url, limits);
  while (!req->done()) co_await engine::NextFrame{};
  if (!req->ok()) {
    Debug::Log("MoreManager.connect_cdn: the catalogue could not be fetched: " + req->error());
    co_return;
  }
  setMoreJson(req->body());
}

// ---------------------------------------------------------------- document

bool MoreManager::setMoreJson(const std::string& text) {
  MoreDocument doc;
  auto parsed = engine::ParseJson(text);
  if (!parsed || !parsed->is_object() || parsed->empty()) {
    Debug::Log("json parse failed");
    return false;
  }
  doc.json = std::move(*parsed);
  auto missing = [](const char* key) {
    Debug::Log(std::string("MoreManager.setMoreJson: the catalogue has no usable \"") + key + "\"; no catalogue");
    return false;
  };
  std::string deny;
  if (!doc.Text("DENY_APPID", deny)) return missing("DENY_APPID");
  // An empty text or "empty" denies no app; otherwise one exact match with this app's identifier
  // ends the reading before any picture is requested.
  if (!deny.empty() && deny != "empty")
    for (const std::string& id : Split(deny))
      if (id == m_strInfo) {
        Debug::Log("MoreManager.setMoreJson: the catalogue is not shown in " + m_strInfo);
        return false;
      }
  std::string rate;
  std::int32_t rateValue = 0;
  if (!doc.Text("RATE", rate)) return missing("RATE");
  if (!ParseInt(rate, rateValue)) {
    Debug::Log("MoreManager.setMoreJson: RATE \"" + rate + "\" is not a whole number; no catalogue");
    return false;
  }
  m_nViewRate = rateValue;
  if (!ReadFrames(doc)) return false;
  // Frame downloads may already be running when this fails. After a Reset the game list is then
  // still empty, so the check they trigger at the end stops on its size.
  if (!ReadGames(doc)) return false;
  // With every icon already on disk no icon download will end and trigger the check, so it is
  // tried here. If frames are still missing it returns false, and the last frame's Stored tries
  // again.
  if (AllIconsCached() && m_IconinfoVector.size() >= kShownGames) package_install_check();
  return true;
}

bool MoreManager::ReadFrames(const MoreDocument& doc) {
  for (int slot = 0; slot < kFrameSlots; ++slot) {
    const char* key = slot == 0 ? (m_cScreen == _row ? "BG_IMG_URL_ROW" : "BG_IMG_URL_COL") : kFrameKeys[slot];
    std::string address;
    if (!doc.Text(key, address)) {
      Debug::Log(std::string("MoreManager.setMoreJson: the catalogue has no usable \"") + key + "\"; no catalogue");
      return false;
    }
    if (address.empty()) {
      Debug::Log(std::string("MoreManager.setMoreJson: \"") + key + "\" is empty; no catalogue");
      return false;
    }
    address += m_strImgFormat;
    const std::string file = CacheFileFor(address);
    etcInfo& e = g_etcInfo[static_cast<size_t>(slot)];
    // An address without a usable file name also takes the download branch; DownloadPicture ends
    // at once for it, and the slot stays open.
    if (!file.empty() && engine::Storage::Exists(file)) {
      e = {_exist, file};
      ++m_nDownloadEtcCnt;
    } else {
      // The address is recorded before the download starts because Stored finds the slot by
      // comparing it.
      e = {_none_exist, address};
      StartDownload(address, slot);
    }
  }
  return true;
}

bool MoreManager::ReadGames(const MoreDocument& doc) {
  if (!doc.json.contains("PACKAGE") || !doc.json["PACKAGE"].is_array()) {
    Debug::Log("MoreManager.setMoreJson: the catalogue has no usable \"PACKAGE\"; no catalogue");
    return false;
  }
  const engine::Json& list = doc.json["PACKAGE"];
  // The limit applies to the raw list, before entries for other platforms or countries are
  // dropped.
  if (list.size() > kMaxGames) {
    Debug::Log("MoreManager.setMoreJson: the catalogue lists " + std::to_string(list.size()) + " games, more than " +
               std::to_string(kMaxGames) + "; no catalogue");
    return false;
  }
  const bool ios = m_cOs == _ios;
  for (const engine::Json& entry : list) {
    std::string id, icon, allow, deny;
    if (!doc.Text(entry, ios ? "iOS_APPID" : "AOS_PACKAGE", id) || !doc.Text(entry, "IMG_URL", icon) || id.empty() ||
        icon.empty())
      continue;
    doc.Text(entry, ios ? "IOS_ALLOW_CONTRY_CODE" : "AOS_ALLOW_CONTRY_CODE", allow);
    doc.Text(entry, ios ? "IOS_DENY_CONTRY_CODE" : "AOS_DENY_CONTRY_CODE", deny);
    // Without a known country a restriction cannot be judged, so the game is left out.
    if ((InForce(allow) || InForce(deny)) && m_strCountry.empty()) continue;
    if (id == m_strInfo) continue;
    // An allow list in force decides alone: with allow "KR|US", deny "KR" and country "KR" the
    // game is kept. The deny list counts only when no allow list is in force.
    if (InForce(allow)) {
      if (!CountryListed(allow, m_strCountry)) continue;
    } else if (InForce(deny) && CountryListed(deny, m_strCountry)) {
      continue;
    }
    // The extension is added before the cache name is formed, so "a/icon7" with ".png" is looked
    // for as "/icon7.png", the name DownloadPicture writes.
    icon += m_strImgFormat;
    const std::string file = CacheFileFor(icon);
    if (!file.empty() && engine::Storage::Exists(file)) m_IconinfoVector.push_back({_exist, file, id});
    else m_IconinfoVector.push_back({_none_exist, icon, id});
  }
  // This is the starting count; Stored adds one for each further entry it marks.
  m_nDownloadIconCnt = static_cast<std::int32_t>(std::count_if(m_IconinfoVector.begin(), m_IconinfoVector.end(),
                                                               [](const IconInfo& i) { return i.nExist == _exist; }));
  // One download per address: two entries may share an icon.
  std::vector<std::string> fetching;
  // With 14 uncached games of which two share an icon, 13 downloads start, and the shared one
  // later raises the count by two. Slot -1 marks an icon.
  for (const IconInfo& i : m_IconinfoVector)
    if (i.nExist != _exist && std::find(fetching.begin(), fetching.end(), i.strImgfile) == fetching.end()) {
      fetching.push_back(i.strImgfile);
      StartDownload(i.strImgfile, -1);
    }
  return true;
}

// ---------------------------------------------------------------- pictures

std::string MoreManager::CacheFileFor(const std::string& address) {
  const size_t slash = address.find_last_of("/\\");
  std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
  for (char& c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The cast above matters, since isalnum is undefined for negative char values. For example
    // "a/icon 7.png" becomes "/icon_7.png".
    if (!std::isalnum(u) && c != '.' && c != '-' && c != '_') c = '_';
  }
  // Dots pass the replacement above, so a leading dot and ".." need their own test. A name of 128
  // characters is accepted, one of 129 refused.
  if (name.empty() || name.size() > kMaxFileName || name.front() == '.' || name.find("..") != std::string::npos) {
    Debug::Log("MoreManager: \"" + address + "\" gives no safe cache file name");
    return {};
  }
  return "/" + name;
}

void MoreManager::StartDownload(const std::string& address, int slot) {
  // Counts the request itself, including one that ends without a fetch because its address gives
  // no file name.
  ++m_nDownloadsStarted;
  engine::Routines::Start(node(), DownloadPicture(address, slot));
}

engine::Routine MoreManager::DownloadPicture(std::string address, int slot) {
  const std::string file = CacheFileFor(address);
  if (file.empty()) co_return;
  engine::HttpLimits limits;
  limits.maxBytes = kMaxPictureBytes;
  auto req = engine::HttpRequest::Get(address, limits);
  while (!req->done()) co_await engine::NextFrame{};
  if (!req->ok()) {
    Debug::Log("MoreManager: " + address + " could not be fetched: " + req->error());
    co_return;
  }
  if (req->body().empty()) {
    Debug::Log("MoreManager: " + address + " answered nothing; the catalogue stays not ready");
    co_return;
  }
  // The file is written before Stored is called, so an entry is marked cached only when its
  // picture was written; a failed write leaves it open.
  if (!engine::Storage::WriteAtomic(file, req->body())) co_return;
  Stored(address, file, slot);
}

// Also true for an empty list (0 equals 0), which is why the callers test the list size as well.
bool MoreManager::AllIconsCached() const { return static_cast<size_t>(m_nDownloadIconCnt) == m_IconinfoVector.size(); }

void MoreManager::Stored(const std::string& address, const std::string& file, int slot) {
  // The slot only separates frames from icons. The match goes by address, so one download fills
  // each open entry that waits for it.
  if (slot >= 0) {
    for (etcInfo& e : g_etcInfo)
      if (e.nExist != _exist && e.strfile == address) {
        e = {_exist, file};
        ++m_nDownloadEtcCnt;
      }
    if (m_nDownloadEtcCnt == kFrameSlots) package_install_check();
    return;
  }
  for (IconInfo& i : m_IconinfoVector)
    if (i.nExist != _exist && i.strImgfile == address) {
      i.nExist = _exist;
      i.strImgfile = file;
      ++m_nDownloadIconCnt;
    }
  // Frames and icons can finish in either order, so both branches try the check. With 6 frames and
  // 11 of 12 icons stored nothing is ready; the twelfth icon brings the call that can succeed.
  if (AllIconsCached() && m_IconinfoVector.size() >= kShownGames) package_install_check();
}

bool MoreManager::package_install_check() {
  // Lowered first, so that each early return below leaves the catalogue not ready.
  m_bDownloadDone = false;
  if (m_nDownloadEtcCnt != kFrameSlots || !AllIconsCached() || m_IconinfoVector.size() < kShownGames) return false;
  for (etcInfo& e : g_etcInfo) {
    if (e.strfile.empty()) return false;
    bool empty = false;
    if (IsPicture(e.strfile, empty) || empty) continue;
    Debug::Log("MoreManager.package_install_check: " + e.strfile + " is not a picture; deleted");
    engine::Storage::Delete(e.strfile);
    // Clearing the slot and its count keeps later checks failing. As the file is gone too, the
    // next request finds it missing and downloads it again.
    e = {};
    --m_nDownloadEtcCnt;
    return false;
  }
  size_t cached = 0;
  // nExist changes its meaning here: the cached flag is counted and cleared, then set again below
  // for installed games. The check therefore needs the flags as ReadGames and Stored left them.
  for (IconInfo& i : m_IconinfoVector) {
    if (i.nExist == _exist) ++cached;
    i.nExist = _none_exist;
    if (i.strImgfile.empty()) return false;
    bool empty = false;
    if (IsPicture(i.strImgfile, empty) || empty) continue;
    Debug::Log("MoreManager.package_install_check: " + i.strImgfile + " is not a picture; deleted");
    engine::Storage::Delete(i.strImgfile);
    i.strImgfile.clear();
    return false;
  }
  if (cached != m_IconinfoVector.size() || m_nDownloadEtcCnt != kFrameSlots) return false;
  // Runs after the loop above, which clears the flags. Identifiers must match exactly, and each
  // entry with the same identifier is marked.
  for (const std::string& package : m_installList)
    for (IconInfo& i : m_IconinfoVector)
      if (i.strPackage == package) i.nExist = _exist;
  m_bDownloadDone = true;
  Debug::Log("MoreManager: the catalogue is ready with " + std::to_string(m_IconinfoVector.size()) + " games");
  return true;
}

// ---------------------------------------------------------------- screen

bool MoreManager::isMoreViewOk() {
  // Only the first call after a request can draw; later ones just report readiness. A first call
  // made before the catalogue is ready uses up the draw and gives false.
  if (!m_bFirstIconCall) return m_bDownloadDone;
  m_bFirstIconCall = false;
  if (m_bPushStart || !m_bDownloadDone) return false;
  std::uniform_int_distribution<int> draw(0, 99);
  // The draw plus one lies in 1 to 100, so a rate of 10 passes for draws 0 to 9, ten in a hundred.
  // A rate of 0 never passes and 100 always does.
  return m_nViewRate >= draw(Utils::Random()) + 1;
}

bool MoreManager::getIconlist(std::vector<IconInfo>& p_IconInfo, MoreEtcImgInfo& p_moreEtcInfo) {
  if (!m_bDownloadDone) return false;
  // Indices are shuffled instead of the games, so the stored list keeps its order. With 30 games,
  // the first 12 shuffled indices choose those shown.
  std::vector<size_t> order(m_IconinfoVector.size());
  std::iota(order.begin(), order.end(), size_t{0});
  order = Utils::Randomize(order);
  // The result has exactly kShownGames entries, which UIMoregames relies on when it indexes them.
  p_IconInfo.assign(kShownGames, IconInfo{});
  for (int i = 0; i < kShownGames && static_cast<size_t>(i) < order.size(); ++i)
    p_IconInfo[static_cast<size_t>(i)] = m_IconinfoVector[order[static_cast<size_t>(i)]];
  p_moreEtcInfo = {g_etcInfo[0].strfile, g_etcInfo[1].strfile, g_etcInfo[2].strfile,
                   g_etcInfo[3].strfile, g_etcInfo[4].strfile, g_etcInfo[5].strfile};
  return true;
}

// Clears only the singleton reference; it does not stop routines or empty the lists.
void MoreManager::closeInstance() { _instance = engine::Ref<MoreManager>(); }

}  // namespace game
