// Map documents come from files that can be edited by hand or shadowed by an overlay: the reader
// must survive any bytes, and what it keeps must be placeable (nine transform numbers).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/Log.h"
#include "game/play/MapDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  game::GSE_MainClass doc;
  if (game::ReadMapDocument(text, doc, "fuzz")) {
    for (const auto* list : {&doc.InGamePlane, &doc.InGameObject, &doc.InGamePlayer, &doc.InGameMissionObject}) {
      // What is accepted stays within the bounds the builder relies on.
      if (list->size() > game::kMaxMapEntriesPerList) std::abort();
      for (const auto& e : *list) {
        if (e.Transform.size() < 9) std::abort();
        (void)game::PoseOf(e);
        (void)game::EntryOption(e, 2);
        (void)e.TemplateName();
      }
    }
    // What was read writes back and reads again to the same entries.
    game::GSE_MainClass again;
    if (!game::ReadMapDocument(game::WriteMapDocument(doc), again, "fuzz") || again.EntryCount() != doc.EntryCount())
      std::abort();
  }
  engine::Log::Clear();
  return 0;
}
