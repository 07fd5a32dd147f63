#include "tools/autopilot/Pilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/data/GameTypes.h"
#include "game/play/GameScene.h"
#include "game/play/GameView.h"
#include "game/vehicle/GearButton.h"
#include "game/vehicle/HandleButton.h"
#include "game/vehicle/PlayerController.h"
#include "tools/autopilot/GhostRecorder.h"
#include "tools/autopilot/Planner.h"
#include "tools/autopilot/SpeedProfile.h"

namespace autopilot {

namespace {
constexpr double kFrame = 1.0 / 60.0;
constexpr int kLeverForward = 0, kLeverReverse = 2, kLeverPark = 3;
constexpr int kPedalNone = 0, kPedalAccel = 1, kPedalBrake = 2;
constexpr double kStopped = 0.04;  // m/s
constexpr int kResultSettleFrames = 180;  // 3 s: the result popup's animations
}  // namespace

bool StyleNamed(const std::string& name, Style& out) {
  if (name == "careful") out = Style{name, 1.3, 0.35};
  else if (name == "steady") out = Style{name, 2.2, 0.25};
  else if (name == "quick") out = Style{name, 3.4, 0.18};
  else return false;
  return true;
}

bool ParseMapId(const std::string& t, MapId& out) {
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (t == "challenge") {
    out = MapId{GM_CHALLENGE, 0, t};
    return true;
  }
  if ((t[0] == 'M' || t[0] == 'm') && digits(t.substr(1))) {
    const int n = std::stoi(t.substr(1));
    if (n < 1 || n > 50) return false;
    char buf[8];
    std::snprintf(buf, sizeof buf, "M%02d", n);
    out = MapId{GM_MULTI, n, buf};
    return true;
  }
  if (!digits(t)) return false;
  const int n = std::stoi(t);
  if (n < 1 || n > 600) return false;
  out = MapId{GM_STAGE, n, std::to_string(n)};
  return true;
}

namespace {

// The three driving controls, reached only through their console commands, as a script or a
// tester would; a command is sent only when the wanted state changes.
class Controls {
 public:
  void Pedal(int p) {
    if (p == pedal_) return;
    pedal_ = p;
    Run("pedal " + std::to_string(p));
  }
  void Lever(int l) {
    if (l == lever_) return;
    lever_ = l;
    Run("lever " + std::to_string(l));
  }
  void Wheel(double deg) {
    deg = std::clamp(deg, -double(game::HandleButton::kMaxAngle), double(game::HandleButton::kMaxAngle));
    if (std::abs(deg - wheel_) < 0.25) return;
    wheel_ = deg;
    char buf[48];
    std::snprintf(buf, sizeof buf, "wheel %.2f", deg);
    Run(buf);
  }
  int lever() const { return lever_; }
  static void Run(const std::string& line) {
    engine::Console::BeginCapture();
    engine::Console::Execute(line);
    engine::Console::EndCapture();
  }

 private:
  int pedal_ = -1, lever_ = -1;
  double wheel_ = 1e9;
};

game::GameView* View() { return game::GameView::Find(); }

// The play's own end: GA_GAMECLEAR has run (GP_GAMEEND) with no mission left and a life to
// spare, which is a won stage or multi map.
bool PlayWon(const game::GameView* v) {
  return v && v->_gP == GP_GAMEEND && v->_remainMissionCount < 1 && v->GetLives() > 0;
}

int Crashes() {
  game::GameView* v = View();
  return v ? v->_crashCount : 0;
}

bool MissionOpen(const Mission& m) {
  engine::Node* n = m.node.get();
  engine::Node* root = engine::Scene::FindIncludingInactive("MissionObject");
  return n && !n->destroyPending() && n->parent() == root;
}

// Where the car may stand to have done the mission: the corner probes' middle on the bay's
// middle, facing its way (either way when the bay has no direction); for a crossing, its
// middle, driven across either way.
std::vector<Pose> GoalsFor(const Mission& m, const CarGeometry& car) {
  std::vector<double> yaws;
  if (m.kind == Mission::kBay) {
    yaws.push_back(m.yaw);
    if (!m.directed) yaws.push_back(m.yaw + M_PI);
  } else {
    const P2 v = m.area.hu >= m.area.hv ? m.area.v() : m.area.u;  // across the long side
    const double a = std::atan2(v.y, v.x);
    yaws = {a, a + M_PI};
  }
  const double offset = m.kind == Mission::kBay ? car.probeOffset : (car.front - car.rear) / 2;
  std::vector<Pose> out;
  for (double y : yaws) out.push_back(Pose{m.area.c.x - std::cos(y) * offset, m.area.c.y - std::sin(y) * offset, WrapAngle(y)});
  return out;
}

struct Runner {
  const MapId& map;
  const RunOptions& opt;
  MapResult res;
  StageModel model;
  std::unique_ptr<Clearance> clear;
  Controls ctl;
  double t = 0;  // game seconds since the controls were taken
  double turningRadius = 5;
  double minGap = 1e9;
  int shot = 0;
  double nextShot = 0;
  std::vector<P2> moverLast;
  // Against the play's clock (the challenge) the car drives as a player in a hurry: fast on the
  // straights, braking for the arcs and the stretch's end, and on the quickest of a few paths.
  bool hurry = false;
  SpeedLimits limits;

