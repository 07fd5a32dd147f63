#include "engine/render/Shaders.h"

namespace engine::shaders {

std::string WithHeader(const char* body, bool gles, bool fragment, const std::string& defines) {
  std::string s = gles ? "#version 300 es\n" : "#version 330 core\n";
  if (gles) {
    // Both stages the same sampler precision: a texture read in either links as one uniform.
    s += "precision highp float;\nprecision highp int;\nprecision mediump sampler2D;\n";
    if (fragment) s += "precision highp sampler2DShadow;\n";
  }
  s += defines;
  s += body;
  return s;
}

// The models are flat-shaded (a face's vertices share its normal and its colour), so the lighting
// of a face is the same at each of its pixels: it is worked out per vertex, and a pixel pays only for
// what varies across a face (the texture, the shadow lookup, the fog) and the final curve. The
// shadow-map point and the fog are affine in the world position (the fog nearly so), so they are
// interpolated too. FLAT: the mesh is welded (see MeshPacking.h), and a face's light and the push of
// its shadow lookup off the surface come from its last corner.
const char* kSurfaceVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
uniform vec4 uUVTransform;
uniform mat4 uShadowMatrix;
uniform float uNormalOffset;
uniform vec3 uLightDir;
uniform vec3 uCameraPos;
uniform vec2 uFogRange;
uniform vec4 uColor;
uniform vec3 uLightColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
#ifdef PALETTE
uniform sampler2D uTexture;
#endif
#ifdef FLAT
#define FACE flat
#else
#define FACE
#endif
out vec2 vUV;
// Lit: rgb is the albedo (before the texture) times the light no shadow takes (the ambient, and the
// sun too where nothing is shadowed), a the alpha. Unlit: the colour as given.
FACE out vec4 vLit;
// The albedo times the sun's light that a shadow takes away.
FACE out vec3 vSun;
out float vFog;
#ifdef SHADOWS
// The point in the shadow map: the surface's, and the face's push off it.
out vec3 vShadow;
FACE out vec3 vShadowPush;
#endif
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 m = mat3(model);
  // The inverse transpose of a rotation times a scale, without inverting: divide by the squared
  // axis lengths, then rotate and scale.
  vec3 n = normalize(m * (aNormal / vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]))));
  vUV = aUV * uUVTransform.xy + uUVTransform.zw;
  vec4 base = uColor * aColor;
#ifdef PALETTE
  // A palette face points at one cell: its colour is read once per vertex, not per pixel.
  base *= textureLod(uTexture, vUV, 0.0);
#endif
  float ndl = dot(n, uLightDir);
#ifdef UNLIT
  vLit = base;
  vSun = vec3(0.0);
#else
  vec3 albedo = base.rgb * base.rgb;
  vec3 ambient = albedo * mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
  vec3 sun = albedo * uLightColor * max(ndl, 0.0);
#ifdef SHADOWS
  vLit = vec4(ambient, base.a);
  vSun = sun;
#else
  vLit = vec4(ambient + sun, base.a);
  vSun = vec3(0.0);
#endif
#endif
#ifdef SHADOWS
  // The lookup point is pushed off the surface, more where the light grazes it: no acne, little
  // gap.
  vShadow = (uShadowMatrix * world).xyz;
  vShadowPush = mat3(uShadowMatrix) * (n * (uNormalOffset * (1.35 - clamp(ndl, 0.0, 1.0))));
#endif
  vFog = clamp((length(world.xyz - uCameraPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
  gl_Position = uViewProj * world;
}
)";

// Colours are squared into linear light and square-rooted back: gamma 2 is close to sRGB and far
// cheaper than pow() on a software renderer.
const char* kSurfaceFragment = R"(
#ifdef FLAT
#define FACE flat
#else
#define FACE
#endif
in vec2 vUV;
FACE in vec4 vLit;
FACE in vec3 vSun;
in float vFog;
#ifdef SHADOWS
in vec3 vShadow;
FACE in vec3 vShadowPush;
#endif
layout(location = 0) out vec4 oColor;
uniform vec3 uEmissive;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform vec3 uFogColor;

#ifdef SHADOWS
float ShadowLight() {
  vec3 p = vShadow + vShadowPush;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // One filtered compare (2 x 2 texels, weighted): soft enough at a few centimetres a texel, and
  // a software renderer pays about as much again for each further tap.
  return texture(uShadowMap, p);
}
#endif

void main() {
#if defined(TEXTURED) && !defined(PALETTE)
  vec4 texel = texture(uTexture, vUV);
#else
  vec4 texel = vec4(1.0);
#endif
#ifdef UNLIT
  // Unlit colours come out exactly as given.
  vec4 base = vLit * texel;
  oColor = vec4(min(base.rgb + uEmissive, vec3(1.0)), base.a);
#else
#ifdef SHADOWS
  // The sun's share is zero on faces turned from it, so the lookup only ever darkens lit faces.
  vec3 light = vLit.rgb + vSun * mix(1.0, ShadowLight(), uShadowStrength);
#else
  vec3 light = vLit.rgb;
#endif
#if defined(TEXTURED) && !defined(PALETTE)
  light *= texel.rgb * texel.rgb;
#endif
  vec3 color = light + uEmissive * uEmissive;
  color = mix(color, uFogColor, vFog * vFog);
  // A soft shoulder keeps bright paint from clipping to flat white.
  color = color / (1.0 + 0.12 * color);
  oColor = vec4(sqrt(color * 1.12), vLit.a * texel.a);
#endif
}
)";

const char* kInstancedPositionVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
void main() {
  gl_Position = uViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)";

const char* kShadowFragment = R"(
void main() {}
)";

const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* kTexturedColorFragment = R"(
in vec2 vUV;
in vec4 vColor;
layout(location = 0) out vec4 oColor;
uniform sampler2D uTexture;
void main() { oColor = texture(uTexture, vUV) * vColor; }
)";

const char* kUIVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform vec2 uCanvasToClip;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPosition * uCanvasToClip - 1.0, 0.0, 1.0);
}
)";

const char* kPlainFragment = R"(
layout(location = 0) out vec4 oColor;
uniform vec4 uColor;
void main() { oColor = uColor; }
)";

}  // namespace engine::shaders
