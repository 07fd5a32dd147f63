#pragma once
// What the autopilot knows of a built stage, read from the scene itself: the solid footprints
// the car must keep clear of, the ground it may drive on, the moving obstacles, the missions in
// the order of play, and the player's car with its own geometry.
#include <string>
#include <vector>

#include "engine/Node.h"
#include "tools/autopilot/Geometry.h"

namespace autopilot {

// A car pose on the ground: the middle of the rear axle and the heading (radians, from world +x
// toward +z). The rear axle is where the car turns about, so Reeds-Shepp curves fit it.
struct Pose {
  double x = 0, y = 0, yaw = 0;
};

struct Obstacle {
  Rect rect;
  std::string name;
};

struct Mover {
  engine::NodeRef node;
  std::string name;
  double halfLength = 0, halfWidth = 0;  // body, along and across its own heading
  double speed = 0;
  double distance = 0;  // length of its beat, along its heading
  double wait = 0;      // seconds at each end (a cart: hidden before it starts over)
  P2 body0;             // middle of its body at the start of the beat
  P2 heading{1, 0};

  // Where the body is now along the beat (0 at its start), read from the scene.
  double Along() const;
  // The ground the body covers between `a` and `b` along the beat, with `margin` around it.
  Rect Cover(double a, double b, double margin) const;
  // The whole beat.
  Rect Zone(double margin) const { return Cover(0, distance, margin); }
};

struct Mission {
  enum Kind { kBay, kCrossing } kind = kBay;
  engine::NodeRef node;
  std::string name;
  Rect area;              // the trigger on the ground
  double yaw = 0;         // the bay's +z, the way a directed bay must be faced
  bool directed = false;  // a bay that only counts with the car facing its way
  bool turntable = false;
};

struct CarGeometry {
  double front = 2.2, rear = 2.2, halfWidth = 0.9;  // body extents from the rear axle, metres
  double wheelBase = 2.6;
  double maxSteerDeg = 40;
  double probeOffset = 0;  // rear axle to the middle of the corner probes, along the heading
  double probeHalfLength = 2, probeHalfWidth = 0.8;
};

// The solid boxes of a mover as they stand now; none while it is hidden.
std::vector<Rect> MoverBody(const Mover& m);

struct StageModel {
  std::vector<Obstacle> obstacles;
  std::vector<Rect> ground;  // ground plates (30 x 30)
  std::vector<Mover> movers;
  std::vector<Mission> missions;
  CarGeometry car;
  engine::NodeRef carNode;
  Pose start;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;  // bounds of the ground
  double rearAxleZ = 0;  // in the car node's frame

  // Reads the stage under "GameRoot" as built; false with `why` when it has no car or no ground.
  bool Read(std::string& why);
  // Re-reads the missions still open (children of "MissionObject", in order).
  void ReadMissions();
  Pose CarPose() const;
  Rect CarRect(const Pose& p, double margin = 0) const;
  // True when the whole rectangle stands on ground plates.
  bool OnGround(const Rect& r) const;
  // Mover footprints as they stand now.
  std::vector<Rect> MoverRects(double margin = 0) const;
};

}  // namespace autopilot
