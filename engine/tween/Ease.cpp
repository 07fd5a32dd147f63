/*
 * Maps a tween's linear progress to eased progress. EaseDouble clamps the input to 0..1 and
 * evaluates the curve in double precision, and EaseValue narrows the result to float; the three
 * bounce eases are all built from OutBounce.
 */
#include <algorithm>
#include <cmath>

#include "engine/tween/TweenCore.h"

namespace engine {
namespace tweening {
namespace {
constexpr double kPi = 3.14159265358979323846;

double OutBounce(double t) {
  // Since 2.75 squared is 7.5625, the first arc reaches exactly 1 at t = 1 / 2.75. Input 0.5 falls
  // in the second arc and gives about 0.766.
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}
}  // namespace

double EaseDouble(Ease ease, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      return t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    case Ease::InBounce:
      // Running the curve backwards and flipping it turns an ease-out into the matching ease-in.
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  return t;
}
}  // namespace tweening

float EaseValue(Ease ease, float t) { return static_cast<float>(tweening::EaseDouble(ease, t)); }

}  // namespace engine
