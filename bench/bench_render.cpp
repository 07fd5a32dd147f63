// What a frame costs the renderer on the software GL of a machine without a display (SDL's
// offscreen driver, Mesa llvmpipe), at the screen's 1280 x 720.
//
//   Lot200/wheels:1      a generated lot of 200 parked cars (ground, walls, bays, props and the
//                        builder's border decoration) built through the stage builder, one camera
//                        over the whole lot. Each iteration draws one frame with instancing and one
//                        with one draw call per mesh, so both share the run; ratio_* = instanced /
//                        per mesh. Steady state: every caster has stood still long enough for the
//                        shadow map to be reused (shadow_reused says how many frames were).
//   Lot200/wheels:0      the same with every wheel hidden: what the wheels' triangles cost.
//   Lot200ShadowRedrawn  the lot with the light turning by a hair every frame, so the still
//                        casters' shadow map is redrawn each frame: the cost of a frame after the
//                        light, a caster or the shadowed region changed.
//   RealStage/msaa:N/item_shadows:S
//                        a shipped stage of about 40 entries with the main camera behind and above
//                        the player car. N = 4 is what RenderFrame(false) chooses (screenshots);
//                        N = 0 is what the live window uses on a software renderer. The game
//                        clock runs, so the spinning pickups and the patrol car are moving
//                        casters, drawn each frame over the part of the still casters' map they
//                        touch. S = 0 takes the pickups' shadows away (they keep their blob).
//
//   ShippedStage/stage:N a shipped stage (0: the first challenge stage) started and driven as a
//                        player would, in the game's camera with the HUD: frame time, fps, the
//                        longest frame of the start and of the drive.
//   PlayMemory/stage:N   the peak resident memory of the game itself (a child process with its own
//                        window on the offscreen driver, drawing every frame) over a rendered play of
//                        the stage as a player gets there: the intro, the lobby, the stage's start and
//                        300 frames driven. The baseline in the same run is the game's empty rendered
//                        start (the intro, 120 frames): ratio_to_empty.
//
// Every drawn frame follows one game frame (Engine::Frame, not timed), as in the game's loop.
// Per frame: wall_ms (RenderFrame + Finish, the frame time), cpu_ms (this thread's CPU time over
// the same span), proc_cpu_ms (the whole process, llvmpipe's rasterizer threads included) and
// frame_ms (Renderer::lastStats().cpuMilliseconds: RenderFrame alone, by the wall clock), with the
// draw calls, shadow draw calls, instances and triangles of the last frame drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/GameBenchMain.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Storage.h"
#include "engine/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "game/Game.h"
#include "game/data/MetaInfo.h"
#include "game/play/GameScene.h"
#include "game/play/GameView.h"
#include "game/play/MapDocument.h"
#include "game/ui/IntroScene.h"
#include "game/ui/MainView.h"
#include "game/ui/UIManager.h"
#include "game/vehicle/ItemObject.h"

namespace fs = std::filesystem;

namespace {

double Clock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

constexpr int kLotStage = 9998;
constexpr int kCars = 200;
constexpr int kCells = 4;         // the lot is kCells x kCells ground plates of 30 m
constexpr int kPropsPerSide = 35;
// More than the frames a caster must stand still before its shadow is cached.
constexpr int kWarmFrames = 40;

// ---- One measured frame

struct Totals {
  double wall = 0, cpu = 0, proc = 0, frame = 0;
  int frames = 0, reused = 0;
  engine::RenderStats last;

  void Draw(benchmark::State& state) {
    state.PauseTiming();
    engine::Engine::Frame();
    state.ResumeTiming();
    const double w0 = Clock(CLOCK_MONOTONIC), c0 = Clock(CLOCK_THREAD_CPUTIME_ID), p0 = Clock(CLOCK_PROCESS_CPUTIME_ID);
    engine::Renderer::RenderFrame(false);
    engine::Renderer::Finish();
    wall += Clock(CLOCK_MONOTONIC) - w0;
    cpu += Clock(CLOCK_THREAD_CPUTIME_ID) - c0;
    proc += Clock(CLOCK_PROCESS_CPUTIME_ID) - p0;
    last = engine::Renderer::lastStats();
    frame += last.cpuMilliseconds / 1e3;
    reused += last.shadowMapReused ? 1 : 0;
    ++frames;
  }
  double PerFrameMs(double total) const { return frames ? total / frames * 1e3 : 0; }

