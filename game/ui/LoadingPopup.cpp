#include "game/ui/LoadingPopup.h"

namespace game {
CURBSIDE_REGISTER_COMPONENT(LoadingPopup);
}
