// The window and its events (on SDL's offscreen driver, so no display is needed), the console
// commands of the renderer, and the desktop host opening a window or refusing to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/render/Picture.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Storage.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A real (not offscreen-only) window, drawn on the offscreen video driver.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::ResetForTests();
    Window::Close();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Storage::Delete("window.json");
  }
  void TearDown() override {
    Window::Close();
    Storage::Delete("window.json");
    Screen::SetSize(1280, 720);
    Engine::ResetForTests();
    Console::ClearQuit();
  }
  bool Open(int w, int h, bool restore = false) {
    WindowOptions o;
    o.width = w;
    o.height = h;
    o.restoreSaved = restore;
    std::string err;
    const bool ok = Window::Open(o, &err);
    EXPECT_TRUE(ok) << err;
    return ok;
  }
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
  }
  static SDL_Event Key(Uint32 type, SDL_Keycode k, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
  }
  static SDL_Event WindowEvent(Uint8 what, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
  }
};

}  // namespace

// The swap waits for the frame's last pixels, so it is made when the next frame starts to draw:
// that frame's game update runs while the renderer still finishes the one before.
TEST_F(WindowTest, AFrameGoesOnScreenWhenTheNextStartsToDrawAfterItsUpdate) {
  ASSERT_TRUE(Open(320, 180));
  int seenInUpdate = -1;
  const int spy = Engine::AddSystem(Engine::Phase::AfterUpdate, [&] { seenInUpdate = Window::framesPresented(); });
  Engine::RunFrames(1);
  Window::Present();
  EXPECT_EQ(Window::framesPresented(), 0);
  Engine::RunFrames(1);
  EXPECT_EQ(seenInUpdate, 0) << "the update ran before the swap";
  EXPECT_EQ(Window::framesPresented(), 1) << "drawing the next frame put the last one on screen";
  // A frame that no drawn frame follows still shows at the next Present.
  Window::Present();
  Window::Present();
  EXPECT_EQ(Window::framesPresented(), 2);
  Engine::RemoveSystem(spy);
}

TEST_F(WindowTest, MouseTouchKeysAndPadsBecomeInput) {
  ASSERT_TRUE(Open(640, 360));
  EXPECT_TRUE(Window::isOpen());
  EXPECT_TRUE(Renderer::ready());
  EXPECT_EQ(Screen::width(), 640);

  // The mouse is finger 0, in canvas units with the origin at the bottom-left.
  Push(Mouse(SDL_MOUSEBUTTONDOWN, 320, 180));
  Window::PollEvents();
  const Finger* f = Input::GetFinger(0);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->down);
  EXPECT_EQ(f->position, Vec2(640, 360));
  Push(Mouse(SDL_MOUSEMOTION, 0, 90));
  Window::PollEvents();
  EXPECT_EQ(Input::GetFinger(0)->position, Vec2(0, 540));
  Push(Mouse(SDL_MOUSEBUTTONUP, 640, 360));
  Window::PollEvents();
  EXPECT_FALSE(Input::GetFinger(0)->down);
  EXPECT_EQ(Input::GetFinger(0)->position, Vec2(1280, 0));
  Engine::RunFrames(1);

  // Touch points are further fingers, placed by their share of the window.
  SDL_Event t{};
  t.type = SDL_FINGERDOWN;
  t.tfinger.fingerId = 77;
  t.tfinger.x = 0.25f;
  t.tfinger.y = 0.5f;
  Push(t);
  Window::PollEvents();
  ASSERT_TRUE(Input::GetFinger(1));
  EXPECT_EQ(Input::GetFinger(1)->position, Vec2(320, 360));
  t.type = SDL_FINGERUP;
  Push(t);
  Window::PollEvents();
  EXPECT_FALSE(Input::GetFinger(1)->down);

  // Keys by name; held repeats are not new presses.
  Push(Key(SDL_KEYDOWN, SDLK_LEFT));
  Window::PollEvents();
  EXPECT_TRUE(Input::GetKeyDown("left"));
  Engine::RunFrames(1);
  Push(Key(SDL_KEYDOWN, SDLK_LEFT, 0, 1));
  Window::PollEvents();
  EXPECT_TRUE(Input::GetKey("left"));
  EXPECT_FALSE(Input::GetKeyDown("left"));
  Push(Key(SDL_KEYUP, SDLK_LEFT));
  Push(Key(SDL_KEYDOWN, SDLK_AC_BACK));
  Window::PollEvents();
  EXPECT_TRUE(Input::GetKeyUp("left"));
  EXPECT_TRUE(Input::GetKeyDown("escape")) << "the back key is escape";
  EXPECT_EQ(Window::KeyName(SDLK_BACKQUOTE), "backquote");
  EXPECT_EQ(Window::KeyName(SDLK_F11), "f11");
  EXPECT_EQ(Window::KeyName(SDLK_q), "q");

  // Pad sticks: up is positive.
  SDL_Event a{};
  a.type = SDL_CONTROLLERAXISMOTION;
  a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  a.caxis.value = -32768;
  Push(a);
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  Push(b);
  Window::PollEvents();
  EXPECT_FLOAT_EQ(Input::GetAxis("lefty"), 1.0f);
  EXPECT_TRUE(Input::GetKey("pad_a"));
}

