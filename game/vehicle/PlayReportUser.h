#pragma once
// The handle a stage object or control keeps to the play it reports to (see PlayReport.h), and
// the mix-in that receives it.
#include "engine/Node.h"

namespace game {

class PlayReport;

// A reference to a reporter that turns null when the reporter's node is destroyed.
class PlayReportRef {
 public:
  PlayReportRef() = default;
  PlayReportRef(PlayReport* r);  // NOLINT(implicit)
  PlayReport* get() const {
    return node_.get() ? report_ : nullptr;
  }
  PlayReport* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  engine::NodeRef node_;
  PlayReport* report_ = nullptr;
};

// Mixed into a component that reports to the play (the car, pickups, bays, crossings, the
// controls). The builder finds these on every placed object and hands them the reporter.
class PlayReportUser {
 public:
  virtual void SetPlayReport(PlayReportRef report) { _report = report; }
  PlayReport* playReport() const { return _report.get(); }

 protected:
  ~PlayReportUser() = default;
  PlayReportRef _report;
};

// Hands `report` to every PlayReportUser component on `root` and below (inactive nodes too).
void HandPlayReport(engine::Node* root, PlayReportRef report);

}  // namespace game
