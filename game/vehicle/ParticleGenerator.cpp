#include "game/vehicle/ParticleGenerator.h"

namespace game {
CURBSIDE_REGISTER_COMPONENT(ParticleGenerator);
}
