/*
 * Shows the selected socket in a detail pane: its address, owner, exposure, peers and the owning
 * process's cards. Store signals schedule a single follow step, which reads the selection and
 * either shows an empty message or compares the socket and its owner with what is on screen. A
 * change of either rebuilds the whole column; otherwise the existing widgets are updated in place,
 * each part only when its own data differs. Building leaves some parts empty, so it has to be
 * followed by an update. While visible, the view also makes the socket's owner the selected
 * process.
 */
#include "views/ports/PortDetailView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "models/Loopback.h"
#include "models/SocketInfo.h"
#include "services/Format.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/inspector/CommandLineSection.h"
#include "views/inspector/DetailPane.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorSection.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/LaunchOriginSection.h"
#include "views/inspector/MessageRow.h"
#include "views/inspector/ParentChainSection.h"
#include "views/inspector/PathRow.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/Pasteboard.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/TextBlock.h"
#include "views/kit/Theme.h"
#include "views/kit/PlainText.h"
#include "views/kit/DesktopHandoff.h"

namespace {

// Plain text format is set before the text, so a name or state containing markup is shown
// literally and not rendered as rich text.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

// A row of a card with the standard insets.
QWidget* cardRow(QLayout* content) {
  // The row takes ownership of the layout and, through it, of the widgets already added to it.
  auto* row = new QWidget;
  content->setContentsMargins(14, 9, 14, 9);
  row->setLayout(content);
  return row;
}

QWidget* dot(const QColor& colour) {
  auto* d = new RoundedBox(colour, Qt::transparent, -1);
  d->setFixedSize(5, 5);
  return d;
}

}  // namespace

PortDetailView::PortDetailView(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  m_pane = new DetailPane(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pane);

  // The signals share one scheduled follow(), which reads everything from the store again, so it
  // makes no difference which signal came or in what order. The direct call at the end fills the
  // pane at construction.
  const auto stale = [this] { m_follow.schedule(); };
  connect(&m_store, &ProcessListViewModel::portSelectionChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::portsChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::byPidChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::detailChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::lastRefreshChanged, this, stale);
  follow();
}

PortDetailView::~PortDetailView() = default;

void PortDetailView::setReferenceCard(QWidget* card) {
  // The view owns the card it is given and gives up the earlier one here, later in the event loop
  // rather than at once.
  if (m_referenceCard) m_referenceCard->deleteLater();
  m_referenceCard = card;
  if (card) card->setParent(this);
  // Without this, follow() would find the same socket and owner, skip build(), and the new card
  // would not enter the column.
  m_subject.reset();  // placed by the next build
  follow();
}

