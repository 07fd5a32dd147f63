/*
 * Runs the game's SDL window: it creates the window with a GL context, turns SDL events into Input
 * calls and swaps finished frames. All state sits in one WindowState reached through W(), so the
 * static Window methods and the helpers here share a single window. Open and OpenOffscreen both go
 * through CreateWindowAndContext, and Close undoes either. While a visible window is open,
 * PollEvents feeds input, focus and size changes, and Present followed by FinishPresent shows a
 * frame. An offscreen window has a context only: polling, presenting, fullscreen and size saving
 * all return early for it.
 */
#include "engine/platform/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/Console.h"
#include "engine/Input.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Storage.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {

constexpr const char* kSizeFile = "window.json";
// One limit used three ways: smaller saved sizes are ignored, smaller requested sizes are raised
// to it, and SDL is told not to let the user shrink the window further.
constexpr int kMinWidth = 320, kMinHeight = 180;
// Frames presented before the game controllers are looked for.
constexpr int kControllerDelayFrames = 3;

// The state behind the static Window interface. window and context are set and cleared together;
// offscreen tells a hidden window from a visible one. Focus listeners and the preferred API
// outlive Close, so they carry over to the next window.
struct WindowState {
  SDL_Window* window = nullptr;
  bool glLibraryHeld = false;
  SDL_GLContext context = nullptr;
  bool offscreen = false;
  bool saveSize = true;
  bool offscreenDriver = false;  // the video subsystem runs on the offscreen driver by our request
  bool gles = false;
  GlApi preferred = GlApi::Auto;
  GlApi current = GlApi::Auto;
  bool fullscreen = false;
  bool focused = true;
  // Size to save and restore, in window units rather than pixels. It is not updated while
  // fullscreen, so the display's size never replaces it.
  int windowedW = 1280, windowedH = 720;
  // Swaps done since Open, not calls to Present; PollEvents uses it to delay the controllers.
  int framesPresented = 0;
  bool presentPending = false;  // a drawn frame waits for its swap
  bool controllersStarted = false;
  std::map<SDL_JoystickID, SDL_GameController*> controllers;
  bool mouseDown = false;
  std::map<SDL_FingerID, int> touchIds;  // SDL finger -> our finger number (1, 2, ...)
  std::vector<std::pair<int, std::function<void(bool)>>> focusListeners;
  int nextListener = 1;
};

// A function-local static is built on first use, so calls made during static initialisation
// elsewhere still find it ready.
WindowState& W() {
  static WindowState w;
  return w;
}

// An explicit SetPreferredApi choice wins over the CURBSIDE_GL environment variable. An unknown
// value of the variable counts as Auto.
GlApi Wanted() {
  auto& w = W();
  if (w.preferred != GlApi::Auto) return w.preferred;
  if (const char* env = std::getenv("CURBSIDE_GL")) {
    const std::string v = env;
    if (v == "gles" || v == "es") return GlApi::Gles;
    if (v == "gl" || v == "core" || v == "desktop") return GlApi::Desktop;
  }
  return GlApi::Auto;
}

