#pragma once
// Deployment settings: values that differ between builds or installations rather than between
// plays. Each has a default here and, where noted, an environment override.
#include <string_view>

namespace Settings {

// Host (optionally host:port) of the advertising switch server. The real address belongs to the
// deployment and comes from CURBSIDE_SWITCH_HOST. The default is a reserved name that never
// resolves, so an unconfigured build takes the "server unreachable" path (advertising off, no
// forced exit) and never sends the game's identifiers to a stranger's machine.
inline constexpr std::string_view DefaultSwitchHost = "switch.curbside.example";
inline constexpr const char* SwitchHostVariable = "CURBSIDE_SWITCH_HOST";

}  // namespace Settings
