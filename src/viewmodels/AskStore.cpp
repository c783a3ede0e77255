/*
 * Holds the settings and consent side of the Ask store. The constructor reads the settings from
 * the user defaults and then starts loading the chat index. Setters change the field, notify and
 * write the value back. Consent is derived from the stored grant and the chosen tool's vendor, so
 * it is worked out again when the tool changes or the grant is revoked. A question waiting for
 * consent is kept with its snapshot function, chat and replaced turns until grantConsent sends it
 * or takePendingQuestion hands it back.
 */
#include "viewmodels/AskStore.h"

#include <algorithm>
#include <cmath>

#include "platform/CancelSignal.h"
#include "platform/UserDefaults.h"
#include "services/ChatHistory.h"
#include "services/Prefs.h"

namespace {

// These names are the stored keys; changing one would leave the value a user has already saved
// unread.
const QString kBackend = QStringLiteral("AskBackend");
const QString kClaudeModel = QStringLiteral("AskClaudeModel");
const QString kCodexModel = QStringLiteral("AskCodexModel");
const QString kTimeout = QStringLiteral("AskResponseTimeout");
const QString kUseForExplain = QStringLiteral("AskUseForExplain");
const QString kSnapshotProcesses = QStringLiteral("AskSnapshotProcesses");
const QString kSnapshotPorts = QStringLiteral("AskSnapshotPorts");
const QString kSnapshotFindings = QStringLiteral("AskSnapshotFindings");
const QString kSnapshotLaunchItems = QStringLiteral("AskSnapshotLaunchItems");
const QString kSidebar = QStringLiteral("AskChatSidebarVisible");
const QString kRetention = QStringLiteral("AskChatRetention");
const QString kConsentGranted = QStringLiteral("AskConsentGranted");
const QString kConsentDate = QStringLiteral("AskConsentDate");
const QString kConsentVendor = QStringLiteral("AskConsentVendor");

// In seconds. The bounds apply to a stored value when it is read, not to one given to the
// constructor or to setTimeout.
constexpr double kMinimumTimeout = 15;
constexpr double kMaximumTimeout = 600;

// The vendor a tool sends its requests to.
QString vendorOf(AskBackend backend) {
  // This text is stored with the consent and compared later, so changing it would end consents
  // already given.
  return backend == AskBackend::claude ? QStringLiteral("Anthropic") : QStringLiteral("OpenAI");
}

// A stored value of another type counts as absent and is not converted to text.
std::optional<QString> storedText(const QString& key, const UserDefaults& defaults) {
  const QVariant value = defaults.object(key);
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

}  // namespace

bool AskStore::Task::isCancelled() const { return cancel->isCancelled(); }

AskStore::AskStore(AskServices services, std::optional<double> timeout, std::optional<AskAvailability> availability,
                   QObject* parent)
    : QObject(parent), m_services(std::move(services)) {
  // The selection starts on a fresh id, so there is a chat to ask in before the index has loaded.
  m_selectedID = QUuid::createUuid();
  m_resolved = availability;
  readSettings(timeout);
  loadIndex();
}

// Running questions end with the store: their children are stopped, their results dropped.
AskStore::~AskStore() {
  for (const TaskPtr& task : std::as_const(m_tasks)) task->cancel->cancel();
}

void AskStore::readSettings(std::optional<double> timeout) {
  // The services must come with a settings store; the pointer is used without a test.
  UserDefaults& defaults = *m_services.defaults;

  const std::optional<QString> storedChoice = storedText(kBackend, defaults);
  const std::optional<AskBackendChoice> parsed =
      storedChoice ? fromRaw<AskBackendChoice>(*storedChoice) : std::nullopt;
  const AskBackendChoice choice = parsed.value_or(AskBackendChoice::claude);
  m_backendChoice = choice;
  // Needs the backend choice set just above, since consent depends on it.
  refreshConsent();
  // A missing or unrecognised choice is replaced in the defaults, so they name the tool actually
  // in use.
  if (!storedChoice || *storedChoice != toRaw(choice)) Prefs::set(toRaw(choice), kBackend, defaults);

  const std::optional<QString> claude = storedText(kClaudeModel, defaults);
  m_claudeModel = claude ? fromRaw<ClaudeModel>(*claude).value_or(ClaudeModel::cliDefault) : ClaudeModel::cliDefault;
  m_codexModel = storedText(kCodexModel, defaults).value_or(QString());
  if (timeout) {
    m_timeout = *timeout;
  } else {
    const std::optional<double> stored = Prefs::number(kTimeout, defaults);
    // NaN is sorted out first because clamp would let it through. A stored 5 becomes 15, 900
    // becomes 600, and no number gives 120.
    m_timeout = stored && !std::isnan(*stored) ? std::clamp(*stored, kMinimumTimeout, kMaximumTimeout) : kDefaultTimeout;
  }
  m_useForExplain = Prefs::flag(kUseForExplain, true, defaults);
  m_sections.processes = Prefs::flag(kSnapshotProcesses, true, defaults);
  m_sections.ports = Prefs::flag(kSnapshotPorts, true, defaults);
  m_sections.findings = Prefs::flag(kSnapshotFindings, true, defaults);
  // Launch items are the one section left out until the user turns it on.
  m_sections.launchItems = Prefs::flag(kSnapshotLaunchItems, false, defaults);
  m_sidebarVisible = Prefs::flag(kSidebar, true, defaults);
  const std::optional<QString> retention = storedText(kRetention, defaults);
  m_retention = retention ? fromRaw<ChatRetention>(*retention).value_or(ChatRetention::days90) : ChatRetention::days90;
}

// --- Settings ---

void AskStore::setSidebarVisible(bool value) {
  // The signal goes out before the write, so a handler should read the field and not the defaults.
  // An equal value sends no signal but is still written.
  assign(m_sidebarVisible, value, &AskStore::sidebarVisibleChanged);
  Prefs::set(value, kSidebar, *m_services.defaults);
}

void AskStore::setRetention(ChatRetention value) {
  assign(m_retention, value, &AskStore::retentionChanged);
  Prefs::set(toRaw(value), kRetention, *m_services.defaults);
}

void AskStore::setBackendChoice(AskBackendChoice value) {
  // Leaving early for an equal choice also keeps the cached availability, which is dropped below.
  if (m_backendChoice == value) return;
  m_backendChoice = value;
  Prefs::set(toRaw(value), kBackend, *m_services.defaults);
  // The cached availability belongs to the previous tool.
  m_resolved.reset();
  refreshConsent();
  // Announced last, so a view that reads the availability in its handler sees the new tool's.
  Q_EMIT backendChoiceChanged();
}

void AskStore::setClaudeModel(ClaudeModel value) {
  assign(m_claudeModel, value, &AskStore::claudeModelChanged);
  Prefs::set(toRaw(value), kClaudeModel, *m_services.defaults);
}

void AskStore::setCodexModel(const QString& value) {
  assign(m_codexModel, value, &AskStore::codexModelChanged);
  Prefs::set(value, kCodexModel, *m_services.defaults);
}

void AskStore::setTimeout(double seconds) {
  // The value is taken as given; the bounds come in when it is read back at the next start.
  assign(m_timeout, seconds, &AskStore::timeoutChanged);
  Prefs::set(seconds, kTimeout, *m_services.defaults);
}

void AskStore::setUseForExplain(bool value) {
  assign(m_useForExplain, value, &AskStore::useForExplainChanged);
  Prefs::set(value, kUseForExplain, *m_services.defaults);
}

void AskStore::setSections(const SnapshotSections& value) {
  // The four flags share one signal, sent once for the whole change, while each is stored under
  // its own key.
  assign(m_sections, value, &AskStore::sectionsChanged);
  UserDefaults& defaults = *m_services.defaults;
  Prefs::set(value.processes, kSnapshotProcesses, defaults);
  Prefs::set(value.ports, kSnapshotPorts, defaults);
  Prefs::set(value.findings, kSnapshotFindings, defaults);
  Prefs::set(value.launchItems, kSnapshotLaunchItems, defaults);
}

// --- Consent ---

bool AskStore::consentHolds(AskBackendChoice choice, const UserDefaults& defaults) {
  const std::optional<AskBackend> backend = commandLineBackend(choice);
  if (!backend) return true;
  if (!defaults.contains(kConsentGranted) || !defaults.boolForKey(kConsentGranted)) return false;
  // A grant stored for Anthropic does not hold for OpenAI. A missing vendor matches neither, so
  // the question of consent comes up again.
  return storedText(kConsentVendor, defaults) == vendorOf(*backend);
}

void AskStore::refreshConsent() {
  const UserDefaults& defaults = *m_services.defaults;
  setHasConsent(consentHolds(m_backendChoice, defaults));
  std::optional<ChatDate> date;
  // A stored date is shown only while consent holds, so a grant made for another vendor leaves the
  // date empty.
  if (m_hasConsent) {
    if (const std::optional<QDateTime> stored = Prefs::date(kConsentDate, defaults)) date = ChatDate::fromDateTime(*stored);
  }
  setConsentDate(date);
}

void AskStore::setHasConsent(bool value) { assign(m_hasConsent, value, &AskStore::hasConsentChanged); }

void AskStore::setConsentDate(const std::optional<ChatDate>& value) {
  assign(m_consentDate, value, &AskStore::consentDateChanged);
}

void AskStore::grantConsent() {
  // The on-device choice sends nothing, so a grant then covers no tool.
  if (const std::optional<AskBackend> backend = commandLineBackend(m_backendChoice)) {
    const ChatDate date = now();
    UserDefaults& defaults = *m_services.defaults;
    // The defaults are written before the fields change, so a handler that calls consentHolds
    // already finds the grant. There is one vendor entry, so this grant replaces one given to
    // another vendor.
    Prefs::set(true, kConsentGranted, defaults);
    Prefs::set(date.toDateTime(), kConsentDate, defaults);
    Prefs::set(vendorOf(*backend), kConsentVendor, defaults);
    setHasConsent(true);
    setConsentDate(date);
  }
  // Consent can be granted with nothing waiting; the grant is then all that happens.
  if (!m_pendingQuestion || !m_pendingSnapshot) return;
  // Copies are taken first because clearPending empties these fields.
  const QString question = *m_pendingQuestion;
  const SnapshotFunction snapshot = m_pendingSnapshot;
  const QUuid chat = m_pendingChat.value_or(m_selectedID);
  const QList<QUuid> replacing = m_pendingReplacing;
  clearPending();
  // Sent only after the clearing, so a question that has to wait again is not wiped.
  sendQuestion(question, snapshot, chat, replacing, false);
}

// Running questions and a waiting one are left alone. With the on-device choice hasConsent stays
// true, since that choice needs no grant.
void AskStore::revokeConsent() {
  UserDefaults& defaults = *m_services.defaults;
  Prefs::set(false, kConsentGranted, defaults);
  Prefs::set(QVariant(), kConsentDate, defaults);
  Prefs::set(QVariant(), kConsentVendor, defaults);
  refreshConsent();
}

std::optional<QString> AskStore::takePendingQuestion() {
  // Copied before the clearing, which would otherwise leave nothing to return.
  const std::optional<QString> question = m_pendingQuestion;
  clearPending();
  return question;
}

void AskStore::setPending(const std::optional<QString>& question, const SnapshotFunction& snapshot,
                          const std::optional<QUuid>& chat, const QList<QUuid>& replacing) {
  // The question is assigned last because its signal is the only one sent here; a handler then
  // finds the chat, snapshot and replaced turns already in place.
  m_pendingSnapshot = snapshot;
  m_pendingChat = chat;
  m_pendingReplacing = replacing;
  assign(m_pendingQuestion, question, &AskStore::pendingQuestionChanged);
}

void AskStore::clearPending() { setPending(std::nullopt, {}, std::nullopt, {}); }

QString AskStore::describe(const AskError& error) { return AskErrorText::describe(error); }
