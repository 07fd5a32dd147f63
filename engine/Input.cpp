/*
 * Holds one shared input state: the Set, Press, Move and Release calls record what is held now
 * plus edges for this frame, and the getters read both back. Edges pile up until EndFrame clears
 * them, so it has to run after the frame's readers. A key pressed and released between two
 * EndFrame calls therefore reports both edges, though it is no longer held.
 */
#include "engine/Input.h"

#include <algorithm>
#include <map>

namespace engine {
namespace {
struct KeyState {
  bool held = false, down = false, up = false;
};
struct InputState {
  std::map<std::string, KeyState, std::less<>> keys;
  std::vector<Finger> fingers;
  std::map<std::string, float, std::less<>> axes;
};
InputState& S() {
  static InputState s;
  return s;
}
Finger* FindFinger(int id) {
  for (auto& f : S().fingers)
    if (f.id == id) return &f;
  return nullptr;
}
}  // namespace

void Input::SetKey(std::string_view name, bool down) {
  auto& k = S().keys[std::string(name)];
  // Edges come only from a change of state, so a repeated down while the key is held raises
  // nothing new.
  if (down && !k.held) k.down = true;
  if (!down && k.held) k.up = true;
  k.held = down;
}

bool Input::GetKey(std::string_view name) {
  // The find takes the view without building a string and, unlike operator[], adds no entry for a
  // key never set.
  auto it = S().keys.find(name);
  return it != S().keys.end() && it->second.held;
}
bool Input::GetKeyDown(std::string_view name) {
  auto it = S().keys.find(name);
  return it != S().keys.end() && it->second.down;
}
bool Input::GetKeyUp(std::string_view name) {
  auto it = S().keys.find(name);
  return it != S().keys.end() && it->second.up;
}

void Input::PressFinger(int id, Vec2 position) {
  Finger* f = FindFinger(id);
  if (!f) {
    S().fingers.push_back(Finger{});
    f = &S().fingers.back();
    f->id = id;
  }
  // An id pressed again before EndFrame reuses its entry, so releasedThisFrame from the earlier
  // lift stays set beside the new press.
  f->position = f->pressPosition = position;
  f->down = true;
  f->pressedThisFrame = true;
}

void Input::MoveFinger(int id, Vec2 position) {
  if (Finger* f = FindFinger(id); f && f->down) f->position = position;
}

void Input::ReleaseFinger(int id) {
  if (Finger* f = FindFinger(id); f && f->down) {
    f->down = false;
    f->releasedThisFrame = true;
  }
}

const std::vector<Finger>& Input::Fingers() { return S().fingers; }
const Finger* Input::GetFinger(int id) { return FindFinger(id); }

void Input::SetAxis(std::string_view name, float value) { S().axes[std::string(name)] = std::clamp(value, -1.0f, 1.0f); }
float Input::GetAxis(std::string_view name) {
  auto it = S().axes.find(name);
  return it == S().axes.end() ? 0.0f : it->second;
}

void Input::EndFrame() {
  for (auto& [n, k] : S().keys) k.down = k.up = false;
  auto& f = S().fingers;
  // A lifted finger lasts until here so that its release could be read; one still down keeps its
  // entry and loses only its edges.
  f.erase(std::remove_if(f.begin(), f.end(), [](const Finger& x) { return !x.down; }), f.end());
  for (auto& x : f) x.pressedThisFrame = x.releasedThisFrame = false;
}

void Input::Reset() {
  S().keys.clear();
  S().fingers.clear();
  S().axes.clear();
}

}  // namespace engine
