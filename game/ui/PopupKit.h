#pragma once
// What the small popups share: binding a child button to a handler, the click feedback of the
// handler convention, and options read with a log line when a key holds the wrong type.
#include <functional>
#include <string>

#include "engine/Log.h"
#include "engine/Node.h"
#include "game/ui/Options.h"

namespace engine {
class Toggle;
}

namespace game {

// Finds `path` under `root`, drops the click handlers its Button had and binds `handler`.
// Null (and nothing bound) when the child or its Button is missing.
engine::Node* BindButton(engine::Node* root, const std::string& path, std::function<void()> handler);
// The click pulse on `button` and the click sound `clip`.
void ClickFeedback(engine::Node* button, const std::string& clip);
// Shows or hides a child that may be missing.
void SetShown(engine::Node* child, bool shown);
// The text of a child's Label, when the child and its Label are there.
void SetLabel(engine::Node* child, const std::string& text);
// A child's Toggle, or null.
engine::Toggle* ToggleOf(engine::Node* child);

// Reads `key` into `field` when present; a value of another type is logged and `field` kept.
template <class T>
bool ReadOption(const Options& options, const std::string& key, T& field, const std::string& who) {
  if (!options.ContainsKey(key)) return false;
  if (options.TryGet(key, field)) return true;
  Debug::Log(who + " Initialize() : option \"" + key + "\" has the wrong type; kept its value");
  return false;
}

}  // namespace game
