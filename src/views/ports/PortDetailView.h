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
#include "models/ProcessIdentity.h"
#include "views/kit/DeferredRefresh.h"

class CommandLineSection;
class DetailPane;
class InspectorActionLabel;
class InspectorSection;
class InspectorValue;
class LaunchOriginSection;
class ProcessListViewModel;
class TextBlock;

// The detail pane of the Ports view: the socket the store has selected, its owner, whether the
// network can reach it, the connections a listener holds, and the owner's ancestry, command
// line, timing, identity and launch origin. It makes the owner the store's selected process, so
// the store loads the owner's detail as it does for the process inspector.
//
// The column is built once per socket and owner; a refresh only updates what changed in it, so
// an opened group, a text selection and the scroll position survive. The owner's ancestry
// ("Opened By"), command line and launch origin cards are the process inspector's own.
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
  // What stands in for process data that could not be read: why the socket's owner cannot be
  // seen, else whether the listed owner needs root to read.
  static QString unavailable(const PortEntry& port, const std::optional<ProcessEntry>& owner);
  // The header's title: a connection's peer, else the local port.
  static QString title(const PortEntry& port);
  static bool canOpenInBrowser(const PortEntry& port);
  // http://<bind address>:<port>; an address of every interface is reached as localhost.
  // Invalid when the text does not parse.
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
  // What a full build depends on: another socket or another owner builds the column again.
  struct Subject {
    QString portId;
    std::optional<ProcessIdentity> owner;
    bool operator==(const Subject&) const = default;
  };
  // What the owner card and the Process card show beyond the socket.
  struct OwnerFacts {
    QString processName;
    QString user;
    quint32 uid = 0;
    std::optional<QString> name;
    std::optional<QString> path;
    std::optional<SignatureInfo> signature;
    std::optional<std::optional<QString>> workingDirectory;  // outer absent while loading
    QString unavailable;
    bool operator==(const OwnerFacts&) const = default;
  };

  void follow();
  void build(const PortEntry& port, const std::optional<ProcessEntry>& owner);
  void update(const PortEntry& port, const std::optional<ProcessEntry>& owner);
  void selectOwner(const PortEntry& port, const std::optional<ProcessEntry>& owner);
  std::optional<ProcessEntry> owner(const PortEntry& port) const;
  std::optional<ProcessDetail> detail(const std::optional<ProcessEntry>& owner) const;
  OwnerFacts facts(const PortEntry& port, const std::optional<ProcessEntry>& owner,
                   const std::optional<ProcessDetail>& detail) const;

  QWidget* header(const PortEntry& port, const std::optional<ProcessEntry>& owner);
  QWidget* ownerCard(const PortEntry& port, const std::optional<ProcessEntry>& owner);
  QWidget* actions(const PortEntry& port, const std::optional<ProcessEntry>& owner);
  InspectorSection* exposureCard(const PortEntry& port);
  void fillPeers(const QList<PortEntry>& peers);
  InspectorSection* timing();
  void fillProcessCard(const PortEntry& port, const std::optional<ProcessEntry>& owner,
                       const std::optional<ProcessDetail>& detail, const QString& unavailable);

  ProcessListViewModel& m_store;
  DetailPane* m_pane = nullptr;
  // Coalesced: the store sends several changes a refresh; a hidden pane follows when it is shown.
  DeferredRefresh m_follow{this, [this] { follow(); }};
  std::optional<PortEntry> m_shown;
  std::optional<Subject> m_subject;
  std::optional<ProcessIdentity> m_taskProcess;  // the owner the pane last made the store's selection

  QPointer<QWidget> m_referenceCard;
  TextBlock* m_summary = nullptr;
  InspectorActionLabel* m_open = nullptr;
  InspectorActionLabel* m_copy = nullptr;
  InspectorActionLabel* m_kill = nullptr;
  QWidget* m_ownerSlot = nullptr;
  InspectorSection* m_peers = nullptr;
  QList<PortEntry> m_peerRows;
  CommandLineSection* m_commandLine = nullptr;
  InspectorValue* m_started = nullptr;
  InspectorValue* m_running = nullptr;
  InspectorSection* m_processCard = nullptr;
  std::optional<OwnerFacts> m_ownerShown;
  std::optional<OwnerFacts> m_processShown;
  LaunchOriginSection* m_launchOrigin = nullptr;
};
