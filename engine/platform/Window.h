#pragma once
// The desktop window on SDL2 and its OpenGL context, and the translation of SDL's events into
// engine::Input: the left mouse button is finger 0 and touch points are fingers 1, 2, ... (all in
// canvas units), keys by the lower-case names of engine/Input.h, game-controller buttons as keys
// "pad_a", "pad_b", ..., "pad_dpup", and axes "leftx", "lefty", "rightx", "righty" (up is
// positive), "triggerleft", "triggerright" (0..1). Controllers are opened a few frames after the
// window appears, since enumerating them can take a second on some systems.
//
// F11 and Alt+Enter switch fullscreen. The window's size and fullscreen state are remembered in
// the private storage ("window.json"). Closing the window asks the console to quit.
//
// Headless runs open no window; the renderer may ask for an offscreen one (OpenOffscreen) that
// draws through SDL's "offscreen" video driver with no display at all.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class GlApi { Auto, Desktop, Gles };

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  // Use the size and fullscreen state saved by the last run, when there is one.
  bool restoreSaved = true;
  // Remember this run's size and fullscreen state for the next one (a size asked for on the
  // command line is a one-off and leaves the player's own alone).
  bool saveSize = true;
  std::string title = "Curbside";
  // A picture resource for the title bar and task switcher; empty or unreadable: the system's.
  std::string icon = "Sprites/Common/app_icon";
};

class Window {
 public:
  // Opens the window and its GL context; false with `error` set when there is no display or no
  // usable GL.
  static bool Open(const WindowOptions& options, std::string* error);
  // A hidden window on the offscreen driver, only for its GL context (headless screenshots).
  static bool OpenOffscreen(int width, int height, std::string* error);
  // Saves the size (real windows) and closes the window and its context.
  static void Close();
  // A real window is open (the frame loop draws into it every frame).
  static bool isOpen();
  // A GL context exists, real or offscreen.
  static bool hasContext();

  // Handles the pending SDL events. Call once per frame before Engine::Frame.
  static void PollEvents();
  // Shows the frame drawn into the back buffer. The swap, which waits for the frame's last pixels,
  // is left until the next frame starts to draw (FinishPresent): the next frame's game update then
  // runs while a software renderer still shades this one.
  static void Present();
  // Makes the swap Present left pending, if any: the renderer calls it before it draws a frame.
  static void FinishPresent();
  // Frames swapped onto the window since it opened.
  static int framesPresented();

  static void SetFullscreen(bool on);
  static bool fullscreen();
  static bool focused();
  // Called with false when the window loses the input focus and true when it gets it back (the
  // audio pauses and resumes on it). Returns an id for RemoveFocusListener.
  static int AddFocusListener(std::function<void(bool focused)> listener);
  static void RemoveFocusListener(int id);

  // Which GL the next context asks for. Auto: desktop 3.3 core, else ES 3.0; the environment
  // variable CURBSIDE_GL=gles or CURBSIDE_GL=gl overrides Auto.
  static void SetPreferredApi(GlApi api);
  static GlApi currentApi();

  // Key name for an SDL keycode ("" for keys the game has no name for).
  static std::string KeyName(int sdlKeycode);

  // What draws into the window's context, told of its life: `created` (with whether it is GL ES)
  // returns false when nothing can be drawn with it, and the context is given up; `lost` runs
  // while the context is still current, before it goes. The renderer sets these.
  struct ContextHooks {
    std::function<bool(bool gles)> created;
    std::function<void()> lost;
  };
  static void SetContextHooks(ContextHooks hooks);
  // Decodes the icon's picture file into RGBA rows from the top; false when it cannot. The
  // picture decoder sets it.
  using IconDecoder = std::function<bool(const std::string& bytes, const std::string& name, int& width, int& height,
                                         std::vector<std::uint8_t>& rgba)>;
  static void SetIconDecoder(IconDecoder decoder);
};

}  // namespace engine
