/*
 * Turns one marker into a child widget and keeps that widget in step with the store. Process and
 * port markers pass through two steps: currentCard computes a plain Card without touching any
 * widget, and showCard swaps the child only when the new Card would look different. The other
 * kinds build their table or widget once in the constructor and hand each refresh on to it through
 * m_live. A null m_live is therefore what marks a view as a card.
 */
#include "views/ask/AskMarkerView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "models/SocketInfo.h"
#include "services/AskFormat.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskChips.h"
#include "views/ask/AskPortStatesView.h"
#include "views/ask/AskPortsTable.h"
#include "views/ask/AskProcessesTable.h"
#include "views/ask/AskTopProcessesView.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/SigningKindColor.h"
#include "views/kit/Theme.h"

namespace {

// "/usr/bin/ssh" gives "ssh"; a path without a slash comes back whole, and one that ends in a
// slash gives an empty string.
QString lastComponent(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

QString kindLabel(SigningKind kind) {
  switch (kind) {
    case SigningKind::apple: return signingLongName(kind);
    case SigningKind::appStore: return QStringLiteral("App Store");
    case SigningKind::developerID: return QStringLiteral("Developer ID");
    case SigningKind::development: return QStringLiteral("Development");
    case SigningKind::adhoc: return QStringLiteral("Ad-hoc");
    case SigningKind::unsigned_: return QStringLiteral("No package");  // nothing here is signed
    case SigningKind::unknown: return QStringLiteral("Unknown");
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return QStringLiteral("Unknown");
}

// Two empty values are the same and an empty one differs from a set one. Two set values are
// compared by their key alone, so a change in a field outside the key goes unnoticed on purpose.
template <typename T, typename Key>
bool sameBy(const std::optional<T>& a, const std::optional<T>& b, Key key) {
  if (a.has_value() != b.has_value()) return false;
  return !a || key(*a) == key(*b);
}

}  // namespace

// The facts are compared in full, the rows behind them by identity only. Gaining or losing a row
// also counts as a different look, so such a card is built anew.
bool AskMarkerView::Card::looksLike(const Card& other) const {
  return facts == other.facts && gone == other.gone &&
         sameBy(entry, other.entry, [](const ProcessEntry& e) { return std::tuple(e.pid, e.name, e.path); }) &&
         sameBy(port, other.port, [](const PortEntry& p) { return p.id(); });
}

// A package verdict brings its own name; otherwise the kind decides, so a developerID signature
// with team "ABC" reads "Developer ID · ABC". An empty team adds no separator.
QString AskMarkerView::signatureText(const SignatureInfo& signature) {
  QString text = isPackageVerdict(signature) ? signingName(signature) : kindLabel(signature.kind);
  if (signature.teamID && !signature.teamID->isEmpty()) text += QStringLiteral(" \u00B7 ") + *signature.teamID;
  return text;
}

// A given `port` is the socket the caller asked about and is shown as the bind address; without
// one, a live process gets a row picked from the store.
AskMarkerView::Card AskMarkerView::processCard(qint32 pid, const std::optional<PortEntry>& port,
                                               const ProcessListViewModel& store,
                                               const AskSnapshot& snapshot) {
  Card card;
  const auto live = store.byPid().constFind(pid);
  if (live != store.byPid().constEnd()) {
    const ProcessEntry& entry = *live;
    std::optional<PortEntry> row = port;
    if (!row) {
      // The lowest listening port wins whatever the order of the rows: 8080 and 443 give 443. A
      // process that listens on nothing keeps `row` empty and its card has no bind address.
      for (const PortEntry& p : store.ports())
        if (p.pid == pid && p.isListening && (!row || p.localPort < row->localPort)) row = p;
    }
    AskEntityCard::Facts facts;
    facts.name = entry.name;
    facts.path = entry.path;
    facts.pid = pid;
    facts.user = entry.user;
    if (entry.signature) facts.signature = AskEntityCard::Signature{signatureText(*entry.signature), color(entry.signature->kind)};
    if (row) facts.bind = AskEntityCard::Bind{SocketInfo::endpoint(row->localAddress, row->localPort), row->state};
    card.facts = facts;
    card.entry = entry;
    card.port = row;
    return card;
  }
  // Facts from the snapshot come without `entry` and `port`, as there is no live row for the
  // card's buttons to act on.
  if (const std::optional<SnapshotLookup::ProcessRow> remembered = snapshot.process(pid)) {
    AskEntityCard::Facts facts;
    // A socket row passed in may still name its process although the store no longer lists the
    // pid; otherwise the name is taken from the remembered path.
    facts.name = port ? port->processName : lastComponent(remembered->path);
    facts.path = remembered->path;
    facts.pid = pid;
    facts.user = remembered->user;
    facts.signature = AskEntityCard::Signature{remembered->signature, Theme::textTertiary()};
    facts.status = QStringLiteral("No longer running");
    card.facts = facts;
    return card;
  }
  // With `facts` left unset, showCard picks the notice instead of a card.
  card.gone = QStringLiteral("PID ") + QString::number(pid) +
              QStringLiteral(" is no longer running, and it was not in the snapshot that was sent.");
  return card;
}

AskMarkerView::Card AskMarkerView::portCard(quint16 port, const ProcessListViewModel& store,
                                            const AskSnapshot& snapshot) {
  if (const std::optional<PortEntry> row = AskChips::livePort(port, store)) {
    // The row goes along so that the card shows the port asked for and not the process's lowest
    // one. From here the pid decides: if the store does not list it, processCard falls back to the
    // snapshot or to its own notice.
    if (row->hasProcess()) return processCard(row->pid, row, store, snapshot);
    // A socket no listed process holds: its owner's word, bind address and user, and no pid.
    AskEntityCard::Facts facts;
    facts.name = QStringLiteral("Port ") + QString::number(port);
    facts.status = row->owner == PortOwner::needsRoot ? QStringLiteral("Owner needs root") : QStringLiteral("No process");
    if (!row->user.isEmpty()) facts.user = row->user;
    facts.bind = AskEntityCard::Bind{SocketInfo::endpoint(row->localAddress, row->localPort), row->state};
    Card card;
    card.facts = facts;
    card.port = row;
    return card;
  }
  if (const std::optional<SnapshotLookup::PortRow> remembered = snapshot.port(port)) {
    // The owner can be missing even when the pid is known; the card then has a name and a pid, but
    // no path, user or signature.
    const std::optional<SnapshotLookup::ProcessRow> owner =
        remembered->pid ? snapshot.process(*remembered->pid) : std::nullopt;
    AskEntityCard::Facts facts;
    facts.name = remembered->pid ? remembered->process : QStringLiteral("Port ") + QString::number(port);
    facts.pid = remembered->pid;
    if (owner) {
      facts.path = owner->path;
      facts.user = owner->user;
      facts.signature = AskEntityCard::Signature{owner->signature, Theme::textTertiary()};
    }
    const QString address = remembered->address.contains(QLatin1Char(':'))
                                ? QLatin1Char('[') + remembered->address + QLatin1Char(']')
                                : remembered->address;
    facts.bind = AskEntityCard::Bind{address + QLatin1Char(':') + QString::number(port), remembered->state};
    // Listening when the snapshot was taken, closed now.
    const std::optional<QDateTime> taken = snapshot.collectedAt();
    // A snapshot without a collection time makes this "Port closed since the snapshot".
    facts.status = QStringLiteral("Port closed since ") +
                   (taken ? AskFormat::clock(*taken) : QStringLiteral("the snapshot"));
    Card card;
    card.facts = facts;
    return card;
  }
  Card card;
  card.gone = QStringLiteral("Nothing is listening on port ") + QString::number(port) +
              QStringLiteral(" now, and it was not in the snapshot that was sent.");
  return card;
}

// The context is held by reference and read again at every card refresh, so it must outlive this
// view.
AskMarkerView::AskMarkerView(const AskMarker& marker, const AskLiveContext& context, QWidget* parent)
    : QWidget(parent), m_marker(marker), m_context(context), m_layout(new QVBoxLayout(this)) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  ProcessListViewModel& store = *context.store;
  switch (marker.kind) {
    case AskMarker::Kind::pid:
    case AskMarker::Kind::port:
      // showCard puts its widget into the layout itself, hence the return before the shared
      // addWidget below.
      showCard(currentCard());
      return;
    case AskMarker::Kind::processes: {
      // m_content and m_live point to the same object through its two bases: one for the layout,
      // one for the refresh.
      auto* table = new AskProcessesTable(marker.pids, context);
      m_content = table;
      m_live = table;
      break;
    }
    case AskMarker::Kind::ports: {
      auto* table = new AskPortsTable(marker.ports, context);
      m_content = table;
      m_live = table;
      break;
    }
    case AskMarker::Kind::topCPU:
    case AskMarker::Kind::topMemory: {
      auto* widget = new AskTopProcessesView(
          marker.kind == AskMarker::Kind::topCPU ? AskTopProcessesView::Kind::cpu : AskTopProcessesView::Kind::memory,
          store);
      m_content = widget;
      m_live = widget;
      break;
    }
    case AskMarker::Kind::portStates: {
      auto* widget = new AskPortStatesView(store);
      m_content = widget;
      m_live = widget;
      break;
    }
  }
  m_layout->addWidget(m_content);
}

// Only the first pid or port of the marker counts. An empty list gives an empty Card, which is
// drawn as a notice with no sentence.
AskMarkerView::Card AskMarkerView::currentCard() const {
  const ProcessListViewModel& store = *m_context.store;
  if (m_marker.kind == AskMarker::Kind::pid && !m_marker.pids.isEmpty())
    return processCard(m_marker.pids.first(), std::nullopt, store, m_context.snapshot);
  if (m_marker.kind == AskMarker::Kind::port && !m_marker.ports.isEmpty())
    return portCard(m_marker.ports.first(), store, m_context.snapshot);
  return {};
}

void AskMarkerView::showCard(const Card& card) {
  // The check for m_content matters on the first call: an empty Card would equal the default
  // m_card and nothing would ever be shown.
  if (m_content && card.looksLike(m_card)) {
    // Same look: only the rows the buttons act on move on.
    if (auto* entity = qobject_cast<AskEntityCard*>(m_content)) entity->setTargets(card.entry, card.port);
    // Stored even when the look is unchanged, so that card() returns the current rows.
    m_card = card;
    return;
  }
  m_card = card;
  // Both branches need a common pointer type, so the first is cast to QWidget.
  QWidget* next = card.facts ? static_cast<QWidget*>(new AskEntityCard(*card.facts, *m_context.store, card.entry,
                                                                       card.port))
                             : new AskGoneNotice(card.gone);
  if (m_content) {
    m_layout->replaceWidget(m_content, next);
    delete m_content;
  } else {
    m_layout->addWidget(next);
  }
  m_content = next;
}

void AskMarkerView::refreshLive() {
  if (m_live) {
    m_live->refreshLive();
    return;
  }
  // Computed afresh each time, so a card can turn into a notice when its process ends, and back
  // again.
  showCard(currentCard());
}

AskGoneNotice::AskGoneNotice(const QString& sentence, QWidget* parent) : QWidget(parent), m_sentence(sentence) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* box = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 9);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 9, 12, 9);
  row->setSpacing(8);
  row->addWidget(new SymbolView(QStringLiteral("questionmark.circle"), Theme::textTertiary(), 12), 0, Qt::AlignVCenter);
  // The stretch of 1 gives the sentence all the width that the symbol leaves.
  row->addWidget(new SelectableText(sentence, Fonts::system(12), Theme::textTertiary()), 1);
  layout->addWidget(box);
}
