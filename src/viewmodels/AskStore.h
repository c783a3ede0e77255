#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "models/AskAvailability.h"
#include "models/ExplainRoute.h"
#include "models/AskBackend.h"
#include "models/ChatDate.h"
#include "models/ChatMessage.h"
#include "models/ChatRetention.h"
#include "models/ChatSummary.h"
#include "models/SnapshotSections.h"
#include "services/AskError.h"
#include "services/ChatArchive.h"
#include "viewmodels/AskServices.h"

class CancelSignal;

// One question being answered.
struct AskInFlight {
  ChatDate startedAt;
  ChatDate snapshotDate;
  qint64 bytes = 0;  // UTF-8 bytes of the snapshot sent
  QString provider;
  QString payload;   // the snapshot sent
  // Steady-clock reading at the start, so a changed wall clock cannot bend a duration.
  qint64 startedSteadyMs = 0;

  friend bool operator==(const AskInFlight& a, const AskInFlight& b) {
    return a.startedAt == b.startedAt && a.snapshotDate == b.snapshotDate && a.bytes == b.bytes &&
           a.provider == b.provider && a.payload == b.payload;
  }
};

// What the last detection found of one tool.
struct AskDetectedCLI {
  std::optional<QString> path;
  std::optional<QString> version;
  friend bool operator==(const AskDetectedCLI&, const AskDetectedCLI&) = default;
};

// The one observable store of the Ask feature: chats and transcripts, the question in flight
// per chat, every Ask setting, tool detection and consent. Lives on the GUI thread.
//
// Each observed field has a getter and a …Changed signal; settings have setters that write the
// user defaults. Writing an equal value stores it silently; in-place changes of a transcript or
// a flight always notify.
class AskStore : public QObject {
  Q_OBJECT

 public:
  using SnapshotFunction = std::function<QString()>;
  using Change = std::function<void(QList<ChatMessage>&)>;

  static constexpr int kHistoryTurns = 6;
  static constexpr int kHistoryCharacters = 8000;
  static constexpr int kTitleLimit = 40;
  static constexpr double kDefaultTimeout = 120;

  // A given timeout is used as it is (not clamped, not written); a given availability is the
  // first cached one.
  explicit AskStore(AskServices services, std::optional<double> timeout = std::nullopt,
                    std::optional<AskAvailability> availability = std::nullopt, QObject* parent = nullptr);
  ~AskStore() override;

  // --- Observed fields ---
  const QList<ChatSummary>& chats() const { return m_chats; }
  QUuid selectedID() const { return m_selectedID; }
  std::optional<QUuid> loadingID() const { return m_loadingID; }
  const QHash<QUuid, QString>& searchTexts() const { return m_searchTexts; }
  const QHash<QUuid, QList<ChatMessage>>& transcripts() const { return m_transcripts; }
  // Why a listed chat's file could not be read (too large, an I/O error); none when it was read
  // or not tried. Changes with transcriptsChanged.
  std::optional<QString> unreadableReason(const QUuid& chat) const;
  const QHash<QUuid, AskInFlight>& flights() const { return m_flights; }
  bool hasConsent() const { return m_hasConsent; }
  std::optional<ChatDate> consentDate() const { return m_consentDate; }
  std::optional<QString> pendingQuestion() const { return m_pendingQuestion; }
  std::optional<QUuid> pendingChat() const { return m_pendingChat; }
  bool sidebarVisible() const { return m_sidebarVisible; }
  ChatRetention retention() const { return m_retention; }
  AskBackendChoice backendChoice() const { return m_backendChoice; }
  ClaudeModel claudeModel() const { return m_claudeModel; }
  QString codexModel() const { return m_codexModel; }
  double timeout() const { return m_timeout; }
  bool useForExplain() const { return m_useForExplain; }
  SnapshotSections sections() const { return m_sections; }
  const QHash<AskBackend, AskDetectedCLI>& detected() const { return m_detected; }
  bool isDetecting() const { return m_isDetecting; }

  // --- Settings: every assignment is written to the user defaults ---
  void setSidebarVisible(bool value);
  void setRetention(ChatRetention value);
  void setBackendChoice(AskBackendChoice value);
  void setClaudeModel(ClaudeModel value);
  void setCodexModel(const QString& value);
  void setTimeout(double seconds);
  void setUseForExplain(bool value);
  void setSections(const SnapshotSections& value);

