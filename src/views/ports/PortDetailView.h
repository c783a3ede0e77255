#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "models/PortEntry.h"
#include "models/ProcessDetail.h"
#include "models/ProcessEntry.h"

class DetailPane;
class InspectorActionLabel;
class InspectorSection;
class ProcessListViewModel;
class TextBlock;

// The detail pane of the Ports view: the socket the store has selected, its owner, whether the
// network can reach it, the connections a listener holds, and the owner's ancestry, command
// line, timing, identity and launch origin. It makes the owner the store's selected process, so
// the store loads the owner's detail as it does for the process inspector.
//
// The column is built again whenever what it shows changes. The owner's ancestry ("Opened By"),
// command line and launch origin cards are the process inspector's own.
class PortDetailView : public QWidget {
  Q_OBJECT
 public:
  explicit PortDetailView(ProcessListViewModel& model, QWidget* parent = nullptr);
  ~PortDetailView() override;

  // The slot of the "What is this?" card, between the Exposure and Peers cards. The pane takes
  // ownership; a new card replaces (and deletes) the previous one.
  void setReferenceCard(QWidget* card);
  QWidget* referenceCard() const { return m_referenceCard; }

  // The verdict on who can reach a socket bound to `localAddress`.
  struct Exposure {
    QString systemImage;
    QColor tint;
    QString text;
  };
  static Exposure exposure(const QString& localAddress);
  // The endpoints, the state and the owner's running time, joined with " · ".
  static QString summary(const PortEntry& port, const std::optional<ProcessEntry>& owner, const QDateTime& lastRefresh);
  // What stands in for process data that could not be read.
  static QString unavailable(const std::optional<ProcessEntry>& owner);
  static bool canOpenInBrowser(const PortEntry& port);
  // http://localhost:<port>; invalid when the text does not parse.
  static QUrl browserUrl(const PortEntry& port);
  static bool canKill(qint32 pid, qint32 myPID);
  static QString startedText(const QDateTime& start);

  // What is on screen, for tests and the window.
  const std::optional<PortEntry>& shownPort() const { return m_shown; }
  DetailPane* pane() const { return m_pane; }
  TextBlock* summaryText() const { return m_summary; }
  InspectorActionLabel* openButton() const { return m_open; }
  InspectorActionLabel* copyButton() const { return m_copy; }
  InspectorActionLabel* killButton() const { return m_kill; }
  InspectorSection* section(const QString& title) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void schedule();
  void follow();
  void build(const PortEntry& port);
  void selectOwner(const PortEntry& port);
  std::optional<ProcessEntry> owner(const PortEntry& port) const;
  std::optional<ProcessDetail> detail(const PortEntry& port) const;

  QWidget* header(const PortEntry& port, const std::optional<ProcessEntry>& owner);
  QWidget* ownerCard(const PortEntry& port, const std::optional<ProcessEntry>& owner);
  QWidget* actions(const PortEntry& port);
  InspectorSection* exposureCard(const PortEntry& port);
  InspectorSection* peerList(const QList<PortEntry>& peers);
  InspectorSection* timing(const std::optional<ProcessEntry>& owner);
  InspectorSection* processCard(const PortEntry& port, const std::optional<ProcessEntry>& owner,
                                const std::optional<ProcessDetail>& detail, const QString& unavailable);

  ProcessListViewModel& m_store;
  DetailPane* m_pane = nullptr;
  bool m_scheduled = false;
  std::optional<PortEntry> m_shown;
  std::optional<qint32> m_taskPid;  // the owner the pane last made the store's selection

  QPointer<QWidget> m_referenceCard;
  TextBlock* m_summary = nullptr;
  InspectorActionLabel* m_open = nullptr;
  InspectorActionLabel* m_copy = nullptr;
  InspectorActionLabel* m_kill = nullptr;
};
