// Map documents come from files that can be edited by hand or shadowed by an overlay: the reader
// must survive any bytes, and what it keeps must be placeable (nine transform numbers).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "game/play/MapDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  game::GSE_MainClass doc;
  const bool read = game::ReadMapDocument(text, doc, "fuzz");
  // A leading blank takes the text off the writer's compact form and so down the full reader:
  // the quick scan of that form must never keep anything the full reader would not. The blank goes
  // after a byte order mark, which the reader skips only at the very start.
  if (text.size() < game::kMaxMapDocumentBytes) {
    const size_t bom = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    const std::string spaced = std::string(text.substr(0, bom)) + " " + std::string(text.substr(bom));
    game::GSE_MainClass full;
    if (game::ReadMapDocument(spaced, full, "fuzz") != read) std::abort();
    const std::vector<game::GSE_SubClass>* a[] = {&doc.InGamePlane, &doc.InGameObject, &doc.InGamePlayer,
                                                  &doc.InGameMissionObject};
    const std::vector<game::GSE_SubClass>* b[] = {&full.InGamePlane, &full.InGameObject, &full.InGamePlayer,
                                                  &full.InGameMissionObject};
    for (int k = 0; k < 4; ++k) {
      if (a[k]->size() != b[k]->size()) std::abort();
      for (size_t i = 0; i < a[k]->size(); ++i)
        if ((*a[k])[i].Name != (*b[k])[i].Name || (*a[k])[i].Transform != (*b[k])[i].Transform ||
            (*a[k])[i].Option != (*b[k])[i].Option)
          std::abort();
    }
  }
  if (read) {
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