  Runner(const MapId& m, const RunOptions& o) : map(m), opt(o) { res.map = m.label; }

  double Speed() const {
    engine::Node* n = model.carNode.get();
    auto* pc = n ? n->GetComponent<game::PlayerController>() : nullptr;
    engine::Rigidbody* rb = pc ? pc->body() : nullptr;
    return rb ? glm::dot(rb->velocity(), n->forward()) : 0.0;
  }

  void Step() {
    const int before = Crashes();
    engine::Engine::Frame();
    t += kFrame;
    if (Crashes() != before && std::getenv("AUTOPILOT_TRACE")) TraceCrash();
    if (!opt.screenshotPrefix.empty() && t >= nextShot) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "_%03d.png", shot++);
      Controls::Run("screenshot " + opt.screenshotPrefix + buf);
      nextShot = t + 2.0;
    }
    if (static_cast<int>(t / kFrame) % 6 == 0 && clear) minGap = std::min(minGap, clear->Gap(model.CarPose()));
  }
  // What the car touched, for a developer chasing a crash (AUTOPILOT_TRACE=1).
  void TraceCrash() {
    const Pose p = model.CarPose();
    const Rect car = model.CarRect(p, 0.3);
    std::string near;
    for (const Obstacle& o : model.obstacles)
      if (Overlap(car, o.rect)) near += " " + o.name + "(" + std::to_string(Distance(model.CarRect(p), o.rect)) + ")";
    for (const Mover& m : model.movers)
      for (const Rect& b : MoverBody(m))
        if (Overlap(car, b.Inflated(0.3)))
          near += " " + m.name + " at " + std::to_string(m.Along()) + " of " + std::to_string(m.distance) +
                  (Overlap(model.CarRect(p), m.Zone(0)) ? " (car on its beat)" : "");
    std::fprintf(stderr, "%s crash at t=%.2f pose %.2f %.2f %.1f off %.2f m %.1f deg, %.2f m left of piece %.0f dir %.0f near:%s\n",
                 map.label.c_str(), t, p.x, p.y, p.yaw * 180 / M_PI, lastTrack[0], lastTrack[1], lastTrack[2], lastTrack[4],
                 lastTrack[3], near.c_str());
  }
  // The run is over: our own limit in game seconds, or the play has ended without a win (its
  // clock ran out in a challenge or multi match, or no life is left).
  bool Over(std::string& why) const {
    if (t > opt.timeLimit) return why = "time limit", true;
    const game::GameView* v = View();
    if (v && v->_gP == GP_GAMEEND && !PlayWon(v))
      return why = v->GetLives() > 0 ? "the play's clock ran out" : "no life left", true;
    return false;
  }