  void Report(benchmark::State& state, const std::string& prefix) const {
    state.counters[prefix + "wall_ms"] = PerFrameMs(wall);
    state.counters[prefix + "cpu_ms"] = PerFrameMs(cpu);
    state.counters[prefix + "proc_cpu_ms"] = PerFrameMs(proc);
    state.counters[prefix + "frame_ms"] = PerFrameMs(frame);
    state.counters[prefix + "draw_calls"] = last.drawCalls;
    state.counters[prefix + "shadow_draw_calls"] = last.shadowDrawCalls;
    state.counters[prefix + "instances"] = last.instances;
    state.counters[prefix + "triangles"] = last.triangles;
    state.counters[prefix + "shadow_reused"] = frames ? static_cast<double>(reused) / frames : 0;
  }
};

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

// ---- Scenes

// A rotation that turns +z towards `dir` with +y up.
engine::Quat LookRotation(const engine::Vec3& dir) {
  const engine::Vec3 f = glm::normalize(dir);
  const engine::Vec3 r = glm::normalize(glm::cross(engine::Vec3(0, 1, 0), f));
  const engine::Vec3 u = glm::cross(f, r);
  return glm::quat_cast(glm::mat3(r, u, f));
}

void Aim(engine::Node* n, const engine::Vec3& from, const engine::Vec3& at) {
  n->SetPosition(from);
  n->SetRotation(LookRotation(at - from));
}

// The stage whose scene is up (0: none).
int g_builtStage = 0;

// Starts a game scene for the stage and runs frames until its builder is done. False (with the
// reason in `why`) when the scene or the stage does not come up.
bool BuildStage(GameMode gm, int stage, std::string* why) {
  engine::Engine::ResetForTests();
  g_builtStage = 0;
  if (!game::StartStage(gm, stage)) {
    *why = "the game scene cannot be loaded";
    return false;
  }
  for (int f = 0; f < 10000; ++f) {
    auto* view = game::UIManager::Instance()->GetView<game::GameView>();
    if (view && view->_isStageBuilt) {
      engine::Engine::RunFrames(2);  // the builder's last frame hides the loading popup
      g_builtStage = stage;
      return true;
    }
    engine::Engine::Frame();
  }
  *why = "the stage builder did not finish";
  return false;
}

size_t CountNodes(const engine::Node* n) {
  size_t c = 1;
  for (const auto& k : n->children()) c += CountNodes(k.get());
  return c;
}

struct SceneCounts {
  size_t entries = 0, nodes = 0, renderers = 0, triangles = 0, wheelTriangles = 0;
};

// Entries placed under "GameRoot" (decoration included), every node under it, the enabled mesh
// renderers of the scene and their triangles (and how many of those the wheels have).
SceneCounts Count() {
  SceneCounts c;
  if (engine::Node* root = engine::Scene::Find("GameRoot")) {
    for (const auto& cat : root->children()) c.entries += cat->childCount();
    c.nodes = CountNodes(root);
  }
  for (engine::MeshRenderer* r : engine::MeshRenderer::All()) {
    const auto& mesh = r->sharedMesh();
    if (!mesh || !r->node()->activeInHierarchy()) continue;
    ++c.renderers;
    c.triangles += mesh->triangleCount();
    if (mesh->path.find("Wheel") != std::string::npos) c.wheelTriangles += mesh->triangleCount();
  }
  return c;
}

void ReportCounts(benchmark::State& state, const SceneCounts& c) {
  state.counters["entries"] = static_cast<double>(c.entries);
  state.counters["nodes"] = static_cast<double>(c.nodes);
  state.counters["renderers"] = static_cast<double>(c.renderers);
  state.counters["scene_triangles"] = static_cast<double>(c.triangles);
  state.counters["wheel_triangle_share"] = c.triangles ? static_cast<double>(c.wheelTriangles) / static_cast<double>(c.triangles) : 0;
}

// The lot's map document in an overlay folder: 4 x 4 ground plates with walls round them, eight
// rows of 25 parked cars (back to back in pairs) each in its bay, props along the walls and the
// player's car at the entrance. The builder adds the border decoration.
struct LotOverlay {
  fs::path dir;
  LotOverlay() {
    dir = fs::temp_directory_path() / ("curbside-bench-render-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Json/mapData");
    engine::Json doc = {{"InGamePlane", engine::Json::array()},
                        {"InGameObject", engine::Json::array()},
                        {"InGamePlayer", engine::Json::array()},
                        {"InGameMissionObject", engine::Json::array()}};
    // Map values are tenths.
    auto add = [&](const char* list, const std::string& name, float x, float z, float turn, float sx = 1) {
      doc[list].push_back({{"Name", name},
                           {"Transform", {game::ToMapInt(x), 0, game::ToMapInt(z), 0, game::ToMapInt(turn), 0,
                                          game::ToMapInt(sx), 10, 10}},
                           {"Option", engine::Json::array()}});
    };
    const float edge = -15.0f, far = (kCells - 1) * 30.0f + 15.0f;
    for (int i = 0; i < kCells * kCells; ++i) add("InGamePlane", "Ground", (i % kCells) * 30.0f, (i / kCells) * 30.0f, 0);
    for (int i = 0; i < kCells; ++i) {
      const float along = i * 30.0f;
      add("InGamePlane", "Wall", along, edge + 0.3f, 0);
      add("InGamePlane", "Wall", along, far - 0.3f, 0);
      add("InGamePlane", "Wall", edge + 0.3f, along, 90);
      add("InGamePlane", "Wall", far - 0.3f, along, 90);
    }
    const auto& cars = Consts::MetaInfo::objCarList;
    const float rowZ[8] = {8, 14, 30, 36, 52, 58, 74, 80};
    for (int i = 0; i < kCars; ++i) {
      const int row = i / 25, col = i % 25;
      const float x = 6.0f + static_cast<float>(col) * 3.2f, z = rowZ[row];
      const float turn = row % 2 == 0 ? 180.0f : 0.0f;  // the pairs face away from each other
      add("InGameObject", cars[static_cast<size_t>(i) % cars.size()], x, z, turn);
      add("InGameMissionObject", "ParkingArea", x, z, turn, 1.1f);
    }
    const char* props[4] = {"Planter", "Bollard", "Pillar", "Cone"};
    for (int side = 0; side < 4; ++side)
      for (int k = 0; k < kPropsPerSide; ++k) {
        const float t = edge + 3.0f + static_cast<float>(k) * (far - edge - 6.0f) / (kPropsPerSide - 1);
        const float in = 2.0f;
        const float x = side < 2 ? t : side == 2 ? edge + in : far - in;
        const float z = side == 0 ? edge + in : side == 1 ? far - in : t;
        add("InGameObject", props[(side + k) % 4], x, z, 0);
      }
    add("InGamePlayer", "PlayerCar", 45.0f, -6.0f, 0);
    std::ofstream(dir / "Json/mapData" / (std::to_string(kLotStage) + ".json")) << engine::DumpJson(doc);
    engine::Resources::SetOverlay(dir);
  }
  ~LotOverlay() {
    engine::Resources::SetOverlay({});
    fs::remove_all(dir);
  }
};

// The lot's scene, drawn by both lot benchmarks; built again only when another scene replaced it.
struct LotScene {
  bool ok = false;
  std::string why;
};

LotScene& Lot() {
  static LotOverlay overlay;
  static LotScene s;
  if (s.ok && g_builtStage == kLotStage) return s;
  s = LotScene{};
  if (!BuildStage(GM_STAGE, kLotStage, &s.why)) return s;
  engine::Node* cam = engine::Scene::Find("MainCamera");
  if (!cam) {
    s.why = "the scene has no MainCamera";
    return s;
  }
  // Over the near edge, the whole lot in view.
  Aim(cam, engine::Vec3(45, 70, -45), engine::Vec3(45, 0, 40));
  s.ok = true;
  return s;
}

bool EnsureGl(benchmark::State& state) {
  if (engine::Renderer::EnsureContext()) return true;
  const auto& log = engine::Log::All();
  state.SkipWithError(("no GL context: " + (log.empty() ? std::string("?") : log.back())).c_str());
  return false;
}

// The frames a still scene needs before its casters count as still, each after a game frame.
void WarmUp() {
  for (int i = 0; i < kWarmFrames; ++i) {
    engine::Engine::Frame();
    engine::Renderer::RenderFrame(false);
  }
  engine::Renderer::Finish();
}

std::string RendererName() {
  for (const auto& line : engine::Log::All())
    if (line.rfind("Renderer: ", 0) == 0 && line.find(" on ") != std::string::npos) return line.substr(10);
  return "?";
}

// Switches every wheel of the scene off (and back on through the returned list).
std::vector<engine::NodeRef> HideWheels() {
  std::vector<engine::NodeRef> hidden;
  for (engine::MeshRenderer* r : engine::MeshRenderer::All())
    if (r->sharedMesh() && r->sharedMesh()->path.find("Wheel") != std::string::npos) hidden.emplace_back(r->node());
  for (auto& n : hidden) n->SetActive(false);
  return hidden;
}

void RunLot(benchmark::State& state, bool turnLight, bool wheels) {
  engine::Screen::SetSize(1280, 720);
  if (!EnsureGl(state)) return;
  LotScene& lot = Lot();
  if (!lot.ok) {
    state.SkipWithError(("lot not built: " + lot.why).c_str());
    return;
  }
  engine::Node* light = engine::Scene::Find("Directional Light");
  const engine::Vec3 lightEuler = light ? light->eulerAngles() : engine::Vec3(0);
  std::vector<engine::NodeRef> hidden;
  if (!wheels) hidden = HideWheels();
  WarmUp();
  Totals inst, mesh;
  int frame = 0;
  for (auto _ : state) {
    for (bool instanced : {true, false}) {
      engine::RenderSettings::instancing = instanced;
      if (turnLight && light) light->SetEulerAngles(lightEuler + engine::Vec3(0, (++frame % 2) * 0.01f, 0));
      (instanced ? inst : mesh).Draw(state);
    }
  }
  engine::RenderSettings::instancing = true;
  if (light) light->SetEulerAngles(lightEuler);
  ReportCounts(state, Count());
  for (auto& n : hidden)
    if (n) n->SetActive(true);
  inst.Report(state, "inst_");
  mesh.Report(state, "mesh_");
  state.counters["ratio_draw_calls"] = Ratio(inst.last.drawCalls, mesh.last.drawCalls);
  state.counters["ratio_cpu_ms"] = Ratio(inst.cpu, mesh.cpu);
  state.counters["ratio_wall_ms"] = Ratio(inst.wall, mesh.wall);
  if (!wheels) state.counters["wheels_hidden"] = static_cast<double>(hidden.size());
  state.SetLabel(RendererName());
}

void BM_Lot200(benchmark::State& state) { RunLot(state, false, state.range(0) != 0); }
void BM_Lot200ShadowRedrawn(benchmark::State& state) { RunLot(state, true, true); }
BENCHMARK(BM_Lot200)->ArgName("wheels")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Lot200ShadowRedrawn)->Unit(benchmark::kMillisecond)->Iterations(12);