// Tests the explicit hidden flag instead of visibility, so sections are also found while the view
// itself is not on screen, but the peers section is skipped while it has no rows.
InspectorSection* PortDetailView::section(const QString& title) const {
  for (InspectorSection* s : m_pane->findChildren<InspectorSection*>())
    if (s->title() == title && !s->isHidden()) return s;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Values

PortDetailView::Exposure PortDetailView::exposure(const QString& localAddress) {
  // Checked first, so a loopback address gets the calm verdict; the wildcard addresses and then
  // other addresses both warn and differ only in wording.
  if (isLoopback(localAddress))
    return {QStringLiteral("checkmark.shield"), Theme::accent(),
            QStringLiteral("Loopback only — not reachable from your network.")};
  if (localAddress == QLatin1String("0.0.0.0") || localAddress == QLatin1String("::") ||
      localAddress == QLatin1String("*"))
    return {QStringLiteral("exclamationmark.triangle"), Theme::warn(),
            QStringLiteral("Bound to every interface (") + localAddress +
                QStringLiteral(") — reachable from your local network.")};
  return {QStringLiteral("exclamationmark.triangle"), Theme::warn(),
          QStringLiteral("Bound to ") + localAddress + QStringLiteral(" — reachable from your local network.")};
}

// Joins the local endpoint, the peer if there is one, the state and the owner's running time. The
// time runs up to the last refresh and not to the current moment, so it matches the age of the
// other data shown.
QString PortDetailView::summary(const PortEntry& port, const std::optional<ProcessEntry>& owner,
                                const QDateTime& lastRefresh) {
  QStringList parts{SocketInfo::endpoint(port.localAddress, port.localPort)};
  // Either half is enough: a port other than 0, or an address that is neither empty nor "*". A
  // socket with no peer therefore gets no arrow.
  const bool remoteKnown =
      port.remotePort != 0 || (port.remoteAddress != QLatin1String("*") && !port.remoteAddress.isEmpty());
  if (!port.isListening && remoteKnown)
    parts.append(QStringLiteral("→ ") + SocketInfo::endpoint(port.remoteAddress, port.remotePort));
  parts.append(port.isListening ? QStringLiteral("listening") : port.state.toLower());
  if (owner)
    parts.append(QStringLiteral("owner running ") +
                 Format::duration(double(owner->startTime.msecsTo(lastRefresh)) / 1000.0));
  return parts.join(QStringLiteral(" · "));
}

// A socket with a peer is titled by that peer, others by their local port number.
QString PortDetailView::title(const PortEntry& port) {
  const QString peer = port.remoteText();
  return peer.isEmpty() ? QString::number(port.localPort) : peer;
}

// The socket's own owner state decides first. Only for a socket with a process does the listed
// entry matter: one that is not accessible needs root, while an accessible or unlisted one gives
// "Not available".
QString PortDetailView::unavailable(const PortEntry& port, const std::optional<ProcessEntry>& owner) {
  switch (port.owner) {
    case PortOwner::needsRoot: return QStringLiteral("Requires root");
    case PortOwner::noProcess: return QStringLiteral("No process");
    case PortOwner::process: break;
  }
  return owner && !owner->isAccessible ? QStringLiteral("Requires root") : QStringLiteral("Not available");
}

bool PortDetailView::canOpenInBrowser(const PortEntry& port) {
  return port.isListening && port.proto == QLatin1String("TCP");
}

QUrl PortDetailView::browserUrl(const PortEntry& port) {
  // A server bound to one address answers only there; one bound to every interface answers
  // on loopback too.
  const QString& address = port.localAddress;
  QString host;
  // Has to come before the colon test, since "::" would otherwise be taken for a literal IPv6
  // host.
  if (address.isEmpty() || address == QLatin1String("0.0.0.0") || address == QLatin1String("::") ||
      address == QLatin1String("*")) {
    host = QStringLiteral("localhost");
  } else if (address.contains(QLatin1Char(':'))) {
    QString literal = address;
    literal.replace(QLatin1Char('%'), QStringLiteral("%25"));  // a zone id is escaped in a URL
    host = QLatin1Char('[') + literal + QLatin1Char(']');
  } else {
    host = address;
  }
  // Strict parsing turns a malformed address into an invalid URL instead of a repaired one; the
  // click handler in actions() tests for that.
  return QUrl(QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(port.localPort), QUrl::StrictMode);
}

// Rules out pid 1, 0 and negative values, which name the init process or, for a Unix kill, whole
// groups of processes, and also this application itself.
bool PortDetailView::canKill(qint32 pid, qint32 myPID) { return pid >= 2 && pid != myPID; }

QString PortDetailView::startedText(const QDateTime& start) { return Format::dateTime(start); }

// Looks the pid up in the store's current list. An empty result means that the process is not
// listed, which callers show as missing facts and not as an error.
std::optional<ProcessEntry> PortDetailView::owner(const PortEntry& port) const {
  const auto it = m_store.byPid().constFind(port.pid);
  if (it == m_store.byPid().cend()) return std::nullopt;
  return *it;
}

std::optional<ProcessDetail> PortDetailView::detail(const std::optional<ProcessEntry>& owner) const {
  // A detail the store still holds for another process, or for an earlier holder of the pid,
  // is never shown here.
  if (!owner) return std::nullopt;
  return m_store.detailOf(owner->identity());
}

// Gathers what the owner and process cards depend on into one comparable value. update() compares
// it with the last one to decide whether a card must be remade, so a fact newly shown there has to
// be added here as well.
PortDetailView::OwnerFacts PortDetailView::facts(const PortEntry& port, const std::optional<ProcessEntry>& owner,
                                                 const std::optional<ProcessDetail>& detail) const {
  OwnerFacts f;
  f.processName = port.processName;
  f.user = port.user;
  f.uid = port.uid;
  if (owner) {
    f.name = owner->name;
    f.path = owner->path;
    f.signature = owner->signature;
  }
  if (detail) f.workingDirectory = detail->workingDirectory;
  f.unavailable = unavailable(port, owner);
  return f;
}

// ---------------------------------------------------------------------------------------------
// Following the store

void PortDetailView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The owner is not selected while the view is hidden, so following again here makes up for it.
  follow();
}

