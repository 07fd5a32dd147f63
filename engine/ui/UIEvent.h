#pragma once
// A list of listeners for a UI event (a button's click, a toggle's value change). Invoking runs
// over a copy, so a listener may add or remove listeners, or destroy the sender.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;
  // Returns an id for RemoveListener.
  int AddListener(Listener fn) {
    if (!fn) return 0;
    listeners_.emplace_back(++nextId_, std::move(fn));
    return nextId_;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) {
    auto copy = listeners_;
    for (auto& [id, fn] : copy) fn(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 0;
};

}  // namespace engine