// The first stage of the ladder with the entry count nearest 40.
int PickRealStage(size_t* entries) {
  int best = 0;
  size_t bestCount = 0;
  for (int n = 1; n <= Consts::MetaInfo::stageCount; ++n) {
    const std::string path = game::MapDocumentPath(GM_STAGE, n);
    auto text = engine::Resources::LoadText(path);
    game::GSE_MainClass doc;
    if (!text || !game::ReadMapDocument(text->text, doc, path)) continue;
    const size_t count = doc.EntryCount();
    const auto off = [](size_t c) { return c > 40 ? c - 40 : 40 - c; };
    if (!best || off(count) < off(bestCount)) {
      best = n;
      bestCount = count;
    }
    if (count == 40) break;
  }
  *entries = bestCount;
  return best;
}

void BM_RealStage(benchmark::State& state) {
  engine::Screen::SetSize(1280, 720);
  if (!EnsureGl(state)) return;
  size_t docEntries = 0;
  const int stage = PickRealStage(&docEntries);
  std::string why;
  if (!stage) {
    state.SkipWithError("no stage document");
    return;
  }
  if (!BuildStage(GM_STAGE, stage, &why)) {
    state.SkipWithError(("stage not built: " + why).c_str());
    return;
  }
  engine::Node* players = engine::Scene::Find("Player");
  engine::Node* car = players ? players->GetChild(0) : nullptr;
  engine::Node* cam = engine::Scene::Find("MainCamera");
  if (!car || !cam) {
    state.SkipWithError("the stage has no player car or no MainCamera");
    return;
  }
  // Chase view: 6 m behind the car and 3.5 m up, looking at it.
  engine::Vec3 back = -car->forward();
  back.y = 0;
  back = glm::length(back) > 0 ? glm::normalize(back) : engine::Vec3(0, 0, -1);
  Aim(cam, car->position() + back * 6.0f + engine::Vec3(0, 3.5f, 0), car->position());

  if (state.range(1) == 0)
    for (engine::MeshRenderer* r : engine::MeshRenderer::All())
      if (engine::Node* p = r->node()->parent(); p && p->GetComponent<game::ItemObject>()) r->castShadows = false;

  // The builder leaves the clock stopped until play starts; in play it runs and the pickups spin.
  const float clock = engine::Time::timeScale;
  engine::Time::timeScale = 1;
  engine::RenderSettings::msaaSamples = static_cast<int>(state.range(0));
  WarmUp();
  Totals t;
  for (auto _ : state) t.Draw(state);
  engine::RenderSettings::msaaSamples = -1;
  engine::Time::timeScale = clock;
  t.Report(state, "");
  state.counters["stage"] = stage;
  state.counters["doc_entries"] = static_cast<double>(docEntries);
  ReportCounts(state, Count());
  state.SetLabel(RendererName());
}
BENCHMARK(BM_RealStage)
    ->ArgNames({"msaa", "item_shadows"})
    ->Args({4, 1})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

