#pragma once
// The live, enabled instances of one component class, kept so the renderer walks a short list
// each frame instead of the whole scene. Components add themselves in OnEnable and leave in
// OnDisable and in their destructor. Adding and removing are O(1) (a stage build or teardown
// touches thousands of renderers); creation order is kept, since cameras of equal depth draw in it.
#include <unordered_map>
#include <vector>

namespace engine {

template <class T>
class LiveList {
 public:
  void Add(T* c) {
    if (index_.count(c)) return;
    index_[c] = items_.size();
    items_.push_back(c);
  }
  void Remove(T* c) {
    auto it = index_.find(c);
    if (it == index_.end()) return;
    items_[it->second] = nullptr;
    index_.erase(it);
    ++holes_;
  }
  const std::vector<T*>& items() const {
    if (holes_ > 0) Compact();
    return items_;
  }

 private:
  void Compact() const {
    size_t w = 0;
    for (size_t r = 0; r < items_.size(); ++r) {
      T* c = items_[r];
      if (!c) continue;
      index_[c] = w;
      items_[w++] = c;
    }
    items_.resize(w);
    holes_ = 0;
  }
  mutable std::vector<T*> items_;
  mutable std::unordered_map<T*, size_t> index_;
  mutable size_t holes_ = 0;
};

}  // namespace engine
