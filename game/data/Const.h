#pragma once
// Constants of the advertising channel and the switch server, and the advertising switches that
// the switch server's answer sets at run time (never saved).
#include <cstdint>
#include <string>
#include <string_view>

class Const {
 public:
  Const() = delete;

  // Command codes of the advertising channel.
  static constexpr std::int32_t NATIVE_CMD_INIT = 1;
  static constexpr std::int32_t NATIVE_CMD_INIT_AD = 2;  // sent once, with "exit"
  static constexpr std::int32_t NATIVE_CMD_HIDE_COVER = 3;
  static constexpr std::int32_t NATIVE_CMD_VIBRATE = 4;
  static constexpr std::int32_t NATIVE_CMD_SHOW_MORE = 5;
  static constexpr std::int32_t CMD_SHOW_VIEDO = 6;
  static constexpr std::int32_t CMD_SHOW_INTERSTITIAL = 7;
  static constexpr std::int32_t CMD_CLOSE_VIEDO = 8;         // from the host
  static constexpr std::int32_t CMD_CLOSE_INTERSTITIAL = 9;  // from the host
  static constexpr std::int32_t CMD_SHOW_BANNER = 10;
  static constexpr std::int32_t CMD_HIDE_BANNER = 11;

  // The yes/no member of a host answer.
  static inline const std::string FLAG{"flag"};
  static inline const std::string FLAG_TRUE{"1"};
  static inline const std::string FLAG_FALSE{"0"};

  // This game's identifiers at the switch server.
  static constexpr std::int32_t GAME_ID = 1047;
  static constexpr std::int32_t PLAT_ID = 1117;
  static constexpr std::int32_t VERSION_CODE = 1100;

  static constexpr std::string_view SERVER_PATH = "/s/SwitchingState.aspx";

  // Address of the switch request: https, the configured host, SERVER_PATH. Resolved on first
  // use (from CURBSIDE_SWITCH_HOST, else the default setting) and fixed for the process.
  static const std::string& SERVER_URL();

  // Switches set from the switch server's answer.
  static inline bool adShow = false;
  static inline bool permanent_banner = false;  // feature "1002"
  static inline bool forceToExit = false;       // feature "1011"; sent to the host as "exit"
  static inline bool autoVedio = false;         // feature "1014"

  // A plain host name (letters, digits, '-' and '.', labels of 1 to 63 characters not starting
  // or ending with '-') with an optional ":port" of 1 to 65535. Nothing that could change the
  // scheme, path, query or credentials of the address.
  static bool IsValidSwitchHost(std::string_view host);
  // The host an override asks for; nullptr (unset) gives the default, an invalid one is logged
  // and gives the default.
  static std::string ResolveSwitchHost(const char* overrideHost);
  // Reads CURBSIDE_SWITCH_HOST now (SERVER_URL keeps the first answer).
  static std::string SwitchHostFromEnvironment();
  static std::string BuildServerUrl(std::string_view host);
};