TEST_F(WindowTest, FocusFullscreenAndClosing) {
  ASSERT_TRUE(Open(640, 360));
  std::vector<bool> seen;
  const int id = Window::AddFocusListener([&](bool focused) { seen.push_back(focused); });
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));  // told once
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  Window::PollEvents();
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  Window::RemoveFocusListener(id);
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  Window::PollEvents();
  EXPECT_EQ(seen.size(), 2u);

  // F11 and Alt+Enter switch fullscreen; Alt+Enter is not a return press for the game.
  Push(Key(SDL_KEYDOWN, SDLK_F11));
  Window::PollEvents();
  EXPECT_TRUE(Window::fullscreen());
  Push(Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT));
  Window::PollEvents();
  EXPECT_FALSE(Window::fullscreen());
  EXPECT_FALSE(Input::GetKey("return"));

  // Closing the window is the application's quit.
  SDL_Event q{};
  q.type = SDL_QUIT;
  Push(q);
  Window::PollEvents();
  EXPECT_TRUE(Console::quitRequested());
}

TEST_F(WindowTest, RemembersItsSizeAndIgnoresABrokenRecord) {
  ASSERT_TRUE(Open(800, 450));
  Push(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 700, 400));
  Window::PollEvents();
  Window::Close();
  auto saved = Storage::Read("window.json");
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->find("\"width\":700"), std::string::npos) << *saved;

  ASSERT_TRUE(Open(1280, 720, true));
  int w = 0, h = 0;
  SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
  EXPECT_EQ(w, 700);
  EXPECT_EQ(h, 400);
  Window::Close();

  for (const char* bad : {"{\"width\": 5, \"height\": 2}", "not json", "{\"width\": \"big\"}"}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(Storage::WriteAtomic("window.json", bad));
    ASSERT_TRUE(Open(1000, 500, true));
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
    EXPECT_EQ(w, 1000);
    Window::Close();
  }
}

