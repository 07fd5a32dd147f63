#include "game/vehicle/MovingObstacles.h"

namespace game {
CURBSIDE_REGISTER_COMPONENT(PatrolCarObject);
CURBSIDE_REGISTER_COMPONENT(CartObject);
}  // namespace game
