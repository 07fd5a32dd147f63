#include "game/vehicle/ItemObject.h"

namespace game {
CURBSIDE_REGISTER_COMPONENT(ItemObject);
}
