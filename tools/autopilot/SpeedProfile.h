#pragma once
// How fast to drive each point of a stretch, as a player in a hurry does: flat out on the long
// straights, slower on the full-lock arcs, braking in time for each arc and for the stretch's
// end, where the lever changes or the car parks.
#include <functional>
#include <vector>

#include "tools/autopilot/Planner.h"

namespace autopilot {

struct SpeedLimits {
  double straight = 5.0;    // m/s where the path runs straight
  double arc = 1.8;         // m/s on an arc of the planner's turning circle (faster, it drifts wide)
  double reverse = 1.6;     // m/s at most backing up
  double reverseArc = 1.4;  // m/s backing up on an arc: the car drifts off it there
  double end = 0.35;        // m/s left at the stretch's end
  double brake = 1.2;       // m/s^2 counted on when slowing down (less than the car can)
  double accel = 1.0;       // m/s^2 counted on when speeding up (for the estimate only)
  // Close to something the car slows: it follows the path less well the faster it goes.
  double nearBase = 1.2;         // m/s with the body touching
  double reverseNearBase = 0.7;  // the same backing up
  double nearGain = 2.0;         // m/s more per metre of gap
};

// The gap from the car's body at a pose to the nearest solid footprint (capped), or none.
using GapAt = std::function<double(const Pose&)>;

// Top speed at each of the piece's points (one value per point). The straight's speed starts
// only a metre and a half out of an arc, once the car has settled on the straight.
std::vector<double> SpeedProfile(const Piece& piece, double turningRadius, const SpeedLimits& lim, const GapAt& gap = {});

// Seconds to drive the plan at those speeds from a standstill, with `perChange` seconds for each
// stop to move the lever.
double DriveTime(const Plan& plan, double turningRadius, const SpeedLimits& lim, double perChange, const GapAt& gap = {});

}  // namespace autopilot