  // Builds the stage; false when it cannot be built or has no car.
  bool Build(std::string& why) {
    engine::Log::Clear();
    // The challenge's parked cars are the play's own draws, fixed by the run's seed.
    if (map.gameMode == GM_CHALLENGE) Controls::Run("play seed " + std::to_string(opt.seed));
    if (!game::StartStage(static_cast<GameMode>(map.gameMode), map.number)) {
      why = "no game scene";
      return false;
    }
    for (int i = 0; i < 2000; ++i) {
      engine::Engine::Frame();
      game::GameView* v = View();
      if (v && v->_isStageBuilt) break;
    }
    game::GameView* v = View();
    if (!v || !v->_isStageBuilt) {
      why = "the stage did not build";
      return false;
    }
    Controls::Run("drive");
    if (!StartPlay(why)) return false;
    if (!model.Read(why)) return false;
    if (model.missions.empty()) {
      why = "the map has no mission";
      return false;
    }
    clear = std::make_unique<Clearance>(model);
    // Plan on a circle a little wider than full lock, so the follower keeps steering in hand.
    // The car turns wider than its geometry says (about 3.8 m at full lock for 3.3 m drawn): keep
    // a good margin over that.
    const double lock = std::min(model.car.maxSteerDeg * 0.8, 34.0) * M_PI / 180;
    turningRadius = 1.12 * model.car.wheelBase / std::tan(lock);
    hurry = map.gameMode == GM_CHALLENGE;
    limits.arc = std::min(opt.style.cruise, limits.arc);  // a careful style stays careful
    return true;
  }

  // The play waits at its start popup: close it as a player does (its close button), then wait
  // out the tutorial's demonstration (stages 1 and 3) or the multi countdown until it plays.
  bool StartPlay(std::string& why) {
    static const char* kClose = "UIRoot/CameraMovePopup/imgBg/btnClose";
    for (int i = 0; i < 6000; ++i) {
      game::GameView* v = View();
      if (!v) return why = "the play has gone", false;
      if (v->_gP == GP_PLAYING) return true;
      if (v->_gP == GP_GAMEEND) return why = "the play ended before it started", false;
      if (i % 30 == 0 && engine::Scene::Find(kClose)) Controls::Run(std::string("tap ") + kClose);
      engine::Engine::Frame();
    }
    return why = "the play did not start (its start popup stayed open)", false;
  }

  GapAt GapOf() const {
    return [this](const Pose& p) { return clear->Gap(p); };
  }

  Plan PlanTo(const std::vector<Pose>& goals, bool tight) {
    const double margins[3] = {opt.style.margin, opt.style.margin * 0.55, 0.08};
    const double times[3] = {0.4, 0.8, 1.6};
    Plan plan;
    std::vector<std::pair<Rect, P2>> lanes;
    for (const Mover& m : model.movers) lanes.emplace_back(m.Zone(0.2), m.heading);
    // Keep out of the movers' lanes where the stage allows it, else only cross them.
    std::vector<std::pair<bool, int>> tries;  // (keep out of lanes, margin)
    for (bool keepOut : {true, false}) {
      if (keepOut && lanes.empty()) continue;
      for (int i = tight ? 2 : 0; i < 3; ++i) tries.emplace_back(keepOut, i);
    }
    for (const auto& [keepOut, i] : tries) {
      PlanRequest req;
      if (keepOut) req.lanes = lanes;
      req.from = model.CarPose();
      req.goals = goals;
      req.margin = margins[i];
      req.turningRadius = turningRadius;
      req.timeLimit = times[i];
      if (hurry) {
        req.attempts = kHurryAttempts;
        req.cost = [this](const Plan& p) { return DriveTime(p, turningRadius, limits, kPerChange, GapOf()); };
      }
      plan = PlanPath(model, *clear, req);
      if (plan.ok || plan.why.find("starts against") != std::string::npos) break;
    }
    return plan;
  }

  // What the follower has seen of each mover: where it was, which way it last went, how long
  // it has stood.
  struct Track {
    double along = -1;
    int dir = 1;
    double still = 0;
  };
  std::vector<Track> tracks;
  std::array<double, 5> lastTrack{};  // offset, heading error, metres left, direction, piece
  // Set while the car is about to cross a beat, or on one: it crosses briskly.
  bool dash = false;
  static constexpr double kDash = 3.2;
  static constexpr double kReverse = 1.6;  // top speed backing up
  static constexpr double kHurryLook = 12;  // points of path looked ahead per m/s, in a hurry
  static constexpr double kPerChange = 2.0;  // seconds a change of direction costs: stop, lever, start
  // How much more the car must be steered than its geometry says to hold an arc: at 1.3 its
  // offset on the planner's arcs is half that at 1.0, the heading error still under 2 degrees.
  static constexpr double kUndersteer = 1.3;
  static constexpr int kHurryAttempts = 8;  // paths planned for each mission in a hurry, the quickest kept

