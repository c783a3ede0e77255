/*
 * Tells the user why the chosen backend cannot answer, what detection found for the command line
 * tools, and which numbered steps set one up. The texts and cards live in a body that sync()
 * throws away and builds again from the store's state, on three store signals and after a retry.
 * The two action buttons stand outside that body, so they survive each rebuild and only the retry
 * button is updated. A retry clears what the store remembers and starts detection, whose changes
 * come back through the same signals.
 */
#include "views/ask/AskUnavailableView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "viewmodels/AskStore.h"
#include "views/kit/LinkButton.h"
#include "views/ask/AskCell.h"
#include "views/ask/AskViewParts.h"
#include "views/kit/Fonts.h"
#include "views/kit/Pasteboard.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

namespace {

// With clicks at 0 and 1000 ms, the label turns back at 1500 ms, half a second after the second
// click; the reset at 2500 ms then changes nothing.
constexpr int kCopiedMs = 1500;

QLabel* selectable(QLabel* label) {
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// The prompt sign is a label of its own, so neither selecting the command nor copying m_command
// takes it along.
CommandRow::CommandRow(const QString& command, QWidget* parent) : QWidget(parent), m_command(command) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 8, 8, 8);
  row->setSpacing(10);
  row->addWidget(AskViewParts::label(QStringLiteral("$"), Fonts::monospaced(12.5), Theme::textTertiary()));
  row->addWidget(selectable(AskViewParts::label(command, Fonts::monospaced(12.5), Theme::textPrimary())));
  row->addStretch(1);
  row->addSpacing(8);
  m_copy = new LinkButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), Theme::textTertiary());
  row->addWidget(m_copy);
  connect(m_copy, &QAbstractButton::clicked, this, &CommandRow::copy);
}

void CommandRow::copy() {
  Pasteboard::copy(m_command);
  // The row is the context object of the timer started next: when the pane is rebuilt and the row
  // deleted within the 1500 ms, the reset is dropped with it.
  setCopied(true);
  // Each copy starts its own reset; the first to end turns the label back.
  QTimer::singleShot(kCopiedMs, this, [this] { setCopied(false); });
}