void PortDetailView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The content goes: when it comes back it makes its owner the selection again.
  m_taskProcess.reset();
}

// Runs on each scheduled change. With no socket it clears what is remembered and shows a message;
// with one it builds if needed and then updates.
void PortDetailView::follow() {
  const std::optional<PortEntry> port = m_store.selectedPort();
  if (!port) {
    // Forgotten along with the column, so that selecting the same socket again starts from the top
    // and selects its owner anew.
    m_shown.reset();
    m_subject.reset();
    m_taskProcess.reset();
    if (m_referenceCard) m_referenceCard->hide();
    // A selected socket that went says so, as the process inspector does, rather than that
    // nothing is selected.
    if (const std::optional<QString> gone = m_store.portSelection()) {
      // The pid is read from the part of the selection's id before the first "/". If that process
      // is no longer listed, its exit is the explanation; if it is still there, or no positive pid
      // can be read, only the socket is reported closed.
      bool isPid = false;
      const qint32 pid = gone->section(QLatin1Char('/'), 0, 0).toInt(&isPid);
      if (isPid && pid > 0 && !m_store.byPid().contains(pid))
        m_pane->showEmpty(QStringLiteral("xmark.circle"), QStringLiteral("Process Exited"),
                          QStringLiteral("PID ") + QString::number(pid) + QStringLiteral(" is no longer running."));
      else
        m_pane->showEmpty(QStringLiteral("xmark.circle"), QStringLiteral("Port Closed"),
                          QStringLiteral("The selected socket is no longer open."));
      return;
    }
    m_pane->showEmpty(QStringLiteral("network"), QStringLiteral("No Selection"),
                      QStringLiteral("Select a port to inspect it."));
    return;
  }
  const std::optional<ProcessEntry> owner = this->owner(*port);
  // Kept to a visible view, so a hidden one does not change the process selection behind another
  // view.
  if (isVisible()) selectOwner(*port, owner);
  // The owner's identity is part of the comparison, so the column is also rebuilt when the same
  // socket gains, loses or changes its owner.
  const Subject subject{port->id(), owner ? std::optional(owner->identity()) : std::nullopt};
  if (m_subject != subject || !m_pane->isShowingColumn()) {
    m_subject = subject;
    build(*port, owner);
  }
  // Runs after a build too, as that leaves the owner slot, the timing values, the process card and
  // the peers without content.
  update(*port, owner);
}

void PortDetailView::selectOwner(const PortEntry& port, const std::optional<ProcessEntry>& owner) {
  // The owner as it is listed now; a pid taken by another process names that other process.
  const ProcessIdentity target = owner ? owner->identity() : ProcessIdentity{port.pid, {}};
  // Selects each owner once: later refreshes with the same target stop here, so a process the user
  // has selected elsewhere meanwhile is not overridden.
  if (m_taskProcess == target || !port.hasProcess()) return;
  // Recorded before the timer fires, so another follow() in between does not queue the same
  // selection twice.
  m_taskProcess = target;
  // Waits for the event loop, so the store's selection is not changed from within follow(). With
  // this view as context, the call is dropped if the view is destroyed first.
  QTimer::singleShot(0, this, [this, target] {
    // Dropped when the owner changed or the content went meanwhile.
    const std::optional<PortEntry> now = m_store.selectedPort();
    if (m_taskProcess != target || !now || now->pid != target.pid || !isVisible()) return;
    m_store.setSelectedProcess(target);
  });
}

