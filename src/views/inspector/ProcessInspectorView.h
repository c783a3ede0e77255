#pragma once

#include <QList>
#include <functional>
#include <optional>

#include "models/ProcessDetail.h"
#include "models/ProcessEntry.h"
#include "viewmodels/StoreTypes.h"
#include "views/inspector/DetailPane.h"

class ActivityChart;
class CommandLineSection;
class IconButton;
class InspectorActionLabel;
class InspectorSection;
class LaunchOriginSection;
class NetworkSection;
class OpenFilesSection;
class ParentChainSection;
class ProcessIcon;
class ProcessListViewModel;
class QMenu;
class QVBoxLayout;
class SignatureSection;
class Spinner;

// The pane beside the process table: the selected process's header, actions, activity charts,
// overview and detail cards. It keeps nothing of its own: everything is read from the store,
// whose selection says which process to show and whose detail fills the cards.
class ProcessInspectorView : public DetailPane {
  Q_OBJECT
 public:
  explicit ProcessInspectorView(ProcessListViewModel& model, QWidget* parent = nullptr);

  // Where the explanation card goes, between the Overview and Parent Chain cards: the pane
  // calls the factory for each process it shows. Without one the place stays empty.
  using ReferenceCardFactory = std::function<QWidget*(const ProcessEntry&)>;
  void setReferenceCardFactory(ReferenceCardFactory factory);

  // "Requires root" for a process the application may not read, else "Not available".
  static QString unavailableText(const ProcessEntry& entry);
  // "paused", or 40 samples' worth of the interval ("80s").
  static QString activitySpan(RefreshInterval interval);
  static QString cpuText(const std::optional<double>& cpu);
  static QString memoryText(const std::optional<quint64>& rss);
  static QString cpuTimeText(double seconds);

  // The process the column shows; none while an empty state shows.
  std::optional<qint32> shownPid() const {
    return m_shown ? std::optional<qint32>(m_shown->pid) : std::nullopt;
  }
  const std::optional<ProcessIdentity>& shownProcess() const { return m_shown; }
  // The detail the cards were given (the store's, when it belongs to the shown process).
  const std::optional<ProcessDetail>& shownDetail() const { return m_shownDetail; }

  // Parts for tests and shots; null while an empty state shows.
  QString nameText() const;
  QString summaryText() const;
  bool isSpinning() const;
  InspectorActionLabel* terminateButton() const { return m_terminate; }
  InspectorActionLabel* forceQuitButton() const { return m_forceQuit; }
  IconButton* reloadButton() const { return m_reload; }
  // The menu of the "ellipsis" button (made on demand, owned by the pane).
  QMenu* moreMenu();
  InspectorSection* activitySection() const { return m_activity; }
  ActivityChart* cpuChart() const { return m_cpuChart; }
  ActivityChart* memoryChart() const { return m_memoryChart; }
  InspectorSection* overviewSection() const { return m_overview; }
  // Label and shown text of each Overview row, in order.
  QList<QPair<QString, QString>> overviewRows() const;
  QWidget* referenceSlot() const { return m_referenceSlot; }
  ParentChainSection* parentChainSection() const { return m_parentChain; }
  CommandLineSection* commandLineSection() const { return m_commandLine; }
  NetworkSection* networkSection() const { return m_network; }
  OpenFilesSection* openFilesSection() const { return m_openFiles; }
  SignatureSection* signatureSection() const { return m_signature; }
  InspectorSection* executableSection() const { return m_executable; }
  LaunchOriginSection* launchOriginSection() const { return m_launchOrigin; }

 private:
  struct OverviewRow {
    QString label;
    QString text;
    QColor colour;
    bool mono = true;
    std::optional<qint32> link;  // a parent link selects this pid
    bool operator==(const OverviewRow&) const = default;
  };

  void follow();
  void build(const ProcessEntry& entry);
  void update(const ProcessEntry& entry, const std::optional<ProcessDetail>& detail);
  void updateOverview(const QList<OverviewRow>& rows);
  void updateExecutable(const ProcessEntry& entry, const std::optional<ProcessDetail>& detail);
  QList<OverviewRow> overview(const ProcessEntry& entry, const std::optional<ProcessDetail>& detail) const;
  void select(qint32 pid);
  void forget();

  ProcessListViewModel& m_store;
  ReferenceCardFactory m_referenceFactory;
  std::optional<ProcessIdentity> m_shown;
  std::optional<ProcessDetail> m_shownDetail;
  ProcessEntry m_entry;

  ProcessIcon* m_icon = nullptr;
  QWidget* m_name = nullptr;
  QWidget* m_summary = nullptr;
  Spinner* m_spinner = nullptr;
  InspectorActionLabel* m_terminate = nullptr;
  InspectorActionLabel* m_forceQuit = nullptr;
  IconButton* m_reload = nullptr;
  IconButton* m_more = nullptr;
  QMenu* m_menu = nullptr;
  InspectorSection* m_activity = nullptr;
  ActivityChart* m_cpuChart = nullptr;
  ActivityChart* m_memoryChart = nullptr;
  InspectorSection* m_overview = nullptr;
  QList<OverviewRow> m_overviewRows;
  QList<QWidget*> m_overviewValues;
  QWidget* m_referenceSlot = nullptr;
  ParentChainSection* m_parentChain = nullptr;
  CommandLineSection* m_commandLine = nullptr;
  NetworkSection* m_network = nullptr;
  OpenFilesSection* m_openFiles = nullptr;
  SignatureSection* m_signature = nullptr;
  InspectorSection* m_executable = nullptr;
  std::optional<std::pair<std::optional<QString>, std::pair<QString, bool>>> m_executableShown;
  LaunchOriginSection* m_launchOrigin = nullptr;
};
