#pragma once
// The renderer's shaders, written once in the common subset of GLSL 3.30 core and GLSL ES 3.00;
// the version line and precision statements are prepended for the context in use.
#include <string>

namespace engine::shaders {

// Lit or unlit surfaces: instanced model matrices, material colour x vertex colour x texture,
// hemisphere ambient, one directional light with a filtered shadow map, distance fog, and
// lighting done in linear light with a gamma-encoded result. Built in variants by the defines
// TEXTURED, UNLIT and SHADOWS, so each draw pays only for what its material uses.
extern const char* kSurfaceVertex;
extern const char* kSurfaceFragment;
// Instanced model matrices and positions only: with kShadowFragment the shadow map's depth, with
// kPlainFragment the plain-colour fallback when the surface shader does not build on a driver.
extern const char* kInstancedPositionVertex;
extern const char* kShadowFragment;
extern const char* kPlainFragment;
// Texture x vertex colour, for the two vertex shaders below.
extern const char* kTexturedColorFragment;
// Camera-facing particle quads, already placed in world space on the CPU.
extern const char* kParticleVertex;
// The UI draw list in canvas units.
extern const char* kUIVertex;

// The full source for the context: "#version 300 es" with precisions, or "#version 330 core",
// then `defines` ("#define TEXTURED\n"...).
std::string WithHeader(const char* body, bool gles, bool fragment, const std::string& defines = "");

}  // namespace engine::shaders
