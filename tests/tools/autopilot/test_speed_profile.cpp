// The hurried driver's speeds along a stretch: arcs and the stretch's end braked for in time,
// slower backing up and close to something, and the drive-time estimate the planner ranks by.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/autopilot/SpeedProfile.h"

using autopilot::DriveTime;
using autopilot::GapAt;
using autopilot::Piece;
using autopilot::Plan;
using autopilot::Pose;
using autopilot::SpeedLimits;
using autopilot::SpeedProfile;

namespace {

constexpr double kRadius = 4.8;
constexpr double kStep = 0.04;

// Straight, then a left arc of `arc` metres on the turning circle, then straight again.
Piece Stretch(int dir, double before, double arc, double after) {
  Piece p;
  p.dir = dir;
  double x = 0, y = 0, yaw = 0, s = 0;
  p.points.push_back({x, y, yaw, s});
  auto go = [&](double length, double turn) {
    for (int k = 0, n = static_cast<int>(std::round(length / kStep)); k < n; ++k) {
      x += dir * kStep * std::cos(yaw);
      y += dir * kStep * std::sin(yaw);
      yaw += turn * kStep;
      s += kStep;
      p.points.push_back({x, y, yaw, s});
    }
  };
  go(before, 0);
  go(arc, 1 / kRadius);
  go(after, 0);
  return p;
}

size_t IndexAt(double s) { return static_cast<size_t>(std::round(s / kStep)); }

TEST(SpeedProfileTest, BrakesInTimeForTheArcAndTheEnd) {
  const SpeedLimits lim;
  const Piece p = Stretch(1, 30, 6, 30);
  const std::vector<double> v = SpeedProfile(p, kRadius, lim);
  ASSERT_EQ(v.size(), p.points.size());
  // No step asks for more braking than counted on.
  for (size_t k = 0; k + 1 < v.size(); ++k) {
    const double ds = p.points[k + 1].s - p.points[k].s;
    EXPECT_LE(v[k] * v[k], v[k + 1] * v[k + 1] + 2 * lim.brake * ds + 1e-9) << "at " << p.points[k].s << " m";
  }
  EXPECT_DOUBLE_EQ(v.back(), lim.end);
  EXPECT_DOUBLE_EQ(v[IndexAt(12)], lim.straight);  // the long straight before the arc
  EXPECT_LE(v[IndexAt(30)], lim.arc + 1e-9);       // the arc's start
  EXPECT_LE(v[IndexAt(33)], lim.arc + 1e-9);       // its middle
  EXPECT_LE(v[IndexAt(36.5)], lim.arc + 1e-9);     // just out of it: the car settles first
  EXPECT_DOUBLE_EQ(v[IndexAt(48)], lim.straight);  // then flat out again
}

TEST(SpeedProfileTest, BackingUpIsSlowerAndSlowestOnArcs) {
  const SpeedLimits lim;
  const Piece p = Stretch(-1, 20, 6, 20);
  const std::vector<double> v = SpeedProfile(p, kRadius, lim);
  for (double x : v) EXPECT_LE(x, lim.reverse + 1e-9);
  EXPECT_DOUBLE_EQ(v[IndexAt(10)], lim.reverse);
  EXPECT_LE(v[IndexAt(23)], lim.reverseArc + 1e-9);
}

TEST(SpeedProfileTest, SlowsWhereThePathRunsCloseToSomething) {
  const SpeedLimits lim;
  // Something 0.1 m off the body for x in 8..12, open ground elsewhere.
  const GapAt gap = [](const Pose& q) { return std::abs(q.x) > 8 && std::abs(q.x) < 12 ? 0.1 : 3.0; };
  for (int dir : {1, -1}) {
    const Piece p = Stretch(dir, 40, 0, 0);
    const std::vector<double> v = SpeedProfile(p, kRadius, lim, gap);
    const double near = (dir > 0 ? lim.nearBase : lim.reverseNearBase) + lim.nearGain * 0.1;
    EXPECT_LE(v[IndexAt(10)], near + 1e-9) << "dir " << dir;
    EXPECT_DOUBLE_EQ(v[IndexAt(25)], dir > 0 ? lim.straight : lim.reverse) << "dir " << dir;  // open ground
  }
}

TEST(SpeedProfileTest, DriveTimeRanksPlansAsTheyDrive) {
  const SpeedLimits lim;
  auto plan = [](std::vector<Piece> pieces) {
    Plan p;
    p.ok = true;
    p.directionChanges = static_cast<int>(pieces.size()) - 1;
    p.pieces = std::move(pieces);
    return p;
  };
  const Plan straight = plan({Stretch(1, 40, 0, 0)});
  // From a standstill to top speed and back down: no faster than the straight's top speed allows,
  // no slower than the same at arc speed.
  const double t = DriveTime(straight, kRadius, lim, 2.0);
  EXPECT_GT(t, 40 / lim.straight);
  EXPECT_LT(t, 40 / lim.arc);
  // Same length, with an arc, a change of direction or something close by: each costs time.
  EXPECT_GT(DriveTime(plan({Stretch(1, 17, 6, 17)}), kRadius, lim, 2.0), t);
  EXPECT_NEAR(DriveTime(plan({Stretch(1, 20, 0, 0), Stretch(1, 20, 0, 0)}), kRadius, lim, 2.0) -
                  2 * DriveTime(plan({Stretch(1, 20, 0, 0)}), kRadius, lim, 2.0),
              2.0, 1e-9);
  const GapAt tight = [](const Pose&) { return 0.1; };
  EXPECT_GT(DriveTime(straight, kRadius, lim, 2.0, tight), t + 5);
}

TEST(SpeedProfileTest, EmptyOrSinglePointPiece) {
  const SpeedLimits lim;
  EXPECT_TRUE(SpeedProfile(Piece{}, kRadius, lim).empty());
  Piece one;
  one.points.push_back({});
  const std::vector<double> v = SpeedProfile(one, kRadius, lim);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_DOUBLE_EQ(v[0], lim.end);
}

}  // namespace
