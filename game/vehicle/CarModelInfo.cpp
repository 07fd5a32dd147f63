/*
 * Registers the measurements component, whose fields are declared in the header.
 */
#include "game/vehicle/CarModelInfo.h"

namespace game {
CURBSIDE_REGISTER_COMPONENT(CarModelInfo);
}
