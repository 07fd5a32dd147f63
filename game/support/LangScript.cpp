/*
 * Swaps a label's key for its text once; if no label is found, the flag stays clear and a later
 * enable tries again.
 */
#include "game/support/LangScript.h"

#include "engine/Node.h"
#include "engine/ui/Label.h"
#include "game/support/TextManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(LangScript);

void LangScript::OnEnable() {
  if (_translated) return;
  engine::Label* label = node()->GetComponent<engine::Label>();
  if (!label) return;
  _translated = true;
  _o = label->text;
  label->SetText(lang::Lang::Get(_o));
}

}  // namespace game