void PortDetailView::build(const PortEntry& port, const std::optional<ProcessEntry>& owner) {
  QScrollBar* bar = m_pane->scrollArea()->verticalScrollBar();
  // m_shown still holds the previous socket here, because update() replaces it only after the
  // build. The position is kept when the same socket is rebuilt, for example for a new owner, and
  // another socket starts at the top.
  const int scroll = m_shown && m_shown->id() == port.id() ? bar->value() : 0;
  // The reference card outlives every rebuild.
  if (m_referenceCard) {
    m_pane->column()->removeWidget(m_referenceCard);
    m_referenceCard->setParent(this);
    m_referenceCard->hide();
  }
  m_pane->clearColumn();
  // The widgets that showed these values are gone. If the old values stayed, update() could find
  // them equal and leave the new, empty parts unfilled.
  m_ownerShown.reset();
  m_processShown.reset();
  m_peerRows.clear();

  QVBoxLayout* column = m_pane->column();
  column->addWidget(header(port, owner));
  // Holds the owner card's place in the column, so update() can swap the card without disturbing
  // its neighbours.
  m_ownerSlot = new QWidget;
  auto* ownerLayout = new QVBoxLayout(m_ownerSlot);
  ownerLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_ownerSlot);
  column->addWidget(actions(port, owner));
  column->addWidget(exposureCard(port));
  if (m_referenceCard) {
    column->addWidget(m_referenceCard);
    m_referenceCard->show();
  }
  // Starts hidden to agree with the cleared m_peerRows: with no peers update() sees no difference
  // and leaves the section alone.
  m_peers = new InspectorSection(QStringLiteral("Peers"));
  m_peers->hide();
  column->addWidget(m_peers);
  // The owner's cards from the process inspector; their links go to the Processes view.
  const auto openProcess = [this](qint32 pid) {
    m_store.revealProcess(pid);
  };
  const std::optional<ProcessDetail> detail = this->detail(owner);
  const QString unavailable = PortDetailView::unavailable(port, owner);
  // A socket no process can be seen holding has no process to load: its cards say why.
  const auto ownerless = [&unavailable](const QString& title) {
    auto* card = new InspectorSection(title);
    card->addRow(new MessageRow(unavailable, Theme::textSecondary()));
    return card;
  };
  // Cleared because the sections they pointed to went with the old column. They stay null for a
  // socket without a process, and update() tests for that.
  m_commandLine = nullptr;
  m_launchOrigin = nullptr;
  if (port.hasProcess()) {
    column->addWidget(new ParentChainSection(m_store, port.pid, QStringLiteral("Opened By"), openProcess));
    m_commandLine = new CommandLineSection(detail, unavailable);
    column->addWidget(m_commandLine);
  } else {
    column->addWidget(ownerless(QStringLiteral("Opened By")));
    column->addWidget(ownerless(QStringLiteral("Command Line")));
  }
  column->addWidget(timing());
  m_processCard = new InspectorSection(QStringLiteral("Process"));
  column->addWidget(m_processCard);
  if (port.hasProcess()) {
    m_launchOrigin = new LaunchOriginSection(detail, openProcess);
    m_launchOrigin->setOpenLaunchItem([this](const QString& path) {
      m_store.setMode(AppMode::launchAgents);
      m_store.setLaunchSelection(path);
    });
    column->addWidget(m_launchOrigin);
  } else {
    column->addWidget(ownerless(QStringLiteral("Launch Origin")));
  }
  m_pane->showColumn();
  // Restored from the event loop, once the new column can have been laid out; before that the
  // bar's range may be too short and would clamp the value. The bar is the context, so nothing
  // runs if it is gone.
  if (scroll > 0) QTimer::singleShot(0, bar, [bar, scroll] { bar->setValue(scroll); });
}