void CommandRow::setCopied(bool copied) {
  m_copied = copied;
  m_copy->setTitle(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
  m_copy->setSystemImage(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

void CommandRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Theme::stroke(), 1));
  p.setBrush(Theme::bgApp());
  // A pen one pixel wide is centred on its path. Moved in by half a pixel, the path of a 100 pixel
  // wide row runs from 0.5 to 99.5 and its stroke covers 0 to 100; without this the outer half
  // would be clipped.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

AskUnavailableView::AskUnavailableView(AskStore& store, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_store(store), m_hooks(std::move(hooks)) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(22);
  // Built once: a rebuild of the pane keeps them, and so does a host that placed them elsewhere.
  m_actions = new QWidget(this);
  auto* actions = new QHBoxLayout(m_actions);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(10);
  m_retry = new AskBoxButton(7);
  m_retry->setLook(Theme::accent(), Qt::transparent);
  m_retry->row()->setContentsMargins(14, 8, 14, 8);
  m_retry->row()->setSpacing(7);
  m_retry->add(new SymbolView(QStringLiteral("arrow.clockwise"), Theme::bgApp(), 12));
  m_retryLabel = AskViewParts::label(QStringLiteral("Retry detection"), Fonts::system(12.5, QFont::DemiBold), Theme::bgApp());
  m_retry->add(m_retryLabel);
  connect(m_retry, &QAbstractButton::clicked, this, &AskUnavailableView::retry);
  m_settings = new AskBoxButton(7);
  m_settings->setLook(Theme::bgElevated(), Theme::stroke());
  m_settings->row()->setContentsMargins(12, 8, 12, 8);
  m_settings->row()->setSpacing(7);
  m_settings->add(new SymbolView(QStringLiteral("gearshape"), Theme::textPrimary(), 12));
  m_settings->add(AskViewParts::label(QStringLiteral("Open Settings"), Fonts::system(12.5, QFont::Medium), Theme::textPrimary()));
  m_settings->setToolTip(QStringLiteral("Settings › Ask & AI"));
  connect(m_settings, &QAbstractButton::clicked, this, [this] {
    // Tested first, so a host may leave the hook unset; the click then does nothing.
    if (m_hooks.openSettings) m_hooks.openSettings();
  });
  actions->addWidget(m_retry);
  actions->addWidget(m_settings);
  actions->addStretch(1);
  m_column->addWidget(m_actions);
  for (auto signal : {&AskStore::backendChoiceChanged, &AskStore::detectedChanged, &AskStore::isDetectingChanged})
    connect(&m_store, signal, this, &AskUnavailableView::sync);
  // Comes last because sync() writes to m_retry and m_retryLabel and puts the body above m_actions
  // in m_column.
  sync();
}

void AskUnavailableView::sync() {
  // Deleted later: the click that asked for this may still be running inside the old pane.
  if (m_body) {
    m_column->removeWidget(m_body);
    // The old body stays a child of this view until the event loop deletes it. Out of the layout
    // but still visible, it would be painted along with the new one.
    m_body->hide();
    m_body->deleteLater();
  }
  m_body = new QWidget;
  auto* column = new QVBoxLayout(m_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(22);

  const AskAvailability available = m_store.availability();
  const AskBackendChoice choice = m_store.backendChoice();
  // A missing appleStatus callback counts as an unsupported system, so the status card leaves out
  // the on-device row.
  const AppleModelStatus status = m_store.services().appleStatus ? m_store.services().appleStatus()
                                                                 : AppleModelStatus::unsupportedSystem;
  // A choice without a command line tool falls back to claude. The value is used only for the
  // header's texts, and only when the store's availability is not of the unavailable kind.
  const AskBackend tool = commandLineBackend(choice).value_or(AskBackend::claude);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  header->setAlignment(Qt::AlignTop);
  auto* badge = new RoundedBox(Theme::dangerFill(), Theme::dangerStroke(), 9);
  badge->setFixedSize(40, 40);
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(new SymbolView(choice == AskBackendChoice::apple ? QStringLiteral("apple.logo")
                                                                          : QStringLiteral("terminal"),
                                        Theme::danger(), 17),
                         0, Qt::AlignCenter);
  header->addWidget(badge, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  // An unavailable state brings its own title and detail; with every other kind the header says
  // that the tool is missing.
  const bool unavailable = available.kind == AskAvailability::Kind::unavailable;
  m_title = AskViewParts::label(unavailable ? available.title : AskViewTexts::missingTitle(tool),
                                Fonts::system(22, QFont::DemiBold), Theme::textPrimary(), true);
  m_subtitle = AskViewParts::label(unavailable ? available.detail : AskViewTexts::missingSubtitle(tool),
                                   Fonts::system(13.5), Theme::textSecondary(), true);
  texts->addWidget(m_title);
  texts->addWidget(m_subtitle);
  header->addLayout(texts, 1);
  column->addLayout(header);

  // Filled again by statusCard(). It stays empty when no card is built: for the apple choice, or
  // for a command line choice as administrator.
  m_toolRows.clear();
  // As root no tool is searched for or run: search results and install steps would contradict
  // the reason given above, and a retry could not change it.
  const bool administrator = m_store.isAdministrator() && choice != AskBackendChoice::apple;
  // The apple choice never counts as administrator here, so it always gets guidance, though no
  // status card. A command line choice gets both, or neither as administrator.
  if (!administrator) {
    if (choice != AskBackendChoice::apple) column->addWidget(statusCard(choice, status));
    // Set before guidance() is called, which takes its heading, link and steps from this member.
    m_guide = AskViewTexts::guide(choice, status);
    column->addWidget(guidance());
  } else {
    // No guidance is shown, so the steps of an earlier rebuild must not linger in the member.
    m_guide = {};
  }

  m_retryLabel->setText(m_store.isDetecting() ? QStringLiteral("Detecting…") : QStringLiteral("Retry detection"));
  // Matches the guard in retry(): no second detection is asked for while one runs. The signal for
  // isDetecting brings sync() back here to enable the button again.
  m_retry->setEnabled(!m_store.isDetecting());
  m_retry->setVisible(!administrator);
  column->addStretch(1);
  // Index 0 keeps the body above the buttons, and the insertion gives the so far parentless body
  // its owner.
  m_column->insertWidget(0, m_body);
}

QWidget* AskUnavailableView::statusCard(AskBackendChoice choice, AppleModelStatus status) {
  auto* card = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 9);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const AskBackend chosen = commandLineBackend(choice).value_or(AskBackend::claude);
  const QStringList locations = m_store.searchedLocations();
  for (AskBackend tool : allAskBackends()) {
    // Rules stand between tools, not around them: three tools would get two rules.
    if (tool != allAskBackends().first()) column->addWidget(new Rule(Theme::stroke()));
    const auto it = m_store.detected().constFind(tool);
    // A tool without an entry is passed on as nullopt rather than as a default AskDetectedCLI, so
    // toolRow() can tell it from a recorded result.
    const std::optional<AskDetectedCLI> entry =
        it == m_store.detected().cend() ? std::nullopt : std::optional<AskDetectedCLI>(*it);
    const AskViewTexts::ToolRow row =
        AskViewTexts::toolRow(tool, chosen, entry, m_store.isDetecting(), locations, m_store.services().home);
    m_toolRows.append(row);
    column->addWidget(statusRow(row));
  }
  // sync() builds this card only when the choice is not apple, so this row offers the on-device
  // model as an alternative, and only when it can be used.
  if (status == AppleModelStatus::available) {
    column->addWidget(new Rule(Theme::stroke()));
    const AskViewTexts::ToolRow row{
        QStringLiteral("On-device model"),
        {QStringLiteral("Available"), Theme::accent(), Theme::accentDim()},
        QStringLiteral("on-device"),
        QStringLiteral("Answers on this computer, so nothing leaves it. Choose it in Settings › Ask & AI.")};
    m_toolRows.append(row);
    column->addWidget(statusRow(row));
  }
  return card;
}

QWidget* AskUnavailableView::statusRow(const AskViewTexts::ToolRow& row) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(6);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  line->addWidget(new AskDot(row.chip.tint));
  // A name with a space, such as "On-device model", is set as prose in the system font; one
  // without is set in monospace like a command.
  const bool spaced = row.name.contains(QLatin1Char(' '));
  line->addWidget(AskViewParts::label(row.name, spaced ? Fonts::system(13, QFont::DemiBold) : Fonts::monospaced(13, QFont::DemiBold),
                                      Theme::textPrimary()));
  auto* chip = new RoundedBox(row.chip.fill, Qt::transparent, 6);
  auto* chipLayout = new QHBoxLayout(chip);
  chipLayout->setContentsMargins(7, 2, 7, 2);
  chipLayout->addWidget(AskViewParts::label(row.chip.text, Fonts::system(10.5, QFont::Medium), row.chip.tint));
  // Holds the chip at the size of its text, leaving the spare width of the line to the trailing
  // cell.
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  line->addWidget(chip);
  line->addSpacing(8);
  // Long text is cut in the middle, so its start and end stay readable; the tooltip carries the
  // whole of it.
  auto* trailing = new AskCell(row.trailing, Fonts::monospaced(11), Theme::textTertiary(), 0, Qt::AlignLeft, Qt::ElideMiddle);
  trailing->setToolTip(plainToolTip(row.trailing));
  line->addWidget(trailing, 1);
  column->addLayout(line);
  auto* detail = selectable(AskViewParts::label(row.detail, Fonts::system(12), Theme::textSecondary(), true));
  detail->setContentsMargins(14, 0, 0, 0);
  column->addWidget(detail);
  return box;
}

QWidget* AskUnavailableView::guidance() {
  auto* card = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 9);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);
  auto* heading = new QHBoxLayout;
  heading->addWidget(AskViewParts::label(m_guide.heading, Fonts::system(13, QFont::DemiBold), Theme::textSecondary()));
  heading->addStretch(1);
  // The previous link belonged to the body being deleted, and a guide without a link title makes
  // no new one.
  m_link = nullptr;
  if (m_guide.linkTitle) {
    m_link = new LinkButton(*m_guide.linkTitle, QStringLiteral("arrow.up.forward.square"), Theme::info());
    // Copied into the handler because m_guide is replaced at each rebuild; the link keeps opening
    // the address it was made for.
    const QUrl url = m_guide.url;
    connect(m_link, &QAbstractButton::clicked, this, [this, url] {
      if (m_hooks.openLink) m_hooks.openLink(url);
    });
    heading->addWidget(m_link);
  }
  column->addLayout(heading);
  for (qsizetype i = 0; i < m_guide.steps.size(); ++i) {
    const AskViewTexts::Step& step = m_guide.steps.at(i);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);
    auto* number = new RoundedBox(Theme::bgApp(), Theme::stroke(), 6);
    number->setFixedSize(22, 22);
    auto* numberLayout = new QHBoxLayout(number);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    numberLayout->addWidget(AskViewParts::label(QString::number(i + 1), Fonts::system(11, QFont::DemiBold), Theme::textSecondary()),
                            0, Qt::AlignCenter);
    row->addWidget(number, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto* title = AskViewParts::label(step.title, Fonts::system(13, QFont::DemiBold), Theme::textPrimary(), true);
    title->setContentsMargins(0, 2, 0, 0);
    texts->addWidget(title);
    // Command and note are both optional: a step with neither shows just its number and title.
    if (step.command) texts->addWidget(new CommandRow(*step.command));
    if (step.note) texts->addWidget(AskViewParts::label(*step.note, Fonts::system(12), Theme::textSecondary(), true));
    row->addLayout(texts, 1);
    column->addLayout(row);
  }
  return card;
}

void AskUnavailableView::retry() {
  if (m_store.isDetecting()) return;
  // Both are forgotten before detection starts, so that it does not begin with what the store
  // remembered from the last attempt.
  m_store.forgetResolved();
  m_store.forgetVersions();
  m_store.detectProviders();
  // Also picks up what sync() reads but none of the connected signals is named for, such as the
  // on-device model's status.
  sync();
}

QString AskUnavailableView::titleText() const { return m_title->text(); }
QString AskUnavailableView::subtitleText() const { return m_subtitle->text(); }
QString AskUnavailableView::retryTitle() const { return m_retryLabel->text(); }
// Searches the current body only, so rows of a hidden body still waiting for deletion are not
// returned. The pointers last until a later sync() replaces this body.
QList<CommandRow*> AskUnavailableView::commandRows() const { return m_body->findChildren<CommandRow*>(); }