  // --- Consent ---
  // Records consent for the chosen tool's vendor and sends the waiting question, if any.
  void grantConsent();
  void revokeConsent();
  // Cancel at the consent sheet: the waiting question, given back so the composer can restore
  // it; the waiting fields are cleared and nothing else changes.
  std::optional<QString> takePendingQuestion();
  // Replaces the waiting question's snapshot function; the consent sheet pins the text it
  // showed, so exactly that text goes out. Does nothing while no question waits.
  void setPendingSnapshot(const SnapshotFunction& snapshot) {
    if (m_pendingQuestion) m_pendingSnapshot = snapshot;
  }
  // Consent is held per vendor; the on-device choice sends nothing and needs none.
  static bool consentHolds(AskBackendChoice choice, const UserDefaults& defaults);

  // --- Chat list ---
  // The selected chat's cached transcript, or an empty list.
  QList<ChatMessage> messages() const;
  // By value: callers pass ids from lists that the selection change rebuilds.
  void select(QUuid id);
  void selectNeighbor(int offset, const QList<QUuid>& ids);
  void togglePin(const QUuid& id);
  void rename(const QUuid& id, const QString& title);
  void duplicate(const QUuid& id);
  // The chat as Markdown, or nothing when it is not listed or cannot be read.
  QFuture<std::optional<QString>> markdown(const QUuid& id);
  void clearHistory(bool keepPinned);
  void remove(const QList<QUuid>& ids);
  void loadSearchTexts();
  // Applies a change to the chat's cached transcript; with `save`, refreshes its entry, re-sorts
  // the list and writes the chat. A listed chat whose transcript is not loaded is left alone.
  void update(const QUuid& chat, bool save, const Change& change);
  // A transcript whose last turn is a question gains the failure turn of a question with no
  // answer saved (cutOffText: the cause is not known; a quit writes its own turn).
  static QList<ChatMessage> repaired(const QList<ChatMessage>& messages, ChatDate now);
  static QString cutOffText();
  static QString quitText();

  // --- Question pipeline ---
  void send(const QString& question, const SnapshotFunction& snapshot, const QUuid& chat);
  void stop(const QUuid& chat);
  // Quitting: every running tool is asked to end, and each question that was out gets the
  // failure turn that says the quit cut it off, saved with the archive's last writes.
  void abandonAll();
  void retry(const QUuid& turn, const SnapshotFunction& snapshot);
  bool isAnswering(const QUuid& chat) const { return m_flights.contains(chat); }
  bool isSending() const { return m_flights.contains(m_selectedID); }

  // --- Back-ends ---
  AskAvailability availability();
  std::optional<QString> model(AskBackend backend) const;
  std::optional<QString> customPath(AskBackend backend) const;
  void setCustomPath(const std::optional<QString>& path, AskBackend backend);
  void detectProviders();
  // Clears the cached availability and the versions read, as the refresh actions do.
  void forgetResolved();
  void forgetVersions() { m_versionCache.clear(); }
  std::optional<QString> providerLabel();
  QStringList searchedLocations() const;
  bool isAdministrator() const { return m_services.uid == 0; }

  // The text of a failure turn for an error.
  static QString describe(const AskError& error);

  // --- Explain ---
  // The back-end the "What is this?" card asks, or why it cannot.
  ExplainRoute explainRoute();
  // Prepares the tools' private folder for an explanation: empty with `error` set when it cannot
  // be used. The function holds no reference to the store, so the Ask pool may call it.
  std::function<QString(QString* error)> explainWorkingFolder() const;

  const AskServices& services() const { return m_services; }

 Q_SIGNALS:
  void chatsChanged();
  void selectedIDChanged();
  void loadingIDChanged();
  void searchTextsChanged();
  void transcriptsChanged();
  void flightsChanged();
  void hasConsentChanged();
  void consentDateChanged();
  void pendingQuestionChanged();
  void sidebarVisibleChanged();
  void retentionChanged();
  void backendChoiceChanged();
  void claudeModelChanged();
  void codexModelChanged();
  void timeoutChanged();
  void useForExplainChanged();
  void sectionsChanged();
  void detectedChanged();
  void isDetectingChanged();

 private:
  // The handle of one question's work: Stop, removal and the watchdog raise its signal.
  struct Task {
    std::shared_ptr<CancelSignal> cancel;
    bool isCancelled() const;
  };
  using TaskPtr = std::shared_ptr<Task>;

  template <typename T, typename Signal>
  bool assign(T& field, const T& value, Signal signal) {
    if (field == value) return false;
    field = value;
    Q_EMIT(this->*signal)();
    return true;
  }

  // Settings and consent.
  void readSettings(std::optional<double> timeout);
  void refreshConsent();
  void setHasConsent(bool value);
  void setConsentDate(const std::optional<ChatDate>& value);
  void setPending(const std::optional<QString>& question, const SnapshotFunction& snapshot,
                  const std::optional<QUuid>& chat, const QList<QUuid>& replacing);
  void clearPending();

