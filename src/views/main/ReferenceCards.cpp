/*
 * Gives four detail panes a ReferenceSection whose subject is built from the store's data. The
 * port and launch panes each get one lasting card that follows the selection, the inspector a
 * factory that makes a following card for a given process, and the finding pane a factory whose
 * card starts from the finding and owner it is handed. The lambdas hold the model and the Explain
 * store by reference, so both must outlive the panes.
 */
#include "views/main/ReferenceCards.h"

#include "platform/HomeFolder.h"
#include "viewmodels/ExplainStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/inspector/ProcessInspectorView.h"
#include "views/inspector/ReferenceSection.h"
#include "views/launch/LaunchItemDetailView.h"
#include "views/ports/PortDetailView.h"
#include "views/triage/FindingDetailView.h"

namespace {

std::optional<ExplainSubject> portSubject(const ProcessListViewModel& model, const QString& home) {
  const std::optional<PortEntry> port = model.selectedPort();
  if (!port) return std::nullopt;
  // The owner may be missing from the process table; the port still gets a subject, just without a
  // process.
  const auto owner = model.byPid().constFind(port->pid);
  return ExplainSubject::port(*port, owner != model.byPid().constEnd() ? std::optional(*owner) : std::nullopt, home);
}

std::optional<ExplainSubject> launchSubject(const ProcessListViewModel& model, const QString& home) {
  const std::optional<LaunchItem> item = model.selectedLaunchItem();
  if (!item) return std::nullopt;
  return ExplainSubject::launchItem(*item, home);
}

// One card that follows the pane's row through selections and refreshes (a signature that
// arrives later changes the subject's key).
template <typename Subject>
ReferenceSection* followingCard(ProcessListViewModel& model, ExplainStore& explain, const QString& home,
                                Subject subjectOf) {
  auto* card = new ReferenceSection(explain, subjectOf(model, home).value_or(ExplainSubject{}));
  // When there is no subject any more the card keeps its last one instead of going blank.
  auto follow = [card, &model, home, subjectOf] {
    if (const auto subject = subjectOf(model, home)) card->setSubject(*subject);
  };
  // The card is the context of each connection, so deleting it ends them and the bare pointer in
  // the lambda is not used afterwards.
  QObject::connect(&model, &ProcessListViewModel::refreshed, card, follow);
  QObject::connect(&model, &ProcessListViewModel::portSelectionChanged, card, follow);
  QObject::connect(&model, &ProcessListViewModel::launchSelectionChanged, card, follow);
  QObject::connect(&model, &ProcessListViewModel::launchItemsChanged, card, follow);
  return card;
}

}  // namespace

void attachReferenceCards(ProcessListViewModel& model, ExplainStore& explain, ProcessInspectorView& inspector,
                          PortDetailView& port, FindingDetailView& finding, LaunchItemDetailView& launch) {
  const QString home = realHomeDirectory();
  inspector.setReferenceCardFactory([&model, &explain, home](const ProcessEntry& entry) -> QWidget* {
    // The start time guards against a reused pid: if process 4321 ends and a new one takes the
    // number, the times differ, the lookup gives nothing and the card stays with the process it
    // was made for.
    const qint32 pid = entry.pid;
    const QDateTime started = entry.startTime;
    return followingCard(model, explain, home,
                         [pid, started](const ProcessListViewModel& m, const QString& h) -> std::optional<ExplainSubject> {
                           const auto found = m.byPid().constFind(pid);
                           if (found == m.byPid().constEnd() || found->startTime != started) return std::nullopt;
                           return ExplainSubject::process(*found, h);
                         });
  });
  finding.setReferenceCardFactory(
      [&explain, home](const Finding& f, const std::optional<ProcessEntry>& owner) -> QWidget* {
        return new ReferenceSection(explain, ExplainSubject::finding(f, owner, home));
      });
  port.setReferenceCard(followingCard(model, explain, home, portSubject));
  launch.setReferenceCard(followingCard(model, explain, home, launchSubject));
}
