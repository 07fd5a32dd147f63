#pragma once
// The more-games catalogue: the host tells it where the publisher's catalogue document lives and
// which games are installed; it downloads the document, keeps the entries meant for this
// platform, this player's country and not this app, caches the frame images and game icons in
// the private data folder, verifies every cached picture by decoding it, and marks the installed
// games. The catalogue screen takes twelve of them in random order from getIconlist().
//
// Everything the server sends is outside input: the document and each picture are bounded in
// size and time (engine::HttpRequest), only https addresses are fetched, a picture's cache file is
// reduced to one safe file name in the data folder, and a document with a missing key, a rate
// that is not a number or too many games is logged and leaves the catalogue not ready.
//
// Known limit: the cache is never pruned. Pictures of games that left the catalogue stay in the
// data folder; at most kMaxGames icons and six frames of kMaxPictureBytes each are ever written
// per catalogue, and a file is only ever replaced by a download of the same address.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "game/bridge/HostActivity.h"
#include "game/ui/MonoSingleton.h"

namespace game {

enum MOBI_OS : std::int32_t { _aos = 0, _ios = 1 };
enum MOBI_EXIST : std::int32_t { _none_exist = 0, _exist = 1 };
enum MOBI_IMGTYPE : std::int32_t { _webp = 0, _png = 1 };
enum MOBI_SCREEN : std::int32_t { _row = 0, _col = 1 };

struct IconInfo {
  // Cached (1) while downloading; once verified, installed (1) or not (0).
  std::int32_t nExist = _none_exist;
  // The download address until cached, then the cache file.
  std::string strImgfile;
  std::string strPackage;
};

struct etcInfo {
  std::int32_t nExist = _none_exist;
  std::string strfile;
};

struct MoreEtcImgInfo {
  std::string strBackgroundfile, strGotitfile, strBtnbackfile, strMorebtnfile, strStartbtnfile, strXbtnfile;
};

class MoreManager : public MonoSingleton<MoreManager>, public HostMessageReceiver {
  CURBSIDE_COMPONENT(MoreManager)
 public:
  static constexpr int kFrameSlots = 6;
  static constexpr int kShownGames = 12;
  // A catalogue lists a few dozen games; more is not a catalogue of ours.
  static constexpr size_t kMaxGames = 200;
  static constexpr size_t kMaxDocumentBytes = 256 * 1024;
  static constexpr size_t kMaxPictureBytes = 2u << 20;

  // Seven fields joined by "|": platform key, image type, country, this app's identifier,
  // catalogue address, layout, push start.
  void NativeMoreSet(const std::string& data);
  void NativeInstallPackage(const std::string& package);
  bool OnHostMessage(const std::string& method, const std::string& arg) override;

  void connect_cdn(MOBI_OS p_nOs, MOBI_IMGTYPE p_nImgType, MOBI_SCREEN p_nScreen, const std::string& p_strInfo,
                   const std::string& p_strCountry, const std::string& p_strConnectUrl, bool p_bPushStart);
  // The document reader; false where it stopped (the reason logged).
  bool setMoreJson(const std::string& text);
  // Verifies the cache and marks installed games; true when the catalogue is ready.
  bool package_install_check();
  bool isMoreViewOk();
  // When ready: 12 games in random order and the frame pictures; otherwise false, nothing changed.
  bool getIconlist(std::vector<IconInfo>& p_IconInfo, MoreEtcImgInfo& p_moreEtcInfo);
  void closeInstance();

  // The cache file of a picture address: "/" and the address's last segment, reduced to letters,
  // digits, '.', '-' and '_'. Empty when nothing safe is left ("..", a leading dot, too long).
  static std::string CacheFileFor(const std::string& address);

  bool ready() const { return m_bDownloadDone; }
  MOBI_SCREEN screen() const { return m_cScreen; }
  std::int32_t viewRate() const { return m_nViewRate; }
  std::int32_t iconCount() const { return m_nDownloadIconCnt; }
  std::int32_t frameCount() const { return m_nDownloadEtcCnt; }
  const std::vector<IconInfo>& games() const { return m_IconinfoVector; }
  const std::array<etcInfo, kFrameSlots>& frames() const { return g_etcInfo; }
  const std::vector<std::string>& m_strInstallList() const { return m_installList; }
  // Downloads started since the last request (tests: a cached picture is not fetched again).
  int downloadsStarted() const { return m_nDownloadsStarted; }

 private:
  void Reset(bool pushStart);
  bool ReadFrames(const struct MoreDocument& doc);
  bool ReadGames(const struct MoreDocument& doc);
  void StartDownload(const std::string& address, int slot);
  engine::Routine DownloadDocument(std::string url);
  engine::Routine DownloadPicture(std::string address, int slot);
  void Stored(const std::string& address, const std::string& file, int slot);
  bool AllIconsCached() const;

  MOBI_OS m_cOs = _aos;
  MOBI_SCREEN m_cScreen = _col;
  std::int32_t m_nViewRate = 10;
  bool m_bDownloadDone = false;
  bool m_bFirstIconCall = true;
  bool m_bPushStart = false;
  std::int32_t m_nDownloadIconCnt = 0;
  std::int32_t m_nDownloadEtcCnt = 0;
  std::string m_strImgFormat;
  std::string m_strInfo;
  std::string m_strCountry;
  std::vector<IconInfo> m_IconinfoVector;
  std::vector<std::string> m_installList;
  std::array<etcInfo, kFrameSlots> g_etcInfo;
  int m_nDownloadsStarted = 0;
};

}  // namespace game
