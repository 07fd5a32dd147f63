/*
 * Collects start-up hooks in a list built on first use, so static registrars can add to it
 * whatever order they run in.
 */
#include "engine/Startup.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {
struct Hook {
  std::string name;
  int order;
  std::function<void()> fn;
  // Stays true, so a later RunAll runs only hooks added since.
  bool ran = false;
};
std::vector<Hook>& Hooks() {
  static std::vector<Hook> h;
  return h;
}
}  // namespace

void Startup::Add(const char* name, int order, std::function<void()> fn) {
  Hooks().push_back(Hook{name, order, std::move(fn)});
}

void Startup::RunAll() {
  auto& h = Hooks();
  std::stable_sort(h.begin(), h.end(), [](const Hook& a, const Hook& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  for (size_t i = 0; i < h.size(); ++i)
    if (!h[i].ran) {
      h[i].ran = true;
      h[i].fn();
    }
}

}  // namespace engine
