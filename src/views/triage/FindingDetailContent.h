#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/Finding.h"
#include "models/ProcessEntry.h"
#include "models/ProcessIdentity.h"

class InspectorActionLabel;
class InspectorSection;
class InspectorValue;
class InstanceRow;
class LinkButton;
class ProcessListViewModel;
class QAbstractButton;
class QVBoxLayout;

// The body of the finding pane for one finding: header, actions, the Evidence card, the slot of
// the "What is this?" card, Instances (two or more pids), Timeline, and the Process or Binary card.
//
// It is built from `Facts`, what it shows of the finding and its processes; the pane builds it
// again only when they change, and otherwise only moves its running times on with `refresh()`,
// so a refresh keeps the reader's text selection and scroll position.
class FindingDetailContent : public QWidget {
  Q_OBJECT
 public:
  // The "What is this?" card for a finding and its owner; not built yet, so the slot stays empty.
  using ReferenceCardFactory =
      std::function<QWidget*(const Finding& finding, const std::optional<ProcessEntry>& owner)>;

  // What the content shows of one process.
  struct ProcessFacts {
    QString user;
    quint32 uid = 0;
    std::optional<QString> path;
    std::optional<SignatureInfo> signature;
    QDateTime startTime;
    std::optional<ImageIdentity> image;
    bool operator==(const ProcessFacts&) const = default;
  };
  struct Facts {
    Finding finding;
    std::optional<ProcessFacts> owner;                  // the first pid's process
    QList<std::optional<ProcessFacts>> instances;       // per pid, for two or more pids
    qint32 myPID = 0;
    bool operator==(const Facts&) const = default;
  };
  static Facts facts(const ProcessListViewModel& model, const Finding& finding);

  FindingDetailContent(ProcessListViewModel& model, const Finding& finding,
                       const ReferenceCardFactory& referenceCard = {}, QWidget* parent = nullptr);

  const Facts& shownFacts() const { return m_facts; }
  const Finding& finding() const { return m_facts.finding; }
  // The first pid, 0 without pids.
  qint32 firstPid() const;
  // The process of `index` in the finding's pids as this content saw it (its start time when
  // it was listed), so its buttons never act on a later holder of the pid.
  ProcessIdentity instance(int index) const;
  // The owner exists and has an executable path.
  bool canReveal() const;
  // The newLaunchJob finding's timestamp; absent for every other rule.
  std::optional<QDateTime> launchJobDate() const;
  // "Process" below two pids, "Binary" from two.
  QString processCardTitle() const;

  // Moves "Reported for", "Running" and the instances' running times on to the last refresh.
  void refresh();

  InspectorActionLabel* terminateButton() const { return m_terminate; }  // null unless one pid
  InspectorActionLabel* revealButton() const { return m_reveal; }
  InspectorActionLabel* muteButton() const { return m_mute; }
  LinkButton* processLink() const { return m_processLink; }  // null without pids
  QWidget* referenceSlot() const { return m_referenceSlot; }
  QList<InspectorSection*> sections() const;
  InspectorSection* section(const QString& title) const;
  QList<InstanceRow*> instanceRows() const { return m_instances; }

 private:
  QWidget* header();
  QWidget* actions();
  InspectorSection* evidence();
  InspectorSection* instances();
  InspectorSection* timeline();
  InspectorSection* process();

  ProcessListViewModel& m_store;
  Facts m_facts;
  QVBoxLayout* m_column = nullptr;
  InspectorActionLabel* m_terminate = nullptr;
  InspectorActionLabel* m_reveal = nullptr;
  InspectorActionLabel* m_mute = nullptr;
  LinkButton* m_processLink = nullptr;
  QWidget* m_referenceSlot = nullptr;
  InspectorValue* m_reportedFor = nullptr;
  InspectorValue* m_running = nullptr;
  QList<InstanceRow*> m_instances;
};