// Must run before SDL_CreateWindow, because SDL picks the window's pixel format from these
// attributes. Asks for ES 3.0 or desktop core 3.3.
void SetContextAttributes(bool gles) {
  // Clears what an earlier try set, so a fallback to ES does not inherit desktop settings.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Without multisampling the renderer draws straight into the window, depth test and all.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

Window::ContextHooks& Hooks() {
  static Window::ContextHooks h;
  return h;
}
Window::IconDecoder& IconDecoderSlot() {
  static Window::IconDecoder d;
  return d;
}

void SetIcon(SDL_Window* window, const std::string& path) {
  if (path.empty()) return;
  const auto bytes = Resources::ReadBytes(path, {".png"});
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  const auto& decode = IconDecoderSlot();
  // The size check matters because SDL will read w * h * 4 bytes straight from rgba; a 32 x 32
  // icon needs exactly 4096. A missing file, decoder or picture only costs the icon, not the
  // window.
  if (!bytes || !decode || !decode(*bytes, path, w, h, rgba) || rgba.size() != static_cast<size_t>(w) * h * 4) {
    Log::Write("Window: no icon picture at " + path);
    return;
  }
  // The surface borrows rgba's memory instead of copying it, so rgba has to stay alive until
  // SDL_FreeSurface. The pitch is w * 4 bytes, with no row padding.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
  SDL_FreeSurface(surface);
}

// Creates the window with a context of the wanted kind; on Auto tries desktop GL, then ES.
bool CreateWindowAndContext(const char* title, int x, int y, int w, int h, Uint32 flags, std::string* error) {
  auto& st = W();
  const GlApi want = Wanted();
  // Each entry is the gles flag of one try: Auto gives {false, true}, Desktop {false}, Gles
  // {true}.
  std::vector<bool> tries;
  if (want != GlApi::Gles) tries.push_back(false);
  if (want != GlApi::Desktop) tries.push_back(true);
  std::string why;
  for (bool gles : tries) {
    SetContextAttributes(gles);
    // The window is made anew for each try, since its pixel format is fixed at creation and may
    // not suit the other kind of context.
    SDL_Window* win = SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_OPENGL);
    if (!win) {
      why = SDL_GetError();
      continue;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) {
      why = SDL_GetError();
      SDL_DestroyWindow(win);
      continue;
    }
    SDL_GL_MakeCurrent(win, ctx);
    if (!st.glLibraryHeld) {
      // One extra reference for the life of the process: SDL would otherwise unload the GL
      // driver with each window, and the leak checker could no longer name the driver's own
      // leftovers (see the suppressions below).
      st.glLibraryHeld = SDL_GL_LoadLibrary(nullptr) == 0;
    }
    // State is filled in before the created hook runs, so the hook already sees hasContext() and
    // currentApi() for this context.
    st.window = win;
    st.context = ctx;
    st.gles = gles;
    st.current = gles ? GlApi::Gles : GlApi::Desktop;
    // Without a hook the context is accepted as it is. A hook that returns false rejects it, and
    // the loop goes on to the next kind.
    if (!Hooks().created || Hooks().created(gles)) return true;
    why = "the GL context cannot draw (see the log)";
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    st.window = nullptr;
    st.context = nullptr;
  }
  // Reports the reason of the last failed try only; on Auto that is the ES one.
  if (error) *error = why.empty() ? "no usable OpenGL" : why;
  return false;
}

// Reads the drawable size in pixels, which on a high-DPI display is larger than the window size in
// events. A zero size leaves Screen at its last good value.
void UpdateScreenSize() {
  auto& st = W();
  if (!st.window) return;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(st.window, &dw, &dh);
  if (dw > 0 && dh > 0) Screen::SetSize(dw, dh);
}

// Overrides the caller's options with saved ones. Width and height are taken as a pair or not at
// all, while fullscreen is read on its own, so a bad size does not lose it.
void LoadSavedSize(WindowOptions& o) {
  auto text = Storage::Read(kSizeFile, 4096);
  if (!text) return;
  auto j = ParseJson(*text);
  if (!j || !j->is_object()) {
    Log::Write("Window: window.json is not readable, using the default size");
    return;
  }
  auto w = j->find("width"), h = j->find("height"), f = j->find("fullscreen");
  if (w != j->end() && h != j->end() && w->is_number_integer() && h->is_number_integer()) {
    // Read as 64-bit so that a huge number fails the range check below instead of wrapping into a
    // plausible int.
    const auto wi = w->get<std::int64_t>(), hi = h->get<std::int64_t>();
    if (wi >= kMinWidth && hi >= kMinHeight && wi <= 16384 && hi <= 16384) {
      o.width = static_cast<int>(wi);
      o.height = static_cast<int>(hi);
    }
  }
  if (f != j->end() && f->is_boolean()) o.fullscreen = f->get<bool>();
}

// Writes the windowed size even while fullscreen, so leaving fullscreen in a later run has a
// sensible size to return to.
void SaveSize() {
  auto& st = W();
  if (!st.window || st.offscreen || !st.saveSize) return;
  Json j = Json::object();
  j["width"] = st.windowedW;
  j["height"] = st.windowedH;
  j["fullscreen"] = st.fullscreen;
  if (!Storage::WriteAtomic(kSizeFile, DumpJson(j))) Log::Write("Window: cannot save window.json");
}

