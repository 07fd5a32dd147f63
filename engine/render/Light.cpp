/*
 * Keeps the list that All() hands out: OnEnable adds the light, while OnDisable and the destructor
 * both remove it, so the list holds no pointer to a destroyed light.
 */
#include "engine/render/Light.h"

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(Light);

Light::~Light() { live_.Remove(this); }

void Light::OnEnable() {
  if (type != kDirectional) {
    static bool logged = false;
    if (!logged) Log::Write("Light: only directional lights are drawn; " + node()->name() + " is drawn as one");
    logged = true;
  }
  live_.Add(this);
}

void Light::OnDisable() { live_.Remove(this); }

Vec3 Light::direction() const { return node() ? node()->forward() : Vec3(0, -1, 0); }

}  // namespace engine
