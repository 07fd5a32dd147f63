#pragma once
// Drivable paths for the player's car: forward and reverse manoeuvres on the car's own turning
// circle (OMPL's Reeds-Shepp space and a sampling planner), checked against the stage's solid
// footprints and its ground, then cut into pieces of one direction each for the follower.
#include <functional>
#include <string>
#include <vector>

#include "tools/autopilot/StageModel.h"

namespace autopilot {

struct PathPoint {
  double x = 0, y = 0, yaw = 0;
  double s = 0;  // distance from the start of its piece
};

// One stretch driven without changing the lever: forward (+1) or reverse (-1).
struct Piece {
  int dir = 1;
  std::vector<PathPoint> points;
  double Length() const { return points.empty() ? 0 : points.back().s; }
};

struct Plan {
  bool ok = false;
  std::string why;
  std::vector<Piece> pieces;
  double length = 0;
  int directionChanges = 0;
  double clearance = 0;  // narrowest gap between the car and a solid footprint along the path
};

struct PlanRequest {
  Pose from;
  std::vector<Pose> goals;  // any one will do
  double margin = 0.25;     // kept clear around the car body
  double turningRadius = 5;
  double timeLimit = 1.0;   // seconds of planning per attempt
  unsigned seed = 1;
  // Beats of moving obstacles the car may cross but not drive along (it could never get out of
  // the mover's way there).
  std::vector<std::pair<Rect, P2>> lanes;
  // Paths planned afresh, the one with the least `cost` kept (the first one found when 1).
  int attempts = 1;
  std::function<double(const Plan&)> cost;
};

// Collision test of the car against the static stage, shared by the planner and the follower.
class Clearance {
 public:
  explicit Clearance(const StageModel& model);
  bool Free(const Pose& p, double margin) const;
  // Gap from the car's body to the nearest solid footprint, up to `cap`.
  double Gap(const Pose& p, double cap = 3.0) const;

 private:
  // The grid cells a rectangle's bounding circle covers, clamped to the grid.
  struct CellSpan {
    int ax, bx, ay, by;
  };
  CellSpan Span(const Rect& r) const;
  template <class Fn>
  void Near(const Rect& r, Fn&& fn) const;
  const StageModel& model_;
  double x0_ = 0, y0_ = 0;
  int nx_ = 1, ny_ = 1;
  std::vector<std::vector<int>> cells_;
};

Plan PlanPath(const StageModel& model, const Clearance& clear, const PlanRequest& req);

}  // namespace autopilot