  void Observe() {
    tracks.resize(model.movers.size());
    for (size_t i = 0; i < model.movers.size(); ++i) {
      Track& tr = tracks[i];
      const double a = model.movers[i].Along();
      if (a >= 0 && tr.along >= 0 && std::abs(a - tr.along) > 1e-4) {
        tr.dir = a > tr.along ? 1 : -1;
        tr.still = 0;
      } else {
        tr.still += kFrame;
      }
      tr.along = a;
    }
  }

  // Where a mover may be `tau` seconds from now if it sets off after `delay` (the part of a wait
  // we cannot see); -1 while a cart is hidden. The beat eases in and out (sine), as the tween does.
  static double Predict(const Mover& m, const Track& tr, bool cart, double tau, double delay) {
    const double D = std::max(1e-3, m.distance), T = D / std::max(1e-3, m.speed);
    const double w = cart ? 0.0 : m.wait;
    auto ease = [&](double u) { return D * (1 - std::cos(M_PI * std::clamp(u, 0.0, 1.0))) / 2; };
    auto elapsed = [&](double along) { return std::acos(std::clamp(1 - 2 * along / D, -1.0, 1.0)) / M_PI * T; };
    if (tr.along < 0) {
      if (tau < delay) return -1;
      const double u = std::fmod(tau - delay, T + m.wait);
      return u < T ? ease(u / T) : -1;
    }
    const bool moving = tr.still < 0.05;
    const bool atEnd = tr.along > D - 0.05 || tr.along < 0.05;
    double x = tau;
    if (!moving) {
      if (x < delay) return tr.along;
      x -= delay;
    }
    // Phase of the loop: forward from 0 to D, a wait, back to 0, a wait (carts jump back).
    double phaseStart;  // seconds into the loop at "now"
    int dir = tr.dir;
    if (!moving && atEnd) dir = tr.along > D / 2 ? -1 : 1;
    if (dir > 0) phaseStart = elapsed(tr.along);
    else phaseStart = T + elapsed(D - tr.along);
    if (cart) {
      // Runs to the end, hides for its wait, starts over.
      const double u = std::fmod(phaseStart + x, T + m.wait);
      return u < T ? ease(u / T) : -1;
    }
    // Forward T, wait w, back T, wait w. phaseStart counts moving time only; put the waits in.
    double u = std::fmod((dir > 0 ? phaseStart : phaseStart + w) + x, 2 * T + 2 * w);
    if (u < T) return ease(u / T);
    if (u < T + w) return D;
    if (u < 2 * T + w) return D - ease((u - T - w) / T);
    return 0;
  }

  void Why(const char* what, const Mover& m) const {
    if (std::getenv("AUTOPILOT_TRACE") && std::string(std::getenv("AUTOPILOT_TRACE")) == "4")
      std::fprintf(stderr, "t %.2f hold for %s: %s\n", t, m.name.c_str(), what);
  }

  // A cart the car has touched stops for good: from then on it is a fixed obstacle to plan
  // around. True when one was found (the caller plans again).
  bool SettleStoppedCarts() {
    bool any = false;
    for (size_t i = 0; i < model.movers.size() && i < tracks.size(); ++i) {
      Mover& m = model.movers[i];
      const bool cart = m.name.rfind("Cart", 0) == 0;
      const Track& tr = tracks[i];
      if (!cart || tr.along < 0.05 || tr.along > m.distance - 0.05 || tr.still < 1.0) continue;
      for (const Rect& b : MoverBody(m)) model.obstacles.push_back(Obstacle{b, m.name});
      model.movers.erase(model.movers.begin() + static_cast<long>(i));
      tracks.erase(tracks.begin() + static_cast<long>(i));
      any = true;
      break;
    }
    if (any) clear = std::make_unique<Clearance>(model);
    return any;
  }