// The way a player reaches a stage: the intro goes on by itself to the lobby, which is drawn a
// while; false when the lobby never came up.
bool ShowLobby() {
  if (!game::StartIntro()) return false;
  for (int frame = 0, shown = 0; frame < 1200 && shown < 30; ++frame) {
    engine::Engine::Frame();
    engine::Renderer::RenderFrame(false);
    if (game::UIManager::Instance()->GetView<game::MainView>()) ++shown;
  }
  engine::Renderer::Finish();
  return game::UIManager::Instance()->GetView<game::MainView>() != nullptr;
}

// A shipped stage as a player sees it: from the lobby, started the way the console's `stage`
// command starts it, every frame of the start drawn (the longest is start_longest_ms, the loading
// popup up), then driven with the controls bound (`drive; lever 0; pedal 1; wheel 100`) in the
// game's own camera with the HUD, without multisampling as the live window on a software renderer
// draws. Each iteration is one frame of that drive; wall_ms is its frame time, fps = 1000 /
// wall_ms. The start's longest frame is also given apart for the frames behind the loading cover
// (start_covered_longest_ms) and those that show the stage (start_shown_longest_ms), and, as the
// longest drive frame (play_longest_ms), in this thread's CPU time too (*_cpu_ms). The start's
// *_whole_ms figures add the game's frame, where the stage is built, to the drawn one. After the
// timed frames, loop_ms is the period of the game's own loop over the same drive (loop_longest_ms
// its longest frame), where drawing overlaps the next game frame.
void BM_ShippedStage(benchmark::State& state) {
  engine::Screen::SetSize(1280, 720);
  if (!EnsureGl(state)) return;
  const bool challenge = state.range(0) == 0;
  const int stage = challenge ? 1 : static_cast<int>(state.range(0));
  engine::Engine::ResetForTests();
  if (!ShowLobby()) {
    state.SkipWithError("the intro did not reach the lobby");
    return;
  }
  engine::RenderSettings::msaaSamples = 0;
  // The tap that starts the stage belongs to the first frame: its time counts there.
  const double tap = Clock(CLOCK_MONOTONIC);
  engine::Console::ExecuteScript(std::string(challenge ? "stage challenge " : "stage stage ") + std::to_string(stage));
  // The start's frames apart: those drawn behind the loading cover and those that show the stage.
  // Wall time and, steadier on a loaded machine, this thread's CPU time (llvmpipe's rasterizer
  // threads not included).
  double longest = 0, coveredLongest = 0, shownLongest = 0, coveredCpu = 0, shownCpu = 0;
  // The whole frame as the player waits for it: the game's frame (the build's share of the
  // stage) and the drawn frame.
  double coveredWhole = 0, shownWhole = 0;
  int startFrames = 0, coveredFrames = 0;
  for (; startFrames < 120; ++startFrames) {
    const double g0 = startFrames == 0 ? tap : Clock(CLOCK_MONOTONIC);
    engine::Engine::Frame();
    // The loading popup's picture is up (it stays a few frames after it leaves the view stack).
    const bool covered = engine::Scene::Find("LoadingPopup") != nullptr;
    const double w0 = Clock(CLOCK_MONOTONIC), c0 = Clock(CLOCK_THREAD_CPUTIME_ID);
    engine::Renderer::RenderFrame(false);
    engine::Renderer::Finish();
    const double took = Clock(CLOCK_MONOTONIC) - w0, cpu = Clock(CLOCK_THREAD_CPUTIME_ID) - c0;
    longest = std::max(longest, took);
    double& wallMax = covered ? coveredLongest : shownLongest;
    double& cpuMax = covered ? coveredCpu : shownCpu;
    wallMax = std::max(wallMax, took);
    cpuMax = std::max(cpuMax, cpu);
    double& wholeMax = covered ? coveredWhole : shownWhole;
    wholeMax = std::max(wholeMax, Clock(CLOCK_MONOTONIC) - g0);
    coveredFrames += covered ? 1 : 0;
    auto* view = game::UIManager::Instance()->GetView<game::GameView>();
    if (view && view->_isStageBuilt && !covered && startFrames >= 60) break;
  }
  engine::Console::ExecuteScript("drive; lever 0; pedal 1; wheel 100");
  for (int i = 0; i < 10; ++i) {
    engine::Engine::Frame();
    engine::Renderer::RenderFrame(false);
  }
  engine::Renderer::Finish();
  Totals t;
  double worst = 0, worstCpu = 0;
  for (auto _ : state) {
    const double w0 = t.wall, c0 = t.cpu;
    t.Draw(state);
    worst = std::max(worst, t.wall - w0);
    worstCpu = std::max(worstCpu, t.cpu - c0);
  }
  // The game's own loop, untimed by the benchmark's clock: a game frame, then a drawn frame whose
  // pixels the software renderer finishes while the next game frame runs (one frame in flight).
  // Its period is the frame rate a player gets without vsync.
  constexpr int kLoopFrames = 120;
  double loopLongest = 0;
  const double loop0 = Clock(CLOCK_MONOTONIC);
  double previous = loop0;
  for (int i = 0; i < kLoopFrames; ++i) {
    engine::Engine::Frame();
    engine::Renderer::RenderFrame(false);
    const double now = Clock(CLOCK_MONOTONIC);
    loopLongest = std::max(loopLongest, now - previous);
    previous = now;
  }
  engine::Renderer::Finish();
  state.counters["loop_ms"] = (Clock(CLOCK_MONOTONIC) - loop0) / kLoopFrames * 1e3;
  state.counters["loop_longest_ms"] = loopLongest * 1e3;
  engine::RenderSettings::msaaSamples = -1;
  t.Report(state, "");
  state.counters["fps"] = t.frames && t.wall > 0 ? t.frames / t.wall : 0;
  state.counters["play_longest_ms"] = worst * 1e3;
  state.counters["hand_overs"] = t.last.handOvers;
  state.counters["start_longest_ms"] = longest * 1e3;
  state.counters["start_frames"] = startFrames;
  state.counters["start_covered_longest_ms"] = coveredLongest * 1e3;
  state.counters["start_shown_longest_ms"] = shownLongest * 1e3;
  state.counters["start_covered_longest_whole_ms"] = coveredWhole * 1e3;
  state.counters["start_shown_longest_whole_ms"] = shownWhole * 1e3;
  state.counters["start_covered_longest_cpu_ms"] = coveredCpu * 1e3;
  state.counters["start_shown_longest_cpu_ms"] = shownCpu * 1e3;
  state.counters["play_longest_cpu_ms"] = worstCpu * 1e3;
  state.counters["start_covered_frames"] = coveredFrames;
  state.counters["over_triangle_budget"] = t.last.triangles > engine::RenderSettings::triangleBudget ? 1 : 0;
  state.counters["stage"] = challenge ? -1 : stage;
  ReportCounts(state, Count());
  state.SetLabel(challenge ? "challenge 1" : "stage " + std::to_string(stage));
}
// 0 is the first challenge stage.
BENCHMARK(BM_ShippedStage)->ArgName("stage")->Arg(1)->Arg(12)->Arg(111)->Arg(300)->Arg(600)->Arg(573)->Arg(0)
    ->Unit(benchmark::kMillisecond)->Iterations(120);

