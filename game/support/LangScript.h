#pragma once
// Put on a label whose text is a label key: the first time the label becomes active, its text is
// replaced by the key's text in the label language (lang::Lang).
#include <string>

#include "engine/Component.h"

namespace game {

class LangScript : public engine::Component {
  CURBSIDE_COMPONENT(LangScript)
 public:
  void OnEnable() override;

  // The label's text before translation, which is its key.
  const std::string& key() const { return _o; }

 private:
  std::string _o;
  bool _translated = false;
};

}  // namespace game