// Brings the built column up to date without recreating it, which keeps the scroll position and
// leaves unchanged parts untouched.
void PortDetailView::update(const PortEntry& port, const std::optional<ProcessEntry>& owner) {
  m_shown = port;
  const std::optional<ProcessDetail> detail = this->detail(owner);
  const QString unavailable = PortDetailView::unavailable(port, owner);
  const QDateTime refreshed = m_store.lastRefresh();
  // Set on every update, because the running time in it moves on with each refresh.
  m_summary->setText(summary(port, owner, refreshed));

  const OwnerFacts shown = facts(port, owner, detail);
  // The owner card is made again only for what it shows (a signature read, a new icon).
  OwnerFacts cardFacts = shown;
  // The owner card does not show the directory, so its arrival with the process detail remakes
  // only the process card.
  cardFacts.workingDirectory.reset();
  if (m_ownerShown != cardFacts) {
    m_ownerShown = cardFacts;
    // Taking an item out of a layout does not delete its widget, so both are deleted here. On the
    // first update after a build the slot is empty and there is nothing to take.
    if (QLayoutItem* old = m_ownerSlot->layout()->takeAt(0)) {
      delete old->widget();
      delete old;
    }
    m_ownerSlot->layout()->addWidget(ownerCard(port, owner));
  }
  if (m_processShown != shown) {
    m_processShown = shown;
    fillProcessCard(port, owner, detail, unavailable);
  }

  // Only a listening socket is asked for peers. For others the empty list hides the section again
  // if it had rows.
  const QList<PortEntry> peers = port.isListening ? m_store.peers(port) : QList<PortEntry>();
  if (peers != m_peerRows) {
    m_peerRows = peers;
    fillPeers(peers);
  }

  // These sections take new detail in place, so detail that loads after the build needs no
  // rebuild.
  if (m_commandLine) m_commandLine->setProcessDetail(detail, unavailable);
  if (m_launchOrigin) m_launchOrigin->setProcessDetail(detail);

  const QString none = port.hasProcess() ? PortDetailView::unavailable(port, std::nullopt) : unavailable;
  const QString started = owner ? startedText(owner->startTime) : none;
  const QString running =
      owner ? Format::duration(double(owner->startTime.msecsTo(refreshed)) / 1000.0) : none;
  // The start time rarely changes, so its label is normally left alone, while the running time
  // follows the refreshes.
  if (m_started->text() != started) m_started->setText(started);
  if (m_running->text() != running) m_running->setText(running);
}

// ---------------------------------------------------------------------------------------------
// Parts

QWidget* PortDetailView::header(const PortEntry& port, const std::optional<ProcessEntry>& owner) {
  // Made anew with each build, including the summary block that update() writes to afterwards.
  auto* block = new QWidget;
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(5);

  auto* line = new QHBoxLayout;
  line->setSpacing(9);
  const bool loopback = isLoopback(port.localAddress);
  // A connection is known by its peer; its own port is mostly an ephemeral one.
  const bool connection = !port.remoteText().isEmpty();
  // A peer's address and port are much longer than a port number, hence 20 instead of 32. The
  // colour follows the local address: accent for loopback, warning for anything else.
  QLabel* number = plainLabel(title(port), Fonts::monospaced(connection ? 20 : 32, QFont::DemiBold),
                              loopback ? Theme::accent() : Theme::warn());
  number->setTextInteractionFlags(Qt::TextSelectableByMouse);
  number->setObjectName(QStringLiteral("portNumber"));
  line->addWidget(number, 0, Qt::AlignBottom);
  auto* badge = new RoundedBox(Theme::bgElevated(), Theme::stroke(), 5);
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(8, 3, 8, 3);
  badgeLayout->addWidget(plainLabel(port.proto, Fonts::monospaced(10.5), Theme::textSecondary()));
  // Near the number's baseline.
  auto* badgeHolder = new QVBoxLayout;
  // The bottom margin lifts the badge by 7 px, as both are aligned to the bottom of the line but
  // the large digits end above it.
  badgeHolder->setContentsMargins(0, 0, 0, 7);
  badgeHolder->addWidget(badge);
  line->addLayout(badgeHolder);
  line->setAlignment(badgeHolder, Qt::AlignBottom);
  line->addStretch(1);
  stack->addLayout(line);

  m_summary = new TextBlock(summary(port, owner, m_store.lastRefresh()), Fonts::system(11.5), Theme::textSecondary(),
                            Qt::AlignLeft);
  stack->addWidget(m_summary);
  return block;
}