TEST(RenderCommandsTest, ScreenshotAndFpsOverlay) {
  Engine::ResetForTests();
  Screen::SetSize(320, 180);
  Node* n = Node::Create("MainCamera");
  auto* cam = n->AddComponent<Camera>();
  cam->backgroundColor = Vec4(0.2f, 0.4f, 0.6f, 1);
  const auto file = std::filesystem::temp_directory_path() / "curbside-screenshot-test.png";
  std::filesystem::remove(file);

  Console::BeginCapture();
  Console::Execute("screenshot " + file.string());
  Console::Execute("screenshot");
  Console::Execute("screenshot /no/such/folder/x.png");
  Console::Execute("fps maybe");
  auto out = Console::EndCapture();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "ok screenshot " + file.string() + " 320x180");
  EXPECT_EQ(out[1], "usage: screenshot <file.png>");
  EXPECT_NE(out[2].find("no picture written"), std::string::npos);
  EXPECT_EQ(out[3], "usage: fps on|off");
  auto shot = Picture::Decode(ReadFile(file), "shot");
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 320);
  EXPECT_EQ(shot->PixelAt(5, 5), glm::u8vec4(51, 102, 153, 255));

  // The overlay writes cyan text at the top-left corner.
  auto cyanPixels = [] {
    auto t = Renderer::Capture();
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 120; ++x)
        if (t->PixelAt(x, y) == glm::u8vec4(0, 255, 255, 255)) ++n;
    return n;
  };
  EXPECT_EQ(cyanPixels(), 0);
  Console::BeginCapture();
  Console::Execute("fps on");
  EXPECT_EQ(Console::EndCapture(), std::vector<std::string>{"fps on"});
  EXPECT_GT(cyanPixels(), 20);
  Console::Execute("fps off");
  EXPECT_EQ(cyanPixels(), 0);

  // Immediate-mode labels last one frame.
  Renderer::DrawDebugText(Vec4(10, 100, 200, 20), "DEBUG", 20, Vec4(1, 0, 0, 1));
  auto once = Renderer::Capture();
  auto after = Renderer::Capture();
  int red = 0, redAfter = 0;
  for (int y = 95; y < 130; ++y)
    for (int x = 0; x < 120; ++x) {
      red += once->PixelAt(x, y) == glm::u8vec4(255, 0, 0, 255);
      redAfter += after->PixelAt(x, y) == glm::u8vec4(255, 0, 0, 255);
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(redAfter, 0);
  std::filesystem::remove(file);
  Screen::SetSize(1280, 720);
  Engine::ResetForTests();
}

#ifdef CURBSIDE_BINARY
namespace {
// Scratch names of this process's own: two runs of the suite on one machine must not meet.
std::filesystem::path Scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("curbside-host-" + std::to_string(::getpid()) + "-" + name);
}

int RunHost(const std::string& env, const std::string& args, std::string* output) {
  const auto log = Scratch("test.txt");
  const std::string cmd = env + " " + CURBSIDE_BINARY + " " + args + " > " + log.string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  if (output) *output = ReadFile(log);
  std::filesystem::remove(log);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
}  // namespace

TEST(DesktopHostTest, OpensAWindowOrExplainsWhyNot) {
  const auto data = Scratch("data");
  const auto shot = Scratch("shot.png");
  std::filesystem::remove_all(data);
  std::filesystem::remove(shot);
  const std::string common = "--data-dir " + data.string();
  std::string out;

  // No display at all: a clear message, exit code 1, and the headless mode suggested.
  EXPECT_EQ(RunHost("SDL_VIDEODRIVER=nosuchdriver", common + " --exec quit", &out), 1);
  EXPECT_NE(out.find("cannot open a window"), std::string::npos) << out;
  EXPECT_NE(out.find("--headless"), std::string::npos) << out;

  // A window (on the offscreen driver): frames run in it, screenshots work, quit ends it.
  EXPECT_EQ(RunHost("SDL_VIDEODRIVER=offscreen", common + " --exec \"frames 3; screenshot " + shot.string() + "; quit\"", &out),
            0)
      << out;
  EXPECT_NE(out.find("ok frame 3"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_TRUE(std::filesystem::exists(data / "window.json"));

  // Headless stays headless: no window is needed, even with no display.
  EXPECT_EQ(RunHost("SDL_VIDEODRIVER=nosuchdriver", "--headless " + common + " --exec \"frames 2; quit\"", &out), 0) << out;
  EXPECT_NE(out.find("ok frame 2"), std::string::npos) << out;
  std::filesystem::remove_all(data);
  std::filesystem::remove(shot);
}
#endif
