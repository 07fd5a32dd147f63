/*
 * Finds a drivable path from one pose to one of several goal poses and returns it as sampled
 * pieces of one direction each. PlanPath gives OMPL a validity test built on Clearance, which
 * looks up nearby obstacles in a coarse grid instead of testing the whole stage. Finished shortens
 * an exact solution, samples it at closely spaced points and measures its length and narrowest
 * gap. When a cost function is given, the attempts compete and the cheapest plan is kept.
 */
#include "tools/autopilot/Planner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include <ompl/base/goals/GoalStates.h>
#include <ompl/base/spaces/ReedsSheppStateSpace.h>
#include <ompl/geometric/PathSimplifier.h>
#include <ompl/geometric/SimpleSetup.h>
#include <ompl/geometric/planners/rrt/RRTConnect.h>
#include <ompl/util/Console.h>

namespace autopilot {

namespace ob = ompl::base;
namespace og = ompl::geometric;

namespace {
// Edge of a grid cell in metres. It affects only how many obstacles a query meets, not the outcome
// of a test.
constexpr double kCell = 4.0;
// Near its start and its goal a manoeuvre may pass closer: that is where the car stands between
// parked cars by design.
constexpr double kTightMargin = 0.12;
// Metres around the start; around a goal the zone reaches 2 m further, to 5.5 m.
constexpr double kTightZone = 3.5;
constexpr double kStep = 0.04;  // sampling of the finished path, metres
}  // namespace

// Files each obstacle's index in the cells its bounding circle covers. The model is kept by
// reference, so it must outlive this object and its obstacles must not change afterwards. The grid
// begins one cell below the minimum: from 0 to 20 m it starts at -4 and gets 24 / 4 + 2 = 8 cells.
Clearance::Clearance(const StageModel& model) : model_(model) {
  x0_ = model.minX - kCell;
  y0_ = model.minY - kCell;
  nx_ = std::max(1, static_cast<int>((model.maxX - x0_) / kCell) + 2);
  ny_ = std::max(1, static_cast<int>((model.maxY - y0_) / kCell) + 2);
  cells_.assign(static_cast<size_t>(nx_ * ny_), {});
  for (size_t i = 0; i < model.obstacles.size(); ++i) {
    const CellSpan c = Span(model.obstacles[i].rect);
    for (int x = c.ax; x <= c.bx; ++x)
      for (int y = c.ay; y <= c.by; ++y) cells_[static_cast<size_t>(y * nx_ + x)].push_back(static_cast<int>(i));
  }
}

// The bounding circle ignores rotation, so the span may be too large but not too small. Clamping
// sends anything outside the grid to its border cells, for obstacles and queries alike, so the two
// still meet there.
Clearance::CellSpan Clearance::Span(const Rect& r) const {
  const double e = r.Radius();
  return {std::clamp(static_cast<int>((r.c.x - e - x0_) / kCell), 0, nx_ - 1),
          std::clamp(static_cast<int>((r.c.x + e - x0_) / kCell), 0, nx_ - 1),
          std::clamp(static_cast<int>((r.c.y - e - y0_) / kCell), 0, ny_ - 1),
          std::clamp(static_cast<int>((r.c.y + e - y0_) / kCell), 0, ny_ - 1)};
}

// Offers candidates only: fn must do the exact test itself, and returns false to end the search
// early.
template <class Fn>
void Clearance::Near(const Rect& r, Fn&& fn) const {
  const CellSpan c = Span(r);
  // An obstacle spanning several cells is met more than once; that only costs a repeat test.
  for (int x = c.ax; x <= c.bx; ++x)
    for (int y = c.ay; y <= c.by; ++y)
      for (int i : cells_[static_cast<size_t>(y * nx_ + x)])
        if (!fn(model_.obstacles[static_cast<size_t>(i)].rect)) return;
}

bool Clearance::Free(const Pose& p, double margin) const {
  const Rect car = model_.CarRect(p, margin);
  // The ground is tested with a fixed 2 cm, not with the margin, so a wide margin keeps the car
  // off obstacles but not away from the ground's edge.
  if (!model_.OnGround(model_.CarRect(p, 0.02))) return false;
  bool free = true;
  Near(car, [&](const Rect& o) { return free = !Overlap(car, o); });
  return free;
}

// Only obstacles touching the body grown by cap are measured, so the result is cap itself when
// nothing is that near.
double Clearance::Gap(const Pose& p, double cap) const {
  const Rect probe = model_.CarRect(p, cap);
  const Rect car = model_.CarRect(p, 0);
  double best = cap;
  Near(probe, [&](const Rect& o) {
    if (Overlap(probe, o)) best = std::min(best, Distance(car, o));
    return true;
  });
  return best;
}

namespace {

Pose PoseOfState(const ob::State* s) {
  const auto* se = s->as<ob::SE2StateSpace::StateType>();
  return Pose{se->getX(), se->getY(), se->getYaw()};
}

// Samples one Reeds-Shepp connection into `pieces`, starting a new piece at each change of
// direction.
void Sample(const ob::ReedsSheppStateSpace& space, double rho, const ob::State* a, const ob::State* b,
            std::vector<Piece>& pieces) {
  // Reeds-Shepp lengths are in units of the turning radius, hence the factor rho below; a negative
  // length is driven in reverse.
  const auto path = space.reedsShepp(a, b);
  Pose p = PoseOfState(a);
  for (int i = 0; i < 5; ++i) {
    const double len = path.length_[i] * rho;
    if (std::abs(len) < 1e-9 || path.type_[i] == ob::ReedsSheppStateSpace::RS_NOP) continue;
    const int dir = len > 0 ? 1 : -1;
    if (pieces.empty() || pieces.back().dir != dir) {
      Piece pc;
      pc.dir = dir;
      // The new piece repeats the pose where the last one ended, so both hold the switching point,
      // and s restarts at 0.
      pc.points.push_back(PathPoint{p.x, p.y, p.yaw, 0});
      pieces.push_back(pc);
    }
    Piece& pc = pieces.back();
    const double total = std::abs(len);
    // Rounding up keeps steps at or below kStep and lands on the segment's end: 0.10 m gives 3
    // steps of 0.033 m.
    const int n = std::max(1, static_cast<int>(std::ceil(total / kStep)));
    const double ds = total / n;
    const double turn = path.type_[i] == ob::ReedsSheppStateSpace::RS_LEFT    ? 1.0
                        : path.type_[i] == ob::ReedsSheppStateSpace::RS_RIGHT ? -1.0
                                                                              : 0.0;
    for (int k = 0; k < n; ++k) {
      const double step = dir * ds;
      if (turn == 0) {
        p.x += step * std::cos(p.yaw);
        p.y += step * std::sin(p.yaw);
      } else {
        // Exact arc of radius rho.
        const double phi = turn * step / rho;
        // With rho 5, a forward left quarter turn from yaw 0 adds 5 to x and 5 to y. In reverse
        // phi changes sign, and the same formula holds.
        p.x += turn * rho * (std::sin(p.yaw + phi) - std::sin(p.yaw));
        p.y += turn * rho * (-std::cos(p.yaw + phi) + std::cos(p.yaw));
        p.yaw += phi;
      }
      // s grows in reverse too, since ds is unsigned.
      pc.points.push_back(PathPoint{p.x, p.y, WrapAngle(p.yaw), pc.points.back().s + ds});
    }
  }
}

// The planner's solution shortcut, sampled into pieces of one direction each, with its length
// and its narrowest gap.
Plan Finished(og::SimpleSetup& ss, const ob::ReedsSheppStateSpace& space, double turningRadius, const Clearance& clear) {
  Plan plan;
  og::PathGeometric& path = ss.getSolutionPath();
  // Shortcutting by a fixed number of steps, not by the clock: the same seed gives the same path
  // however busy the machine is.
  og::PathSimplifier simplifier(ss.getSpaceInformation());
  simplifier.reduceVertices(path);
  simplifier.shortcutPath(path);
  simplifier.reduceVertices(path);
  for (size_t i = 0; i + 1 < path.getStateCount(); ++i)
    Sample(space, turningRadius, path.getState(i), path.getState(i + 1), plan.pieces);
  // Drop pieces too short to drive (a hair of reverse between two forward stretches).
  std::vector<Piece> kept;
  for (Piece& p : plan.pieces) {
    if (p.Length() < 0.02) continue;
    // Dropping a short piece can leave two neighbours with the same direction. They are joined so
    // the car doesn't stop between them: 3 m forward, 1 cm back and 2 m forward become one piece
    // of 5 m, with s running on.
    if (!kept.empty() && kept.back().dir == p.dir) {
      const double base = kept.back().Length();
      for (size_t k = 1; k < p.points.size(); ++k) {
        PathPoint q = p.points[k];
        q.s += base;
        kept.back().points.push_back(q);
      }
      continue;
    }
    kept.push_back(std::move(p));
  }
  plan.pieces = std::move(kept);
  plan.clearance = 1e9;
  for (const Piece& p : plan.pieces) {
    plan.length += p.Length();
    // Every third point, about 12 cm apart, is enough here. Gap's default cap limits the reported
    // clearance to 3 m.
    for (size_t k = 0; k < p.points.size(); k += 3)
      plan.clearance = std::min(plan.clearance, clear.Gap(Pose{p.points[k].x, p.points[k].y, p.points[k].yaw}));
  }
  plan.directionChanges = std::max(0, static_cast<int>(plan.pieces.size()) - 1);
  plan.ok = !plan.pieces.empty();
  return plan;
}

}  // namespace

Plan PlanPath(const StageModel& model, const Clearance& clear, const PlanRequest& req) {
  Plan plan;
  static bool quiet = [] {
    ompl::msg::setLogLevel(ompl::msg::LOG_NONE);
    return true;
  }();
  (void)quiet;
  if (req.goals.empty()) {
    plan.why = "no goal";
    return plan;
  }
  auto space = std::make_shared<ob::ReedsSheppStateSpace>(req.turningRadius);
  ob::RealVectorBounds bounds(2);
  bounds.setLow(0, model.minX);
  bounds.setHigh(0, model.maxX);
  bounds.setLow(1, model.minY);
  bounds.setHigh(1, model.maxY);
  space->setBounds(bounds);

  og::SimpleSetup ss(space);
  const Pose from = req.from;
  const std::vector<Pose> goals = req.goals;
  const double margin = req.margin;
  // A car pushed against something (a crash) may back out of it: near its start it is let be.
  const bool blockedStart = !clear.Free(from, 0);
  // Holds copies of the start and goals, as the validity test calls it throughout the search.
  auto tightHere = [from, goals](const Pose& p) {
    if (std::hypot(p.x - from.x, p.y - from.y) < kTightZone) return true;
    for (const Pose& g : goals)
      if (std::hypot(p.x - g.x, p.y - g.y) < kTightZone + 2) return true;
    return false;
  };
  const auto lanes = req.lanes;
  ss.setStateValidityChecker([&clear, &model, margin, tightHere, blockedStart, from, lanes](const ob::State* s) {
    const Pose p = PoseOfState(s);
    if (!lanes.empty()) {
      const Rect car = model.CarRect(p, 0);
      // With a unit dir, 0.75 means within about 41 degrees of the lane, either way along it.
      // Crossing at a right angle gives 0 and is allowed. The first metre is exempt, so a car
      // already standing in a lane can leave it.
      for (const auto& [zone, dir] : lanes)
        if (std::abs(std::cos(p.yaw) * dir.x + std::sin(p.yaw) * dir.y) > 0.75 && Overlap(car, zone) &&
            std::hypot(p.x - from.x, p.y - from.y) > 1.0)
          return false;
    }
    if (blockedStart && std::hypot(p.x - from.x, p.y - from.y) < 0.5 && std::abs(WrapAngle(p.yaw - from.yaw)) < 0.3)
      return true;
    // A requested margin below the tight one stays as it is; the zone only ever loosens the test.
    return clear.Free(p, tightHere(p) ? std::min(margin, kTightMargin) : margin);
  });
  const double extent = std::max(model.maxX - model.minX, model.maxY - model.minY);
  // OMPL takes this as a fraction of the space's extent, so dividing by the longer side keeps
  // checks roughly 5 cm apart: 0.001 for a 50 m stage.
  ss.getSpaceInformation()->setStateValidityCheckingResolution(0.05 / std::max(1.0, extent));

  ob::ScopedState<ob::SE2StateSpace> start(space);
  start->setXY(from.x, from.y);
  start->setYaw(from.yaw);
  ss.setStartState(start);
  auto goal = std::make_shared<ob::GoalStates>(ss.getSpaceInformation());
  int valid = 0;
  for (const Pose& g : req.goals) {
    ob::ScopedState<ob::SE2StateSpace> gs(space);
    gs->setXY(g.x, g.y);
    gs->setYaw(g.yaw);
    // Blocked goals are skipped, and planning fails here only if none is left. This needs the
    // validity checker set above.
    if (!ss.getSpaceInformation()->isValid(gs.get())) continue;
    goal->addState(gs);
    ++valid;
  }
  if (!valid) {
    plan.why = "no path: the goal pose is blocked";
    return plan;
  }
  ss.setGoal(goal);
  ss.setPlanner(std::make_shared<og::RRTConnect>(ss.getSpaceInformation()));
  double bestCost = 1e18;
  for (int attempt = 0; attempt < std::max(1, req.attempts); ++attempt) {
    // Drops the previous tree and solution, so that each attempt searches afresh.
    if (attempt > 0) ss.clear();
    // A budget of planner iterations rather than seconds, so a busy machine plans the same paths;
    // the clock only guards against a planner that never ends.
    const long budget = static_cast<long>(req.timeLimit * 10000);
    // Counts how often the planner polls the condition. A timeLimit of 1 allows 10000 polls, with
    // the clock stepping in after 11 seconds.
    long iterations = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(10 * req.timeLimit + 1);
    const ob::PlannerTerminationCondition ptc([&iterations, budget, deadline] {
      return ++iterations > budget || std::chrono::steady_clock::now() > deadline;
    });
    // Approximate solutions end short of a goal, so they count as failures.
    if (ss.solve(ptc) != ob::PlannerStatus::EXACT_SOLUTION) continue;
    Plan found = Finished(ss, *space, req.turningRadius, clear);
    if (!found.ok) continue;
    const double cost = req.cost ? req.cost(found) : 0.0;
    // A failed or dearer attempt leaves the best plan so far untouched: costs of 14, 11 and 12
    // keep the second.
    if (!plan.ok || cost < bestCost) {
      bestCost = cost;
      plan = std::move(found);
    }
    // Without a cost there is nothing to compare, so the first plan found ends the loop and
    // further attempts serve only as retries.
    if (!req.cost) break;
  }
  if (!plan.ok) plan.why = "no path";
  return plan;
}

}  // namespace autopilot