// Mouse events come in window units, so they are scaled to pixels first. With a 1280 x 720 window
// on a 2560 x 1440 drawable, (640, 180) becomes pixel (1280, 360), then canvas (640, 540) after
// the flip and the division by 2.
Vec2 MouseToCanvas(int x, int y) {
  auto& st = W();
  int ww = 1, wh = 1;
  // The max below keeps a window reported as 0 wide or high from dividing by zero.
  SDL_GetWindowSize(st.window, &ww, &wh);
  const float sx = static_cast<float>(Screen::width()) / static_cast<float>(std::max(ww, 1));
  const float sy = static_cast<float>(Screen::height()) / static_cast<float>(std::max(wh, 1));
  return Screen::PixelToCanvas(Vec2(static_cast<float>(x) * sx, static_cast<float>(y) * sy));
}

// SDL gives touches as fractions of the window, 0 to 1 from the top-left, so only the picture size
// is needed. On 1280 x 720, (0.5, 0.25) is canvas (640, 540).
Vec2 TouchToCanvas(float nx, float ny) {
  return Screen::PixelToCanvas(Vec2(nx * static_cast<float>(Screen::width()), ny * static_cast<float>(Screen::height())));
}

// Maps an SDL finger to a small stable number. With create clear, an unknown finger gives -1,
// which callers use to drop moves and releases that had no press.
int TouchFinger(SDL_FingerID id, bool create) {
  auto& m = W().touchIds;
  if (auto it = m.find(id); it != m.end()) return it->second;
  if (!create) return -1;
  // Finds the lowest free number: with 1 and 3 held, a new touch becomes 2. Counting starts at 1
  // because 0 is the mouse.
  int n = 1;
  for (bool used = true; used; ++n) {
    used = false;
    for (auto& [k, v] : m)
      if (v == n) used = true;
    if (!used) break;
  }
  m[id] = n;
  return n;
}

// Returns null for buttons without a name; the caller then passes nothing to Input.
const char* PadButtonName(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "pad_a";
    case SDL_CONTROLLER_BUTTON_B: return "pad_b";
    case SDL_CONTROLLER_BUTTON_X: return "pad_x";
    case SDL_CONTROLLER_BUTTON_Y: return "pad_y";
    case SDL_CONTROLLER_BUTTON_BACK: return "pad_back";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "pad_guide";
    case SDL_CONTROLLER_BUTTON_START: return "pad_start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "pad_leftstick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "pad_rightstick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "pad_leftshoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "pad_rightshoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "pad_dpup";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "pad_dpdown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "pad_dpleft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "pad_dpright";
    default: return nullptr;
  }
}

void PadAxis(Uint8 axis, Sint16 value) {
  // Sint16 reaches -32768, which would give slightly less than -1, hence the clamp.
  const float v = std::max(-1.0f, static_cast<float>(value) / 32767.0f);
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: Input::SetAxis("leftx", v); break;
    // SDL's stick Y grows downwards; the sign is turned so that up is positive.
    case SDL_CONTROLLER_AXIS_LEFTY: Input::SetAxis("lefty", -v); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: Input::SetAxis("rightx", v); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: Input::SetAxis("righty", -v); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: Input::SetAxis("triggerleft", std::max(0.0f, v)); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: Input::SetAxis("triggerright", std::max(0.0f, v)); break;
    default: break;
  }
}

// Takes a device index, which is valid only for the added event; everything afterwards is keyed by
// the instance id.
void OpenController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    Log::Write(std::string("Window: cannot open game controller: ") + SDL_GetError());
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  // The pad is already open. SDL counts opens of one device, so this close only drops the extra
  // reference and the stored pointer stays valid.
  if (W().controllers.count(id)) {
    SDL_GameControllerClose(c);
    return;
  }
  W().controllers[id] = c;
  const char* name = SDL_GameControllerName(c);
  Log::Write(std::string("Window: game controller ") + (name ? name : "(unnamed)"));
}

