#pragma once
// The options dictionary handed to a view when it opens and to the stage builder: string keys to
// boxed values. Readers test each key and keep their own default when it is absent or of
// another type.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "engine/Math.h"
#include "game/data/GameTypes.h"

namespace game {

// A parameterless callback; popups run their exits ("exit", "yes", "ok", ...) after closing.
using LambdaFunc = std::function<void()>;

enum MessagePopupType : std::int32_t { MP_TYPE_OK = 0, MP_TYPE_YESNO = 1 };

using OptionValue = std::variant<std::int32_t, bool, std::string, GameMode, MessagePopupType, engine::Vec3, LambdaFunc>;

class Options {
 public:
  Options() = default;
  Options(std::initializer_list<std::pair<const std::string, OptionValue>> init) : values_(init) {}

  bool ContainsKey(const std::string& key) const { return values_.count(key) > 0; }
  void Set(const std::string& key, OptionValue v) { values_[key] = std::move(v); }
  void Remove(const std::string& key) { values_.erase(key); }
  size_t Count() const { return values_.size(); }

  // True and `out` set when the key holds a value of type T.
  template <class T>
  bool TryGet(const std::string& key, T& out) const {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    if (const T* v = std::get_if<T>(&it->second)) {
      out = *v;
      return true;
    }
    return false;
  }
  template <class T>
  T Get(const std::string& key, T fallback) const {
    TryGet(key, fallback);
    return fallback;
  }
  const std::map<std::string, OptionValue>& values() const { return values_; }

 private:
  std::map<std::string, OptionValue> values_;
};

}  // namespace game
