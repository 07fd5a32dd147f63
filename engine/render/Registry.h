#pragma once
// The live, enabled instances of one component class, kept so the renderer walks a short list
// each frame instead of the whole scene. Components add themselves in OnEnable and leave in
// OnDisable and in their destructor.
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class LiveList {
 public:
  void Add(T* c) {
    if (std::find(items_.begin(), items_.end(), c) == items_.end()) items_.push_back(c);
  }
  void Remove(T* c) {
    auto it = std::find(items_.begin(), items_.end(), c);
    if (it != items_.end()) items_.erase(it);  // keeps creation order: cameras of equal depth draw in it
  }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
};

}  // namespace engine