void SetFocus(bool focused) {
  auto& st = W();
  if (st.focused == focused) return;
  st.focused = focused;
  // Works on a copy, so a listener may add or remove listeners while it runs. One removed during
  // the round is still called in that round if its turn has not come.
  auto listeners = st.focusListeners;
  for (auto& [id, fn] : listeners) fn(focused);
}

void HandleKey(const SDL_KeyboardEvent& k) {
  const bool down = k.type == SDL_KEYDOWN;
  // Held keys repeat their down event; Input gets only the first one.
  if (down && k.repeat) return;
  const SDL_Keycode code = k.keysym.sym;
  if (down && (code == SDLK_F11 || ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT)))) {
    // SetFullscreen also saves the new mode, and does nothing to the state if SDL refuses the
    // switch.
    Window::SetFullscreen(!W().fullscreen);
    if (code != SDLK_F11) return;  // Alt+Enter is not a press of return for the game
  }
  const std::string name = Window::KeyName(code);
  if (!name.empty()) Input::SetKey(name, down);
}

}  // namespace

void Window::SetContextHooks(ContextHooks hooks) { Hooks() = std::move(hooks); }
void Window::SetIconDecoder(IconDecoder decoder) { IconDecoderSlot() = std::move(decoder); }

// Names a key by its SDL keycode, or returns an empty string for keys the game does not hear
// about. Letter and digit keycodes equal their ASCII characters, so these are cast directly.
std::string Window::KeyName(int code) {
  if (code >= SDLK_a && code <= SDLK_z) return std::string(1, static_cast<char>(code));
  if (code >= SDLK_0 && code <= SDLK_9) return std::string(1, static_cast<char>(code));
  if (code >= SDLK_F1 && code <= SDLK_F12) {
    static const char* const kF[] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"};
    // F1 to F12 have consecutive keycodes, so the difference is the table index: SDLK_F3 gives 2,
    // "f3".
    return kF[code - SDLK_F1];
  }
  switch (code) {
    case SDLK_ESCAPE:
    // The Android back button acts as escape.
    case SDLK_AC_BACK: return "escape";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "return";
    case SDLK_SPACE: return "space";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_TAB: return "tab";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_BACKQUOTE: return "backquote";
    case SDLK_LSHIFT: return "leftshift";
    case SDLK_RSHIFT: return "rightshift";
    case SDLK_LCTRL: return "leftctrl";
    case SDLK_RCTRL: return "rightctrl";
    case SDLK_LALT: return "leftalt";
    case SDLK_RALT: return "rightalt";
    case SDLK_DELETE: return "delete";
    case SDLK_INSERT: return "insert";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    case SDLK_PAGEUP: return "pageup";
    case SDLK_PAGEDOWN: return "pagedown";
    case SDLK_MINUS: return "minus";
    case SDLK_EQUALS: return "equals";
    case SDLK_COMMA: return "comma";
    case SDLK_PERIOD: return "period";
    case SDLK_SLASH: return "slash";
    default: return "";
  }
}

// Opens the visible window, closing whatever window is there, offscreen ones included. The saved
// size, when asked for, replaces the one in options.
bool Window::Open(const WindowOptions& options, std::string* error) {
  auto& st = W();
  if (st.window) Close();
  WindowOptions o = options;
  if (o.restoreSaved) LoadSavedSize(o);
  // Touch and mouse stay apart: we read touch events ourselves.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  const char* wantedDriver = std::getenv("SDL_VIDEODRIVER");
  const char* currentDriver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  // Restarts video only if OpenOffscreen chose the driver. If the environment names that same
  // driver, it is what the user wants and stays.
  if (st.offscreenDriver && currentDriver && !(wantedDriver && std::string(wantedDriver) == currentDriver)) {
    // The video subsystem was started for an offscreen context: start it again for a display.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Drops the override set by OpenOffscreen, so the next init picks a driver normally.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    st.offscreenDriver = false;
    // The extra GL library reference went with the video subsystem, so the next context has to
    // take it again.
    st.glLibraryHeld = false;
  }
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const int w = std::max(o.width, kMinWidth), h = std::max(o.height, kMinHeight);
  if (!CreateWindowAndContext(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags, error))
    return false;
  st.offscreen = false;
  st.saveSize = o.saveSize;
  st.fullscreen = o.fullscreen;
  st.windowedW = w;
  st.windowedH = h;
  // Starts the controller delay afresh for this window.
  st.framesPresented = 0;
  st.presentPending = false;
  // Set directly, not through SetFocus, so opening a window does not call the listeners.
  st.focused = true;
  SDL_SetWindowMinimumSize(st.window, kMinWidth, kMinHeight);
  SetIcon(st.window, o.icon);
  // Late swaps beat torn frames; adaptive vsync first where the driver has it.
  if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!o.vsync) SDL_GL_SetSwapInterval(0);
  // The drawable can differ from the size asked for, through high DPI or fullscreen, so Screen is
  // set before the first frame.
  UpdateScreenSize();
  return true;
}