// ---- Memory of a rendered play

extern "C" char** environ;

// Runs the game with `script` in a window of the offscreen driver and a throwaway save folder; the
// script ends with `memory; quit`, and the game's own peak resident memory in MB is read from what it
// prints, or a negative value comes back (with the reason in `why`). The child's ru_maxrss would not
// do: a spawned child starts out counted at this process's size, which the benchmarks before have
// grown past the game's.
double PeakMemoryOfGame(const std::string& script, std::string* why) {
  std::error_code ec;
  const fs::path data = fs::temp_directory_path() / ("curbside-bench-memory-" + std::to_string(::getpid()));
  fs::create_directories(data, ec);
  const std::string binary = CURBSIDE_BINARY, dataDir = data.string();
  // An argument list, no shell: nothing in it is read as a command.
  std::vector<std::string> args = {binary, "--data-dir", dataDir, "--exec", script + "; memory; quit"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  for (char** e = environ; e && *e; ++e)
    if (std::string_view(*e).rfind("SDL_VIDEODRIVER=", 0) != 0 && std::string_view(*e).rfind("SDL_AUDIODRIVER=", 0) != 0)
      env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2] = {-1, -1};
  if (pipe(out) != 0) {
    *why = "no pipe for the game's output";
    return -1;
  }
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_adddup2(&io, out[1], 1);
  posix_spawn_file_actions_addclose(&io, out[0]);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, binary.c_str(), &io, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&io);
  close(out[1]);
  std::string printed;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<size_t>(n));
  close(out[0]);
  double mb = -1;
  if (err != 0) {
    *why = "the game does not start: " + std::string(std::strerror(err));
  } else {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) *why = "the game was lost";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) *why = "the game did not end cleanly";
    else {
      // The line the memory command printed.
      std::istringstream lines(printed);
      for (std::string line; std::getline(lines, line);)
        if (line.rfind('{', 0) == 0 && line.find("\"peakMb\"") != std::string::npos)
          if (const auto j = engine::ParseJson(line); j && j->is_object()) mb = j->value("peakMb", -1.0);
      if (mb < 0) *why = "the game did not report its memory";
    }
  }
  fs::remove_all(data, ec);
  return mb;
}

void BM_PlayMemory(benchmark::State& state) {
  const int stage = static_cast<int>(state.range(0));
  // 300 frames take the intro to the lobby; a stage started before then meets a game that has not
  // heard its language from the host yet, which no player can.
  const std::string play = "frames 300; stage stage " + std::to_string(stage) +
                           "; frames 120; drive; lever 0; pedal 1; wheel 100; frames 300";
  double peak = 0, empty = 0;
  for (auto _ : state) {
    std::string why;
    empty = PeakMemoryOfGame("frames 120", &why);
    peak = empty > 0 ? PeakMemoryOfGame(play, &why) : -1;
    if (peak < 0) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
  state.counters["peak_rss_mb"] = peak;
  state.counters["empty_rss_mb"] = empty;
  state.counters["ratio_to_empty"] = Ratio(peak, empty);
  state.counters["stage"] = stage;
  state.SetLabel("stage " + std::to_string(stage));
}
BENCHMARK(BM_PlayMemory)->ArgName("stage")->Arg(573)->Arg(600)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

CURBSIDE_GAME_BENCHMARK_MAIN()
