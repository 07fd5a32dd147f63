/*
 * Works out an enlarged canvas reference and a safe margin, then applies both to this node's
 * canvas and rectangles. The values form a chain, screen scale to scaled resolution to shift, each
 * computed on first request and kept in statics. The first instance to awake therefore settles
 * them for later ones, and a setter must run before that to have an effect on the values derived
 * from it.
 */
#include "game/ui/UISafearea.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/ui/NodePath.h"
#include "game/support/Utils.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(UISafearea);

namespace {
// Zero is a real margin (a scale of 1 gives it), so "not known yet" needs a value outside the
// valid range.
constexpr engine::Vec2 kNoShift{-1, -1};

// The larger inverse serves both axes: a scale of (0.9, 1) gives 1.111, enough for the tighter
// axis.
float ScaleOf(engine::Vec2 scale) { return std::max(1.0f / scale.x, 1.0f / scale.y); }

engine::RectTransform* RectAt(engine::Node* from, const std::string& path, const char* what) {
  // An empty path means the setting is unused and passes silently; a path that leads nowhere is
  // logged.
  if (path.empty()) return nullptr;
  engine::Node* n = engine::ResolveNodePath(from, path);
  engine::RectTransform* rt = n ? n->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt) Debug::Log("UISafearea " + from->Path() + ": no " + what + " rectangle at " + path);
  return rt;
}
}  // namespace

void UISafearea::Fields(engine::FieldIO& io) {
  io("_canvasScaler", _canvasScaler);
  io("_panel", _panel);
  io("_bg", _bg);
}

engine::Vec2 UISafearea::ParseScreenScale(const std::string& text) {
  const size_t bar = text.find('|');
  // Without a bar the whole text is the x part and y is empty, so "0.9" gives (0.9, 1).
  const std::string parts[2] = {text.substr(0, bar), bar == std::string::npos ? std::string() : text.substr(bar + 1)};
  engine::Vec2 out(1);
  for (int i = 0; i < 2; ++i) {
    const float v = Utils::GetFloat(parts[i]);
    if (v == 0) continue;  // missing or unreadable: the whole axis is safe
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!(v > 0 && v <= 1)) {
      Debug::Log("UISafearea: screen scale " + text + " is outside 0..1, using 1");
      continue;
    }
    out[i] = v;
  }
  return out;
}

engine::Vec2 UISafearea::getScreenScaleVector() { return ParseScreenScale(getScreenScale()); }

engine::Vec2 UISafearea::screenScale() {
  if (_screenScale == engine::Vec2(0)) _screenScale = getScreenScaleVector();
  if (_screenScale == engine::Vec2(0)) return engine::Vec2(1);
  return _screenScale;
}

engine::Vec2 UISafearea::scaledResolution() { return scaledResolution(nullptr); }

engine::Vec2 UISafearea::scaledResolution(engine::Canvas* scaler) {
  if (_scaledResolution != engine::Vec2(0)) return _scaledResolution;
  if (!scaler) scaler = engine::Scene::FindObjectOfType<engine::Canvas>(true);
  if (!scaler) return engine::Vec2(0);
  const engine::Vec2 scale = screenScale();
  const float s = ScaleOf(scale);
  // Captured before Awake overwrites the canvas's reference; otherwise a later calculation could
  // start from an already enlarged size. A default set beforehand wins.
  if (_defaultResolution == engine::Vec2(0)) _defaultResolution = scaler->referenceResolution;
  const float W = _defaultResolution.x, H = _defaultResolution.y;
  const float sw = static_cast<float>(engine::Screen::width()), sh = static_cast<float>(engine::Screen::height());
  // The zero returned here is not stored; Awake takes it as a sign to leave the canvas alone.
  if (!(W > 0 && H > 0 && std::isfinite(W) && std::isfinite(H) && std::isfinite(s))) {
    Debug::Log("UISafearea: unusable reference resolution, canvas left as it is");
    return engine::Vec2(0);
  }
  const float r = sh / sw, q = H / W;
  // The axis the screen has in excess grows, the other stays. For 1280 x 720 on a 2400 x 1080
  // screen, r is 0.45 and q 0.5625, so the width becomes 1.25 * 1280 = 1600. With a scale of (0.9,
  // 1) it becomes 1777.8.
  _scaledResolution = r > q ? engine::Vec2(W, s * (r / q) * H) : engine::Vec2(s * (q / r) * W, H);
  return _scaledResolution;
}

engine::Vec2 UISafearea::shiftValue() {
  if (_shiftValue == kNoShift) {
    const engine::Vec2 res = scaledResolution();
    if (res != engine::Vec2(0)) {
      const engine::Vec2 scale = screenScale();
      // Half of the unsafe part goes to each side: 0.1 * 1777.8 / 2 = 88.9, which leaves 1600
      // units between the margins.
      _shiftValue = engine::Vec2((1 - scale.x) * res.x / 2, (1 - scale.y) * res.y / 2);
    }
  }
  return _shiftValue;
}

// All four go back together, since a value left behind would still reflect the old scale or
// reference.
void UISafearea::ResetShared() {
  _defaultResolution = engine::Vec2(0);
  _scaledResolution = engine::Vec2(0);
  _shiftValue = kNoShift;
  _screenScale = engine::Vec2(0);
}

engine::Canvas* UISafearea::FindScaler() {
  if (!_canvasScaler.empty()) {
    engine::Node* n = engine::ResolveNodePath(node(), _canvasScaler);
    if (auto* c = n ? n->GetComponent<engine::Canvas>() : nullptr) return c;
    Debug::Log("UISafearea " + node()->Path() + ": no canvas at " + _canvasScaler + ", looking for one");
  }
  // A nested canvas is passed over in favour of its root; a canvas named by path is used as it is.
  if (auto* c = node()->GetComponentInParent<engine::Canvas>()) return c->rootCanvas();
  return engine::Scene::FindObjectOfType<engine::Canvas>(true);
}

void UISafearea::Awake() {
  engine::Canvas* scaler = FindScaler();
  if (!scaler) {
    Debug::Log("UISafearea " + node()->Path() + ": no canvas, nothing fitted");
    return;
  }
  _scaler = scaler;

  const engine::Vec2 res = scaledResolution(scaler);
  if (res != engine::Vec2(0) && res != scaler->referenceResolution) {
    scaler->referenceResolution = res;
    // Beyond the screen's aspect on one axis (a safe fraction below 1): match that axis, so the
    // whole reference shows and the margins keep their share of the screen.
    if (ScaleOf(screenScale()) > 1.0f) {
      const float screenAspect = static_cast<float>(engine::Screen::height()) / static_cast<float>(engine::Screen::width());
      // In the example above 720 / 1777.8 = 0.405 is below the screen's 0.45, so the width is
      // matched.
      scaler->matchWidthOrHeight = res.y / res.x > screenAspect ? 1.0f : 0.0f;
    }
    scaler->Drive();
  }

  const engine::Vec2 shift = shiftValue();
  if (shift == kNoShift) return;
  if (engine::RectTransform* panel = RectAt(node(), _panel, "panel")) {
    // The minimum corner moves up and the maximum down, so each edge comes in by the margin. The
    // shift is added to the current offsets, so running this twice would inset the panel twice.
    panel->SetOffsetMin(panel->offsetMin() + shift);
    panel->SetOffsetMax(panel->offsetMax() - shift);
  }
  for (const std::string& path : _bg)
    if (engine::RectTransform* bg = RectAt(node(), path, "background")) {
      bg->SetOffsetMin(bg->offsetMin() - shift);
      bg->SetOffsetMax(bg->offsetMax() + shift);
    }
}

}  // namespace game
