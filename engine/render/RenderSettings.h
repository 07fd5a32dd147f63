#pragma once
// Scene-wide look and renderer switches. Colours are sRGB. The defaults give a bright, slightly
// warm day: a sky-blue hemisphere over a warm grey ground as ambient, and a sun when the scene has
// no Light of its own.
#include "engine/Math.h"

namespace engine {

struct RenderSettings {
  static inline Vec3 ambientSkyColor{0.60f, 0.68f, 0.78f};
  static inline Vec3 ambientGroundColor{0.42f, 0.40f, 0.37f};
  static inline float ambientIntensity = 1.0f;
  static void SetAmbientLight(const Vec3& color) { ambientSkyColor = ambientGroundColor = color; }

  // Distance fog towards each camera's background colour (0 to disable: fogEnd <= fogStart).
  static inline float fogStart = 90.0f;
  static inline float fogEnd = 320.0f;

  // Shadows of the directional light cover this far from the main camera.
  static inline float shadowDistance = 80.0f;
  static inline int shadowResolution = 2048;
  // A sun used when no Light component is enabled, so a bare scene is still lit.
  static inline bool defaultSun = true;
  // From behind the usual view along +z and to the left: shadows fall towards the viewer and show.
  static inline Vec3 defaultSunEuler{45.0f, 150.0f, 0.0f};

  // Draw repeated meshes with one instanced call per (mesh, submesh, material); off: one call
  // per renderer (the baseline the benchmark compares against).
  static inline bool instancing = true;
  // Multisampling of the frame (0, 2 or 4); -1 chooses: 4, except for the live window on a
  // software renderer, where it would cost about half the frame rate (screenshots keep 4).
  static inline int msaaSamples = -1;
  // Far meshes (MeshRenderer "lodMesh") take over at lodScale times each renderer's lodDistance
  // (0: always the near mesh).
  static inline float lodScale = 1.0f;
  // On a software renderer a camera hands what it has set up to the rasterizer threads after about
  // this many triangles: they shade the nearest part of the picture while this thread sets up the
  // rest, instead of waiting for the whole frame (0: the frame goes over whole at its end).
  static inline int handOverTriangles = 16000;
  // Camera triangles a frame may draw on a shipped stage; `renderstats` reports the frame against it.
  static inline int triangleBudget = 150000;
  // Reported by the frame-rate overlay.
  static inline int qualityLevel = 2;
};

}  // namespace engine