  // True when the car must hold for a moving obstacle. Before the car drives onto a mover's beat
  // it checks, with the mover's own timing, that the two cannot meet until the car is across;
  // once on the beat it goes on, stopping only for a mover right in front.
  bool MoverAhead(const Piece& piece, size_t at, double speed, bool& stationary) {
    stationary = true;
    dash = false;
    if (model.movers.empty()) return false;
    Observe();
    const Pose now = model.CarPose();
    const Rect carNow = model.CarRect(now, 0.15);
    const double s0 = piece.points[at].s;
    for (size_t i = 0; i < model.movers.size(); ++i) {
      const Mover& m = model.movers[i];
      const Track& tr = tracks[i];
      const bool cart = m.name.rfind("Cart", 0) == 0;
      // Standing longer than its wait: it has stopped for the car (its sensor sees it).
      stationary = stationary && tr.still > m.wait + 1.0;
      for (const Rect& body : MoverBody(m)) {
        const Rect b = body.Inflated(0.25);
        for (size_t k = at; k < piece.points.size() && piece.points[k].s <= s0 + 1.0 + std::abs(speed); k += 5) {
          const PathPoint& q = piece.points[k];
          if (Overlap(model.CarRect(Pose{q.x, q.y, q.yaw}, 0.1), b)) return Why("in front", m), true;
        }
      }
      const Rect zone = m.Zone(0.4);
      if (Overlap(carNow, zone)) {
        dash = true;  // on the beat: get across
        continue;
      }
      const double reach = 1.5 + 0.9 * std::abs(speed) + 0.5;
      bool entering = false;
      for (size_t k = at; k < piece.points.size() && piece.points[k].s <= s0 + reach; k += 4) {
        const PathPoint& q = piece.points[k];
        if (Overlap(model.CarRect(Pose{q.x, q.y, q.yaw}, 0.1), zone)) entering = true;
      }
      if (std::getenv("AUTOPILOT_TRACE") && std::string(std::getenv("AUTOPILOT_TRACE")) == "3")
        std::fprintf(stderr, "t %.2f mover %s along %.2f dir %d still %.2f D %.1f v %.2f w %.2f entering %d\n", t, m.name.c_str(),
                     tr.along, tr.dir, tr.still, m.distance, m.speed, m.wait, entering ? 1 : 0);
      if (!entering) continue;
      dash = true;
      // When the car would be at each point of the beat, driving on from now: a band between
      // brisk and slow acceleration, with a second to spare.
      const double vmax = piece.dir < 0 ? kReverse : std::max(kDash, opt.style.cruise);
      auto arrive = [&](double d, double acc) {
        const double v0 = std::min(std::abs(speed), vmax);
        const double dAcc = (vmax * vmax - v0 * v0) / (2 * acc);
        if (d <= dAcc) return (-v0 + std::sqrt(v0 * v0 + 2 * acc * d)) / acc;
        return (vmax - v0) / acc + (d - dAcc) / vmax;
      };
      // How long it may still stand: the rest of its wait at an end (or hidden), or, stopped
      // half-way for the car, any time.
      std::vector<double> delays = {0.0};
      const bool atEnd = tr.along < 0.05 || tr.along > m.distance - 0.05;
      if (tr.still >= 0.05) {
        if (tr.along < 0 || atEnd) delays = {std::max(0.0, m.wait - tr.still)};
        else delays = {0.0, 1.5, 3.0};
      }
      // Only the first stretch on the beat counts, and only its first 12 m: farther out the
      // timing is too loose to hold for, and the car checks again at the next beat.
      bool seen = false;
      for (size_t k = at; k < piece.points.size() && piece.points[k].s <= s0 + 12; k += 10) {
        const PathPoint& q = piece.points[k];
        const Rect car = model.CarRect(Pose{q.x, q.y, q.yaw}, 0.1);
        if (!Overlap(car, zone)) {
          if (seen) break;
          continue;
        }
        seen = true;
        const double d = q.s - s0;
        const double t0 = std::max(0.0, arrive(d, 1.6) - 0.15), t1 = arrive(d, 1.35) + 0.3;
        for (double delay : delays)
          for (double tau = t0; tau <= t1; tau += 0.2) {
            const double a = Predict(m, tr, cart, tau, delay);
            if (a >= 0 && Overlap(car, m.Cover(a, a, 0.12))) {
              if (std::getenv("AUTOPILOT_TRACE") && std::string(std::getenv("AUTOPILOT_TRACE")) == "5")
                std::fprintf(stderr, "t %.2f %s now %.2f dir %d still %.2f: at d %.2f tau %.2f (band %.2f..%.2f) delay %.2f it is at %.2f\n",
                             t, m.name.c_str(), tr.along, tr.dir, tr.still, d, tau, t0, t1, delay, a);
              return Why("timing", m), true;
            }
          }
      }
    }
    return false;
  }

