#pragma once
// The OpenGL renderer (3.3 core or ES 3.0 through libepoxy); its frame order is one table in
// Renderer.cpp, its parts are listed in RenderInternal.h. Each frame: the directional light's
// shadow map, then every enabled camera — those that draw into a texture first, then the screen
// cameras, each group by depth — with opaque meshes batched into one instanced draw per (mesh,
// submesh, material), transparent meshes and particles back to front, and last the UI draw list
// and the debug text over everything. While a cover hides the scene (Cover()), frames draw the UI
// only and prepare the scene behind it instead.
//
// Headless runs have no GL at all until something asks for pixels (a screenshot or a test);
// then EnsureContext() opens an offscreen context through SDL's "offscreen" video driver.
// Everything the renderer keeps on the GPU is rebuilt if the context changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/render/Texture.h"
#include "engine/render/DrawList.h"

namespace engine {

class Camera;

struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;        // every draw call of the frame, shadow map and UI included
  int shadowDrawCalls = 0;
  bool shadowMapReused = false;  // the still casters' shadow map was not redrawn
  bool shadowMapPending = false;  // a redrawn one is part drawn; the last complete one served
  int instances = 0;        // mesh instances drawn by the cameras
  int triangles = 0;
  int particles = 0;
  int handOvers = 0;        // parts of a camera's picture given to the rasterizer before its end
  int programChanges = 0;   // each sets a software renderer's pipeline up again
  double cpuMilliseconds = 0;  // time spent in RenderFrame on the CPU
};

class Renderer {
 public:
  // A GL context is current and the renderer is set up on it.
  static bool ready();
  static bool gles();
  // Headless: opens an offscreen context when none exists. False (and a log line) when no GL
  // context can be made.
  static bool EnsureContext();
  // Called by the platform layer around the life of a GL context.
  static bool OnContextCreated(bool gles);
  static void OnContextLost();

  // Draws one frame at the screen's size (engine::Screen) into the renderer's frame buffer; with
  // `toWindow` the result is copied to the window's back buffer (the host swaps it).
  static void RenderFrame(bool toWindow);
  // Renders a frame offscreen and reads it back (rows from the top, alpha 255). Null when no GL
  // context can be made.
  static std::shared_ptr<Texture> Capture();
  // Capture() written as a PNG file; false (and a log line) on failure.
  static bool Screenshot(const std::string& file);
  // Waits for the GPU (benchmarks).
  static void Finish();

  // The UI toolkit's draw list for this frame, drawn last over every camera.
  static void SetUIDrawListProvider(std::function<const UIDrawList&()> provider);
  // Immediate-mode text for the next frame drawn (the frame-rate overlay and other debug labels):
  // `rect` in screen pixels with the origin top-left (x, y, width, height), text from its top-left
  // corner, `fontSize` in pixels. ASCII only.
  static void DrawDebugText(const Vec4& rect, const std::string& text, float fontSize, const Vec4& color);
  // The built-in frame-rate overlay (the console's `fps on|off`).
  static void SetFpsOverlay(bool on);
  static bool fpsOverlay();
  // Immediate-mode GUI callbacks (the game's debug overlays): run each time a frame is drawn, just
  // before the debug texts, so what they hand to DrawDebugText shows in that same frame. Returns
  // an id for RemoveGUIHandler.
  static int AddGUIHandler(std::function<void()> handler);
  static void RemoveGUIHandler(int id);

  // Swaps which triangle winding counts as front-facing, for cameras whose projection mirrors
  // the picture. Cameras set it in OnPreRender and clear it in OnPostRender.
  static void SetInvertCulling(bool invert);
  static bool invertCulling();

  // An opaque cover (a loading screen) hides the scene while it is put together: frames draw
  // only the UI and spend a few milliseconds each uploading the meshes and textures the scene
  // will draw. SettleCover(): the scene behind is complete; the frames then also draw its cached
  // shadow map, a share each, and draw the scene once unseen, so that first-use costs fall
  // behind the cover; coverSettled() is true once that is done (at once without a GL context,
  // never while the scene is still being put together).
  // Uncover() shows the scene again.
  static void Cover();
  static void SettleCover();
  static bool coverSettled();
  static void Uncover();
  static bool covered();
  // Frames drawn since the context was made (tells whether anything is drawing at all).
  static std::uint64_t framesDrawn();

  static const RenderStats& lastStats();

  // Makes the surface shader fail to build on the next context (tests): surfaces then draw in
  // the plain-colour fallback.
  static void BreakSurfaceShaderForTests(bool broken);
  static bool usingFallbackShader();
};

}  // namespace engine
