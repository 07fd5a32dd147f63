/*
 * Passes a play's reporter down a node tree; a null reporter makes an empty reference, which
 * detaches users given it.
 */
#include "game/vehicle/PlayReport.h"

#include <vector>

namespace game {

PlayReportRef::PlayReportRef(PlayReport* r) : node_(r ? r->ReportNode() : nullptr), report_(r) {}

void HandPlayReport(engine::Node* root, PlayReportRef report) {
  if (!root) return;
  std::vector<PlayReportUser*> users;
  root->GetComponentsInChildren<PlayReportUser>(users, true);
  for (PlayReportUser* u : users) u->SetPlayReport(report);
}

}  // namespace game