  // Chat list. An index rebuilt from the chat files comes later, off the GUI thread, and joins
  // the chats begun meanwhile.
  void loadIndex();
  void adoptIndex(const QList<ChatSummary>& index, const QUuid& selectedAtStart);
  int indexOf(const QUuid& id) const;
  bool isListed(const QUuid& id) const { return indexOf(id) >= 0; }
  void setChats(const QList<ChatSummary>& value);
  void setSelectedID(const QUuid& value);
  void setLoadingID(const std::optional<QUuid>& value);
  void setTranscript(const QUuid& chat, const QList<ChatMessage>& messages);
  void dropTranscript(const QUuid& chat);
  void setSearchText(const QUuid& chat, const QString& text);
  void evict();
  // Reads the chat's transcript once; every caller waiting for it is told when it has been
  // applied.
  void loadTranscript(const QUuid& chat, std::function<void()> then = {});
  void applyLoad(const QUuid& chat, const ChatArchive::LoadResult& result);
  QFuture<std::optional<QList<ChatMessage>>> messagesOf(const QUuid& chat);
  ChatDate now() const { return m_services.now(); }

  // Question pipeline.
  void sendQuestion(const QString& question, const SnapshotFunction& snapshot, const QUuid& chat,
                    const QList<QUuid>& replacing, bool historyChecked);
  void goOut(const QString& question, const SnapshotFunction& snapshot, const QUuid& chat,
             const QList<QUuid>& replacing, const AskAvailability& availability);
  void askCommandLine(AskBackend backend, const QString& path, const QString& question, const QString& snapshot,
                      const QUuid& chat);
  AskInFlight begin(const QString& question, const QString& payload, const QUuid& chat);
  void finish(ChatMessage::Role role, const QString& text, const AskInFlight& flight, const QUuid& chat);
  ChatMessage endTurn(ChatMessage::Role role, const QString& text, const AskInFlight& flight) const;
  double secondsSince(const AskInFlight& flight) const;
  QList<ChatMessage> earlierTurns(const QUuid& chat) const;
  void setFlight(const QUuid& chat, const std::optional<AskInFlight>& flight);
  bool isCurrent(const QUuid& chat, const TaskPtr& task) const;
  void cancelTask(const QUuid& chat);

  // On-device road.
  void askOnDevice(LocalEngine engine, const QString& question, const QString& snapshot, const QUuid& chat);
  QUuid show(const QString& text, const std::optional<QUuid>& replacing, const AskInFlight& flight,
             const QUuid& chat);
  void complete(const QUuid& turn, const AskInFlight& flight, const QUuid& chat);

  // Back-ends.
  std::optional<QString> locate(AskBackend backend, const std::optional<QString>& custom) const;
  void setDetected(const QHash<AskBackend, AskDetectedCLI>& value);
  void setIsDetecting(bool value);

  AskServices m_services;

  QList<ChatSummary> m_chats;
  QUuid m_selectedID;
  std::optional<QUuid> m_loadingID;
  QHash<QUuid, QString> m_searchTexts;
  QHash<QUuid, QList<ChatMessage>> m_transcripts;
  QHash<QUuid, QString> m_unreadable;  // chat: why its file was not read
  QHash<QUuid, AskInFlight> m_flights;
  bool m_hasConsent = false;
  std::optional<ChatDate> m_consentDate;
  std::optional<QString> m_pendingQuestion;
  SnapshotFunction m_pendingSnapshot;
  std::optional<QUuid> m_pendingChat;
  QList<QUuid> m_pendingReplacing;  // a retried exchange, removed only when its question goes out
  bool m_sidebarVisible = true;
  ChatRetention m_retention = ChatRetention::days90;
  AskBackendChoice m_backendChoice = AskBackendChoice::claude;
  ClaudeModel m_claudeModel = ClaudeModel::cliDefault;
  QString m_codexModel;
  double m_timeout = kDefaultTimeout;
  bool m_useForExplain = true;
  SnapshotSections m_sections;
  QHash<AskBackend, AskDetectedCLI> m_detected;
  bool m_isDetecting = false;
  std::optional<AskAvailability> m_resolved;
  QHash<QUuid, TaskPtr> m_tasks;
  bool m_searchTextsLoaded = false;
  // By chat, the save whose preview and search text are being read (see update).
  QHash<QUuid, quint64> m_pendingSummaries;
  quint64 m_summaryGeneration = 0;
  QHash<QString, QString> m_versionCache;

  // Reads of a transcript under way, with what waits for each.
  QHash<QUuid, QList<std::function<void()>>> m_loads;
  // Chats whose question waits for their transcript before it goes out, by a token that removal
  // withdraws.
  QHash<QUuid, quint64> m_awaitingHistory;
  quint64 m_nextToken = 1;
};
