#include "views/ports/PortDetailView.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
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

namespace {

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

  const auto stale = [this] { schedule(); };
  connect(&m_store, &ProcessListViewModel::portSelectionChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::portsChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::byPidChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::detailChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::lastRefreshChanged, this, stale);
  follow();
}

PortDetailView::~PortDetailView() = default;

void PortDetailView::setReferenceCard(QWidget* card) {
  if (m_referenceCard) m_referenceCard->deleteLater();
  m_referenceCard = card;
  if (card) card->setParent(this);
  m_shown.reset();  // placed by the next build
  follow();
}

InspectorSection* PortDetailView::section(const QString& title) const {
  for (InspectorSection* s : m_pane->findChildren<InspectorSection*>())
    if (s->title() == title && !s->isHidden()) return s;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Values

PortDetailView::Exposure PortDetailView::exposure(const QString& localAddress) {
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

QString PortDetailView::summary(const PortEntry& port, const std::optional<ProcessEntry>& owner,
                                const QDateTime& lastRefresh) {
  QStringList parts{SocketInfo::endpoint(port.localAddress, port.localPort)};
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

QString PortDetailView::unavailable(const std::optional<ProcessEntry>& owner) {
  return owner && !owner->isAccessible ? QStringLiteral("Requires root") : QStringLiteral("Not available");
}

bool PortDetailView::canOpenInBrowser(const PortEntry& port) {
  return port.isListening && port.proto == QLatin1String("TCP");
}

QUrl PortDetailView::browserUrl(const PortEntry& port) {
  return QUrl(QStringLiteral("http://localhost:") + QString::number(port.localPort), QUrl::StrictMode);
}

bool PortDetailView::canKill(qint32 pid, qint32 myPID) { return pid >= 2 && pid != myPID; }

QString PortDetailView::startedText(const QDateTime& start) {
  return QLocale().toString(start.toLocalTime(), QLocale::ShortFormat);
}

std::optional<ProcessEntry> PortDetailView::owner(const PortEntry& port) const {
  const auto it = m_store.byPid().constFind(port.pid);
  if (it == m_store.byPid().cend()) return std::nullopt;
  return *it;
}

std::optional<ProcessDetail> PortDetailView::detail(const PortEntry& port) const {
  // A detail the store still holds for another process is never shown here.
  if (m_store.detail() && m_store.detail()->pid == port.pid) return m_store.detail();
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Following the store

void PortDetailView::schedule() {
  if (m_scheduled) return;
  m_scheduled = true;
  QTimer::singleShot(0, this, [this] {
    m_scheduled = false;
    follow();
  });
}

void PortDetailView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  follow();
}

void PortDetailView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The content goes: when it comes back it makes its owner the selection again.
  m_taskPid.reset();
}

void PortDetailView::follow() {
  const std::optional<PortEntry> port = m_store.selectedPort();
  if (!port) {
    m_shown.reset();
    m_taskPid.reset();
    if (m_referenceCard) m_referenceCard->hide();
    m_pane->showEmpty(QStringLiteral("network"), QStringLiteral("No Selection"),
                      QStringLiteral("Select a port to inspect it."));
    return;
  }
  if (isVisible()) selectOwner(*port);
  build(*port);
}

void PortDetailView::selectOwner(const PortEntry& port) {
  if (m_taskPid == port.pid) return;
  m_taskPid = port.pid;
  const qint32 pid = port.pid;
  QTimer::singleShot(0, this, [this, pid] {
    // Dropped when the pid changed or the content went meanwhile.
    const std::optional<PortEntry> now = m_store.selectedPort();
    if (m_taskPid != pid || !now || now->pid != pid || !isVisible()) return;
    m_store.setSelection(pid);
  });
}

void PortDetailView::build(const PortEntry& port) {
  const std::optional<ProcessEntry> owner = this->owner(port);
  const std::optional<ProcessDetail> detail = this->detail(port);
  const QString unavailable = PortDetailView::unavailable(owner);

  QScrollBar* bar = m_pane->scrollArea()->verticalScrollBar();
  const int scroll = m_shown && m_shown->id() == port.id() ? bar->value() : 0;
  // The reference card outlives every rebuild.
  if (m_referenceCard) {
    m_pane->column()->removeWidget(m_referenceCard);
    m_referenceCard->setParent(this);
    m_referenceCard->hide();
  }
  m_pane->clearColumn();
  m_shown = port;

  QVBoxLayout* column = m_pane->column();
  column->addWidget(header(port, owner));
  column->addWidget(ownerCard(port, owner));
  column->addWidget(actions(port));
  column->addWidget(exposureCard(port));
  if (m_referenceCard) {
    column->addWidget(m_referenceCard);
    m_referenceCard->show();
  }
  const QList<PortEntry> peers = port.isListening ? m_store.peers(port) : QList<PortEntry>();
  if (!peers.isEmpty()) column->addWidget(peerList(peers));
  // The owner's cards from the process inspector; their links go to the Processes view.
  const auto openProcess = [this](qint32 pid) {
    m_store.setMode(AppMode::processes);
    m_store.setSelection(pid);
  };
  column->addWidget(new ParentChainSection(m_store, port.pid, QStringLiteral("Opened By"), openProcess));
  column->addWidget(new CommandLineSection(detail, unavailable));
  column->addWidget(timing(owner));
  column->addWidget(processCard(port, owner, detail, unavailable));
  column->addWidget(new LaunchOriginSection(detail, openProcess));
  m_pane->showColumn();
  if (scroll > 0) QTimer::singleShot(0, bar, [bar, scroll] { bar->setValue(scroll); });
}

// ---------------------------------------------------------------------------------------------
// Parts

QWidget* PortDetailView::header(const PortEntry& port, const std::optional<ProcessEntry>& owner) {
  auto* block = new QWidget;
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(5);

  auto* line = new QHBoxLayout;
  line->setSpacing(9);
  const bool loopback = isLoopback(port.localAddress);
  QLabel* number = plainLabel(QString::number(port.localPort), Fonts::monospaced(32, QFont::DemiBold),
                              loopback ? Theme::accent() : Theme::warn());
  number->setObjectName(QStringLiteral("portNumber"));
  line->addWidget(number, 0, Qt::AlignBottom);
  auto* badge = new RoundedBox(Theme::bgElevated(), Theme::stroke(), 5);
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(8, 3, 8, 3);
  badgeLayout->addWidget(plainLabel(port.proto, Fonts::monospaced(10.5), Theme::textSecondary()));
  // Near the number's baseline.
  auto* badgeHolder = new QVBoxLayout;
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

QWidget* PortDetailView::ownerCard(const PortEntry& port, const std::optional<ProcessEntry>& owner) {
  auto* card = new RoundedBox(Theme::bgElevated(), Theme::stroke(), 9);
  card->setObjectName(QStringLiteral("ownerCard"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  if (owner) row->addWidget(new ProcessIcon(*owner, 30, 7), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(3);
  text->addWidget(plainLabel(isolatedText(port.processName), Fonts::system(13.5, QFont::DemiBold), Theme::textPrimary()));
  text->addWidget(plainLabel(QStringLiteral("PID ") + QString::number(port.pid) + QStringLiteral(" · ") + port.user,
                             Fonts::monospaced(11), Theme::textSecondary()));
  text->addSpacing(3);
  auto* signature = new SignatureBadge(owner ? owner->signature : std::nullopt);
  text->addWidget(signature, 0, Qt::AlignLeft);
  row->addLayout(text);
  row->addStretch(1);
  return card;
}

QWidget* PortDetailView::actions(const PortEntry& port) {
  auto* block = new QWidget;
  auto* row = new QHBoxLayout(block);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  m_open = new InspectorActionLabel(QStringLiteral("Open in Browser"), QStringLiteral("arrow.up.right.square"),
                                    Theme::accent(), Theme::bgApp(), Theme::accent(), true);
  m_open->setEnabled(canOpenInBrowser(port));
  const QUrl url = browserUrl(port);
  connect(m_open, &QAbstractButton::clicked, this, [url] {
    if (url.isValid()) QDesktopServices::openUrl(url);
  });
  m_copy = new InspectorActionLabel(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), InspectorActionLabel::neutral());
  const QString endpoint = SocketInfo::endpoint(port.localAddress, port.localPort);
  connect(m_copy, &QAbstractButton::clicked, this, [endpoint] { Pasteboard::copy(endpoint); });
  m_kill = new InspectorActionLabel(QStringLiteral("Kill"), QStringLiteral("stop.circle"),
                                    InspectorActionLabel::destructive());
  m_kill->setEnabled(canKill(port.pid, m_store.myPID()));
  const qint32 pid = port.pid;
  connect(m_kill, &QAbstractButton::clicked, this, [this, pid] { m_store.requestKill(pid, false); });
  row->addWidget(m_open, 1);
  row->addWidget(m_copy);
  row->addWidget(m_kill);
  return block;
}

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

InspectorSection* PortDetailView::peerList(const QList<PortEntry>& peers) {
  auto* card =
      new InspectorSection(QStringLiteral("Peers"), QString::number(peers.size()) + QStringLiteral(" connected"));
  for (const PortEntry& peer : peers) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(dot(Theme::info()), 0, Qt::AlignVCenter);
    line->addWidget(new SelectableText(SocketInfo::endpoint(peer.remoteAddress, peer.remotePort),
                                       Fonts::monospaced(11.5), Theme::textPrimary()),
                    1);
    line->addSpacing(8);
    line->addWidget(plainLabel(peer.state, Fonts::system(11), Theme::textSecondary()), 0, Qt::AlignVCenter);
    card->addRow(cardRow(line));
  }
  return card;
}

InspectorSection* PortDetailView::timing(const std::optional<ProcessEntry>& owner) {
  auto* card = new InspectorSection(QStringLiteral("Timing"), QStringLiteral("owning process"));
  const QString none = unavailable(std::nullopt);
  const QString started = owner ? startedText(owner->startTime) : none;
  const QString running =
      owner ? Format::duration(double(owner->startTime.msecsTo(m_store.lastRefresh())) / 1000.0) : none;
  card->addRow(new InspectorRow(QStringLiteral("Process Started"), new InspectorValue(started, Theme::textPrimary())));
  card->addRow(
      new InspectorRow(QStringLiteral("Process Running"), new InspectorValue(running, Theme::textPrimary(), true)));
  return card;
}

InspectorSection* PortDetailView::processCard(const PortEntry& port, const std::optional<ProcessEntry>& owner,
                                              const std::optional<ProcessDetail>& detail, const QString& unavailable) {
  auto* card = new InspectorSection(QStringLiteral("Process"));
  card->addRow(new InspectorRow(QStringLiteral("Process"), new InspectorValue(port.processName, Theme::textPrimary())));
  card->addRow(
      new InspectorRow(QStringLiteral("PID"), new InspectorValue(QString::number(port.pid), Theme::textPrimary(), true)));
  card->addRow(new InspectorRow(
      QStringLiteral("User"),
      new InspectorValue(port.user + QStringLiteral(" (") + QString::number(port.uid) + QStringLiteral(")"),
                         Theme::textPrimary(), true)));
  card->addRow(new InspectorRow(QStringLiteral("Signature"), new SignatureBadge(owner ? owner->signature : std::nullopt)));
  card->addRow(new PathRow(QStringLiteral("Path"), owner ? owner->path : std::nullopt, QStringLiteral("Unknown")));
  card->addRow(new PathRow(QStringLiteral("Working Directory"), detail ? detail->workingDirectory : std::nullopt,
                           detail ? unavailable : QStringLiteral("…")));
  return card;
}