  enum class Outcome { kDone, kReplan, kFailed };

  // Follows one plan; the mission may be done on the way (a crossing) or at its end.
  Outcome Follow(const Plan& plan, const Mission& mission, std::string& why) {
    const bool bay = mission.kind == Mission::kBay;
    for (size_t pi = 0; pi < plan.pieces.size(); ++pi) {
      const Piece& piece = plan.pieces[pi];
      const bool last = pi + 1 == plan.pieces.size();
      const int lever = piece.dir > 0 ? kLeverForward : kLeverReverse;
      // Change direction only at a standstill.
      while (ctl.lever() != lever) {
        if (Over(why)) return Outcome::kFailed;
        if (std::abs(Speed()) < kStopped) {
          ctl.Lever(lever);
          if (pi > 0) ++res.directionChanges;
        } else {
          ctl.Pedal(kPedalBrake);
        }
        Step();
      }
      const std::vector<double> profile = hurry ? SpeedProfile(piece, turningRadius, limits, GapOf()) : std::vector<double>{};
      size_t at = 0;
      double stuckFor = 0, waitingFor = 0, ignoreMovers = 0;
      for (;;) {
        if (!MissionOpen(mission)) return Outcome::kDone;
        if (Over(why)) return Outcome::kFailed;
        const Pose p = model.CarPose();
        const double v = Speed();
        // Nearest point, searched forward from the last one.
        double best = 1e18;
        size_t bestK = at;
        for (size_t k = at; k < piece.points.size() && k < at + 120; ++k) {
          const double d = std::hypot(piece.points[k].x - p.x, piece.points[k].y - p.y);
          if (d < best) best = d, bestK = k;
        }
        at = bestK;
        if (best > 1.0) return why = "off the path", Outcome::kReplan;
        const PathPoint& end = piece.points.back();
        // Progress past the end along the end's heading counts as arrived. A stretch that loops
        // round may start beyond its end's line: in a hurry (on the quickest paths, which often
        // loop) only the last metre and a half counts. The stages' table was made without it.
        const double past = ((p.x - end.x) * std::cos(end.yaw) + (p.y - end.y) * std::sin(end.yaw)) * piece.dir;
        const double remaining = std::max(0.0, piece.Length() - piece.points[at].s);
        if (remaining < 0.03 || (past > -0.03 && (!hurry || remaining < 1.5))) break;

        // Steering: the path's own curvature, corrected for the car's offset and heading error
        // (stable forward and backward: the heading term changes sign with the direction).
        // In a hurry the car looks farther ahead: it turns in late and runs wide out of an arc otherwise.
        const double look = hurry ? std::clamp(std::abs(v) * kHurryLook, 2.0, 30.0) : std::clamp(std::abs(v) * 6, 2.0, 12.0);
        const size_t ahead = std::min(piece.points.size() - 1, at + static_cast<size_t>(look));
        const PathPoint& ref = piece.points[at];
        double kappaRef = 0;
        if (ahead > at) {
          const PathPoint& q = piece.points[ahead];
          kappaRef = WrapAngle(q.yaw - ref.yaw) / std::max(1e-6, q.s - ref.s) * piece.dir;
        }
        const P2 pathLeft{-std::sin(ref.yaw), std::cos(ref.yaw)};
        const double eLat = Dot(P2{p.x - ref.x, p.y - ref.y}, pathLeft);
        const double eHead = WrapAngle(p.yaw - ref.yaw);
        // The car turns wider than its geometry: in a hurry the arc's own steering is scaled up by
        // that much, so the car does not need an offset to hold it.
        const double feedForward = hurry ? kUndersteer : 1.0;
        const double kappa = feedForward * kappaRef - piece.dir * 2.2 * eHead - 1.3 * eLat;
        lastTrack = {eLat, eHead * 180 / M_PI, remaining, static_cast<double>(piece.dir), static_cast<double>(pi)};
        if (std::getenv("AUTOPILOT_TRACE") && std::string(std::getenv("AUTOPILOT_TRACE")) == "6" && static_cast<int>(t * 60) % 10 == 0)
          std::fprintf(stderr, "t %.2f piece %zu dir %d v %.2f off %.2f head %.1f rem %.2f kref %.3f gap %.2f\n", t, pi, piece.dir, v, eLat,
                       eHead * 180 / M_PI, remaining, kappaRef, clear->Gap(p));
        const double steer = std::atan(model.car.wheelBase * kappa) * 180 / M_PI;
        ctl.Wheel(std::clamp(steer / model.car.maxSteerDeg, -1.0, 1.0) * game::HandleButton::kMaxAngle);

        // Speed: the style's cruise, slowing toward the end of the stretch; in a hurry, the
        // stretch's own profile (the challenge has no movers to dash past).
        double vt = std::min(dash ? std::max(kDash, opt.style.cruise) : opt.style.cruise, 0.35 + 0.9 * std::sqrt(remaining));
        if (piece.dir < 0) vt = std::min(vt, kReverse);  // backing up: the car follows worse
        if (hurry) vt = profile[at];
        if (last && bay) vt = std::min(vt, 0.3 + (hurry ? 0.8 : 0.5) * std::sqrt(remaining));
        bool stationary = true;
        bool hold = ignoreMovers <= 0 && MoverAhead(piece, at, v, stationary);
        if (hold) {
          waitingFor += kFrame;
          res.waited += kFrame;
          // A patrol car that stops for us waits as long as we do: after a while, go first.
          if (waitingFor > 2 && stationary) ignoreMovers = 4, waitingFor = 0, hold = false;
        } else {
          waitingFor = 0;
          ignoreMovers = std::max(0.0, ignoreMovers - kFrame);
        }
        if (std::getenv("AUTOPILOT_TRACE") && std::string(std::getenv("AUTOPILOT_TRACE")) == "2" &&
            static_cast<int>(t * 60) % 15 == 0 && !model.movers.empty())
          std::fprintf(stderr, "t %.2f piece %zu/%zu dir %d pose %.2f %.2f v %.2f hold %d onbeat %d along %.2f rem %.2f\n", t, pi,
                       plan.pieces.size(), piece.dir, p.x, p.y, v, hold ? 1 : 0,
                       Overlap(model.CarRect(p, 0.15), model.movers[0].Zone(0.4)) ? 1 : 0, model.movers[0].Along(), remaining);
        const double sp = std::abs(v);
        if (hold) ctl.Pedal(kPedalBrake);
        else if (v * piece.dir < -0.1) ctl.Pedal(kPedalBrake);  // rolling the wrong way
        else if (sp < vt - 0.12) ctl.Pedal(kPedalAccel);
        else if (sp > vt + 0.35) ctl.Pedal(kPedalBrake);
        else ctl.Pedal(kPedalNone);

        if (!hold && sp < kStopped) stuckFor += kFrame;
        else stuckFor = 0;
        if (stuckFor > 3) return why = "stuck", Outcome::kReplan;
        if (hold && SettleStoppedCarts()) return why = "a cart stopped in the way", Outcome::kReplan;
        Step();
      }
      // At the end of a stretch: stop before the next one, and before parking.
      if (!last || bay) {
        while (std::abs(Speed()) > kStopped) {
          if (Over(why)) return Outcome::kFailed;
          ctl.Pedal(kPedalBrake);
          Step();
        }
      }
    }
    if (!bay) return MissionOpen(mission) ? (why = "missed the crossing", Outcome::kReplan) : Outcome::kDone;
    ctl.Pedal(kPedalNone);
    ctl.Lever(kLeverPark);
    for (int i = 0; i < 20 && MissionOpen(mission); ++i) Step();
    if (!MissionOpen(mission)) return Outcome::kDone;
    why = "not inside the bay";
    return Outcome::kReplan;
  }