// Makes a hidden window just for its context. An existing context is kept whatever its size, and
// the size of Screen is left alone.
bool Window::OpenOffscreen(int width, int height, std::string* error) {
  auto& st = W();
  if (st.context) return true;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // Override priority is needed to win over an SDL_VIDEODRIVER environment variable. If video is
    // already running, its driver is used unchanged.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error) *error = SDL_GetError();
      SDL_ResetHint(SDL_HINT_VIDEODRIVER);
      return false;
    }
    st.offscreenDriver = true;
  }
  if (!CreateWindowAndContext("Curbside (offscreen)", 0, 0, std::max(width, 16), std::max(height, 16), SDL_WINDOW_HIDDEN,
                              error))
    return false;
  st.offscreen = true;
  return true;
}

// Controllers go first and even without a window. The rest depends on order: the size is saved
// while the window exists, and the lost hook runs with the context still current so that it can
// make GL calls.
void Window::Close() {
  auto& st = W();
  for (auto& [id, c] : st.controllers) SDL_GameControllerClose(c);
  st.controllers.clear();
  if (st.controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  st.controllersStarted = false;
  if (!st.window) return;
  SaveSize();
  SDL_GL_MakeCurrent(st.window, st.context);
  if (Hooks().lost) Hooks().lost();
  SDL_GL_DeleteContext(st.context);
  SDL_DestroyWindow(st.window);
  st.window = nullptr;
  st.context = nullptr;
  st.offscreen = false;
  st.presentPending = false;
  // Forgets held touches and the mouse button, so a late release in the next window is not taken
  // for one of these.
  st.touchIds.clear();
  st.mouseDown = false;
  // The video subsystem stays up: the next window (a test's, a screenshot's) reuses it.
}

// False for an offscreen window; hasContext covers both kinds.
bool Window::isOpen() { return W().window && !W().offscreen; }
bool Window::hasContext() { return W().context != nullptr; }

void Window::PollEvents() {
  auto& st = W();
  if (!st.window || st.offscreen) return;
  if (!st.controllersStarted && st.framesPresented >= kControllerDelayFrames) {
    // Set before the init so that a failure is logged once, not on every poll.
    st.controllersStarted = true;
    // Already connected pads arrive as "device added" events.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      Log::Write(std::string("Window: no game controllers: ") + SDL_GetError());
  }
  // SDL keeps the screen saver off by default; the game's own request decides.
  if (Screen::neverSleep() == static_cast<bool>(SDL_IsScreenSaverEnabled())) {
    // The two flags are opposites, so being equal means SDL disagrees with the game. Checking
    // first avoids a call on every poll.
    if (Screen::neverSleep()) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        Console::RequestQuit();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateScreenSize();
            // The event carries window units, as needed for reopening, while UpdateScreenSize
            // asked for pixels. SetFullscreen updates the flag before its resize event is polled,
            // so the fullscreen size is skipped here.
            if (!st.fullscreen) {
              st.windowedW = e.window.data1;
              st.windowedH = e.window.data2;
            }
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocus(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: SetFocus(false); break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        HandleKey(e.key);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // The left mouse button plays finger 0. Mouse events that SDL makes from touches are
        // skipped, since the finger events already report them.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          st.mouseDown = true;
          Input::PressFinger(0, MouseToCanvas(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && st.mouseDown) Input::MoveFinger(0, MouseToCanvas(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && st.mouseDown) {
          st.mouseDown = false;
          // Moves to the release point first, so the finger is let go where the button was, even
          // if no motion event came before.
          Input::MoveFinger(0, MouseToCanvas(e.button.x, e.button.y));
          Input::ReleaseFinger(0);
        }
        break;
      case SDL_FINGERDOWN:
        Input::PressFinger(TouchFinger(e.tfinger.fingerId, true), TouchToCanvas(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERMOTION:
        if (int f = TouchFinger(e.tfinger.fingerId, false); f > 0) Input::MoveFinger(f, TouchToCanvas(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (int f = TouchFinger(e.tfinger.fingerId, false); f > 0) {
          Input::MoveFinger(f, TouchToCanvas(e.tfinger.x, e.tfinger.y));
          Input::ReleaseFinger(f);
          // Frees the number for the next touch.
          st.touchIds.erase(e.tfinger.fingerId);
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
        OpenController(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        // Here which is the instance id, not a device index as in the added event, so it can be
        // looked up in the map.
        if (auto it = st.controllers.find(e.cdevice.which); it != st.controllers.end()) {
          SDL_GameControllerClose(it->second);
          st.controllers.erase(it);
        }
        break;
      case SDL_CONTROLLERAXISMOTION:
        PadAxis(e.caxis.axis, e.caxis.value);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (const char* n = PadButtonName(e.cbutton.button)) Input::SetKey(n, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      default:
        break;
    }
  }
}

// Only marks the frame as drawn; the swap waits for FinishPresent. The frame must stay untouched
// in the back buffer until then.
void Window::Present() {
  auto& st = W();
  if (!st.window || st.offscreen) return;
  FinishPresent();  // a frame that was never followed by another still shows
  st.presentPending = true;
}

// Does the waiting swap, if there is one, so calling it twice shows a frame once. With vsync on,
// this is where the wait for the display can happen.
void Window::FinishPresent() {
  auto& st = W();
  if (!st.presentPending || !st.window) return;
  st.presentPending = false;
  SDL_GL_SwapWindow(st.window);
  ++st.framesPresented;
}

int Window::framesPresented() { return W().framesPresented; }

// The mode is recorded only after SDL accepts it, so fullscreen() and the saved file keep matching
// the window when a switch fails.
void Window::SetFullscreen(bool on) {
  auto& st = W();
  if (!st.window || st.offscreen || st.fullscreen == on) return;
  if (SDL_SetWindowFullscreen(st.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Write(std::string("Window: cannot switch fullscreen: ") + SDL_GetError());
    return;
  }
  st.fullscreen = on;
  UpdateScreenSize();
  SaveSize();
}

bool Window::fullscreen() { return W().fullscreen; }
bool Window::focused() { return W().focused; }

// Returns an id for RemoveFocusListener. Ids count up from 1 and are not reused, so a stale id
// cannot remove a newer listener.
int Window::AddFocusListener(std::function<void(bool)> listener) {
  auto& st = W();
  const int id = st.nextListener++;
  st.focusListeners.emplace_back(id, std::move(listener));
  return id;
}

void Window::RemoveFocusListener(int id) {
  auto& v = W().focusListeners;
  v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end());
}

// Takes effect when the next context is created; an open window keeps its API.
void Window::SetPreferredApi(GlApi api) { W().preferred = api; }
GlApi Window::currentApi() { return W().current; }

}  // namespace engine

#if defined(__SANITIZE_ADDRESS__)
#define CURBSIDE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro above. The test is
// nested because a preprocessor without __has_feature could not parse it on the same line.
#define CURBSIDE_LSAN 1
#endif
#endif
#ifdef CURBSIDE_LSAN
// Mesa's GL drivers keep a few allocations per context until the process ends; they are not
// ours to free, and without this every sanitizer run that draws would report them.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by name, so its name and C linkage must stay. Each line
  // is one pattern, matched against the modules and functions in a leak's stack.
  return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:libLLVM\n";
}
#endif
