#pragma once
// A directional light: it shines along its node's +z. The first enabled light with shadows casts
// them through the renderer's shadow map (soft-edged, filtered). Only directional lights are
// drawn; another `type` is treated as directional (and logged once).
#include "engine/Component.h"
#include "engine/render/Registry.h"

namespace engine {

class Light : public Component {
  CURBSIDE_COMPONENT(Light)
 public:
  enum Type : std::int32_t { kDirectional = 0 };
  ~Light() override;

  std::int32_t type = kDirectional;
  Vec4 color{1.0f, 0.96f, 0.90f, 1.0f};  // sRGB
  float intensity = 1.0f;
  bool shadows = true;
  float shadowStrength = 0.7f;  // 0: no darkening, 1: only ambient light in the shadow

  void Fields(FieldIO& io) override {
    io("type", type);
    io("color", color);
    io("intensity", intensity);
    io("shadows", shadows);
    io("shadowStrength", shadowStrength);
  }
  void OnEnable() override;
  void OnDisable() override;

  // World direction the light travels in.
  Vec3 direction() const;
  static const std::vector<Light*>& All() { return live_.items(); }

 private:
  static inline LiveList<Light> live_;
};

}  // namespace engine