  bool DriveMission(const Mission& mission, std::string& why) {
    bool tight = false;
    for (int attempt = 0; attempt < 6; ++attempt) {
      if (!MissionOpen(mission)) return true;
      const Plan plan = PlanTo(GoalsFor(mission, model.car), tight);
      if (!plan.ok) {
        why = plan.why;
        // A moving obstacle or a bump may have pushed the car: wait a moment and try again.
        if (attempt < 2) {
          ctl.Pedal(kPedalBrake);
          for (int i = 0; i < 60; ++i) Step();
          tight = true;
          continue;
        }
        return false;
      }
      res.pathLength += plan.length;
      const Outcome o = Follow(plan, mission, why);
      if (o == Outcome::kDone) return true;
      if (o == Outcome::kFailed) return false;
      if (std::getenv("AUTOPILOT_TRACE")) {
        const Pose p = model.CarPose();
        std::fprintf(stderr, "%s t %.2f plans again (%s) at %.2f %.2f %.1f deg: the plan was %.1f m in %zu pieces\n",
                     mission.name.c_str(), t, why.c_str(), p.x, p.y, p.yaw * 180 / M_PI, plan.length, plan.pieces.size());
      }
      ++res.replans;
      tight = true;
    }
    return false;
  }

  // A won multi match has the play's own track of this drive in View()->_myRecord; the ghost
  // recorder writes it when asked to.
  void Finish(bool won, const std::string& why) {
    if (!opt.screenshotPrefix.empty()) {
      // The result's stars and reward road animate in first, on real time.
      engine::Engine::RunFrames(kResultSettleFrames);
      Controls::Run("screenshot " + opt.screenshotPrefix + "_end.png");
      engine::Engine::Frame();
    }
    res.time = t;
    res.crashes = Crashes();
    res.clearance = minGap > 1e8 ? 0 : minGap;
    res.solved = won && res.crashes == 0;
    if (!won) res.reason = why.empty() ? "not won" : why;
    else if (res.crashes > 0) res.reason = "crash";
    if (map.gameMode == GM_MULTI && !opt.ghostDir.empty() && View()) {
      std::string whyNot;
      if (!RecordGhostTrack(*View(), map, opt.style, opt.ghostDir, whyNot))
        res.solved = false, res.reason = "no ghost track (" + whyNot + ")" + (why.empty() ? "" : ": " + why);
      else if (!res.solved)
        res.reason += "; ghost track recorded without a finish";
    }
  }