// Shows only what the socket itself knows when no owner is listed: the icon is left out and the
// signature badge gets no value.
QWidget* PortDetailView::ownerCard(const PortEntry& port, const std::optional<ProcessEntry>& owner) {
  auto* card = new RoundedBox(Theme::bgElevated(), Theme::stroke(), 9);
  card->setObjectName(QStringLiteral("ownerCard"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  if (owner) row->addWidget(new ProcessIcon(*owner, 30, 7), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(3);
  // The name comes from the process, so it is isolated to keep right-to-left characters in it from
  // reordering the text around it.
  text->addWidget(plainLabel(isolatedText(port.processName), Fonts::system(13.5, QFont::DemiBold), Theme::textPrimary()));
  text->addWidget(plainLabel((port.hasProcess() ? QStringLiteral("PID ") + QString::number(port.pid) + QStringLiteral(" · ")
                                                 : QString()) +
                                 port.user,
                             Fonts::monospaced(11), Theme::textSecondary()));
  // No process, no package to wait for.
  if (port.hasProcess()) {
    text->addSpacing(3);
    text->addWidget(new SignatureBadge(owner ? owner->signature : std::nullopt), 0, Qt::AlignLeft);
  }
  row->addLayout(text);
  row->addStretch(1);
  return card;
}

// The handlers capture the URL, the endpoint and the process by value. They stay right because
// another socket or owner leads to a rebuild, which makes new buttons.
QWidget* PortDetailView::actions(const PortEntry& port, const std::optional<ProcessEntry>& owner) {
  auto* block = new QWidget;
  auto* row = new QHBoxLayout(block);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  m_open = new InspectorActionLabel(QStringLiteral("Open in Browser"), QStringLiteral("arrow.up.right.square"),
                                    Theme::accent(), Theme::bgApp(), Theme::accent(), true);
  m_open->setEnabled(canOpenInBrowser(port));
  const QUrl url = browserUrl(port);
  connect(m_open, &QAbstractButton::clicked, this, [this, url] {
    if (url.isValid()) DesktopHandoff::openUrl(url, this);
  });
  m_copy = new InspectorActionLabel(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), InspectorActionLabel::neutral());
  const QString endpoint = SocketInfo::endpoint(port.localAddress, port.localPort);
  connect(m_copy, &QAbstractButton::clicked, this, [endpoint] { Pasteboard::copy(endpoint); });
  m_kill = new InspectorActionLabel(QStringLiteral("Terminate"), QStringLiteral("stop.circle"),
                                    InspectorActionLabel::destructive());
  // Decided from the pid alone; a disabled button sends no clicks, so the handler below does not
  // test again.
  m_kill->setEnabled(canKill(port.pid, m_store.myPID()));
  // The owner on screen, never a later holder of its pid.
  const ProcessIdentity process = owner ? owner->identity() : ProcessIdentity{port.pid, {}};
  connect(m_kill, &QAbstractButton::clicked, this, [this, process] { m_store.requestKill(process, false); });
  row->addWidget(m_open, 1);
  row->addWidget(m_copy);
  row->addWidget(m_kill);
  return block;
}

// Depends only on the local address, so it is made during the build and has no part in update().
InspectorSection* PortDetailView::exposureCard(const PortEntry& port) {
  auto* card = new InspectorSection(QStringLiteral("Exposure"));
  const Exposure verdict = exposure(port.localAddress);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  line->addWidget(new SymbolView(verdict.systemImage, verdict.tint, 14), 0, Qt::AlignTop);
  line->addWidget(new TextBlock(verdict.text, Fonts::system(11.5), Theme::textSecondary(), Qt::AlignLeft), 1);
  card->addRow(cardRow(line));
  return card;
}

// Replaces all rows at once; update() calls it only when the list differs. Each row shows the
// remote end, since the local end is the socket being inspected, and the count goes into the
// section's heading, such as "3 connected".
void PortDetailView::fillPeers(const QList<PortEntry>& peers) {
  m_peers->clearRows();
  m_peers->setDetail(QString::number(peers.size()) + QStringLiteral(" connected"));
  for (const PortEntry& peer : peers) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(dot(Theme::info()), 0, Qt::AlignVCenter);
    line->addWidget(new SelectableText(SocketInfo::endpoint(peer.remoteAddress, peer.remotePort),
                                       Fonts::monospaced(11.5), Theme::textPrimary()),
                    1);
    line->addSpacing(8);
    line->addWidget(plainLabel(peer.state, Fonts::system(11), Theme::textSecondary()), 0, Qt::AlignVCenter);
    m_peers->addRow(cardRow(line));
  }
  // An empty list hides the whole section, so no bare heading stays behind after the last peer
  // leaves.
  m_peers->setVisible(!peers.isEmpty());
}

// The two values are created empty and kept as members; the update() that follows the build in the
// same follow() fills them in.
InspectorSection* PortDetailView::timing() {
  auto* card = new InspectorSection(QStringLiteral("Timing"), QStringLiteral("owning process"));
  m_started = new InspectorValue(QString(), Theme::textPrimary());
  m_running = new InspectorValue(QString(), Theme::textPrimary(), true);
  card->addRow(new InspectorRow(QStringLiteral("Process Started"), m_started));
  card->addRow(new InspectorRow(QStringLiteral("Process Running"), m_running));
  return card;
}

// Rebuilds every row from the arguments. The name, pid and user come from the socket and are there
// even without a listed owner, while the package and path need the owner. The working directory
// needs the loaded detail and shows "…" until that arrives.
void PortDetailView::fillProcessCard(const PortEntry& port, const std::optional<ProcessEntry>& owner,
                                     const std::optional<ProcessDetail>& detail, const QString& unavailable) {
  InspectorSection* card = m_processCard;
  card->clearRows();
  card->addRow(new InspectorRow(QStringLiteral("Process"), new InspectorValue(port.processName, Theme::textPrimary())));
  card->addRow(
      new InspectorRow(QStringLiteral("PID"), new InspectorValue(port.pidText(), Theme::textPrimary(), true)));
  card->addRow(new InspectorRow(
      QStringLiteral("User"),
      new InspectorValue(port.user + QStringLiteral(" (") + QString::number(port.uid) + QStringLiteral(")"),
                         Theme::textPrimary(), true)));
  if (port.hasProcess())
    card->addRow(new InspectorRow(QStringLiteral("Package"), new SignatureBadge(owner ? owner->signature : std::nullopt)));
  else
    card->addRow(new InspectorRow(QStringLiteral("Package"), new InspectorValue(unavailable, Theme::textTertiary())));
  // A process whose path is not known reads "Unknown"; a socket without a process gives the reason
  // instead.
  card->addRow(new PathRow(QStringLiteral("Path"), owner ? owner->path : std::nullopt,
                           port.hasProcess() ? QStringLiteral("Unknown") : unavailable,
                           owner ? owner->image : std::nullopt));
  // Nothing is loading for a socket without a process.
  card->addRow(new PathRow(QStringLiteral("Working Directory"), detail ? detail->workingDirectory : std::nullopt,
                           detail || !port.hasProcess() ? unavailable : QStringLiteral("…")));
}