  MapResult Run() {
    std::string why;
    if (!Build(why)) {
      res.reason = why;
      return res;
    }
    res.missions = static_cast<int>(model.missions.size());
    if (map.gameMode == GM_CHALLENGE) {
      // One bay of the lot, driven from the start; the others stay open.
      if (opt.challengeBay < 0)
        for (const Mission& m : model.missions) res.bays.push_back(m.name);
      if (opt.challengeBay < 0 || opt.challengeBay >= res.missions) {
        res.reason = "no such bay";
        return res;
      }
      const Mission m = model.missions[static_cast<size_t>(opt.challengeBay)];
      res.map = map.label + "/" + std::to_string(opt.seed) + "/" + m.name;
      res.missions = 1;
      const bool ok = DriveMission(m, why);
      res.missionsDone = ok ? 1 : 0;
      Finish(ok && ctl.lever() == kLeverPark, why);
      return res;
    }
    const std::vector<Mission> missions = model.missions;
    for (const Mission& m : missions) {
      // Only the first open mission is shown (and active) at a time.
      if (!DriveMission(m, why)) break;
      ++res.missionsDone;
      if (res.missionsDone < res.missions) ctl.Lever(kLeverForward);
    }
    // The play settles its end on its own next refresh.
    for (int i = 0; i < 120 && res.missionsDone == res.missions && !PlayWon(View()); ++i) Step();
    Finish(PlayWon(View()), why);
    return res;
  }
};

}  // namespace

MapResult DriveMap(const MapId& map, const RunOptions& options) {
  Runner r(map, options);
  MapResult res = r.Run();
  engine::Time::timeScale = 1;
  return res;
}

}  // namespace autopilot
