/*
 * Shows the page of a chat without turns: a hero with the provider and its badges, and below it
 * cards of example questions that are sent when clicked. The constructor builds all of it once,
 * and hero and suggestions create the widgets that sync later fills. sync runs at the end of
 * construction and on the store's backend, detection and section signals, setting texts, colours
 * and which badges show. A click on a question goes through ask, which checks the store at that
 * moment and sends to the selected chat.
 */
#include "views/ask/AskEmptyState.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "viewmodels/AskStore.h"
#include "views/ask/AskCell.h"
#include "views/ask/AskViewParts.h"
#include "views/ask/AskViewTexts.h"
#include "views/kit/Fonts.h"
#include "views/kit/IconTile.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

// A wrapping text at most its maximum width, centred, that grows as tall as its lines.
QHBoxLayout* centred(QWidget* widget) {
  // The stretches have factor 0 and the widget 1, so the widget takes the width first, and the
  // stretches share what is left once it reaches its maximum. With a maximum of 640 in a row of
  // 760, each side gets 60.
  auto* row = new QHBoxLayout;
  row->addStretch(0);
  row->addWidget(widget, 1);
  row->addStretch(0);
  return row;
}

}  // namespace

// The row is a button that paints its own background and holds a label and an arrow as children;
// it is the whole area, not the text, that reacts to the pointer.
AskSuggestionRow::AskSuggestionRow(const QString& question, QWidget* parent)
    : QAbstractButton(parent), m_question(question) {
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(8);
  auto* text = AskViewParts::label(question, Fonts::system(12.5), Theme::textPrimary(), true);
  // Without this the label would be the widget under the pointer and take the mouse events meant
  // for the button.
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(text, 1);
  m_arrow = new SymbolView(QStringLiteral("arrow.up.right"), Theme::textTertiary(), 10.5);
  m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(m_arrow, 0, Qt::AlignTop);
  m_arrow->setContentsMargins(0, 2, 0, 0);
}

// Replaces the button's own drawing altogether. The label and arrow are child widgets and are
// painted on top afterwards.
void AskSuggestionRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(m_hovering ? Theme::bgElevated() : Theme::bgRowAlt());
  p.drawRoundedRect(QRectF(rect()), 6, 6);
}

void AskSuggestionRow::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // The flag is for paintEvent, which picks the fill from it, hence the update at the end. The
  // arrow is recoloured directly because it draws itself.
  m_hovering = true;
  m_arrow->set(QStringLiteral("arrow.up.right"), Theme::accent());
  update();
}

void AskSuggestionRow::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  m_hovering = false;
  m_arrow->set(QStringLiteral("arrow.up.right"), Theme::textTertiary());
  update();
}

// A capability badge: a symbol and a title on a rounded fill.
class AskEmptyState::Badge : public RoundedBox {
 public:
  // A badge tinted with the warning colour gets a border of that colour at 0.3 opacity; other
  // tints get the standard stroke.
  Badge(const QString& title, const QString& symbol, const QColor& tint, const QColor& fill)
      : RoundedBox(fill, tint == Theme::warn() ? Theme::withAlpha(tint, 0.3) : Theme::stroke(), 6), m_title(title) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    row->addWidget(new SymbolView(symbol, tint, 11));
    row->addWidget(AskViewParts::label(title, Fonts::system(11.5, QFont::Medium), tint));
    // Fixed in both directions, so the badge keeps to its content's size when the row around it
    // has room to spare.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QString title() const { return m_title; }

 private:
  QString m_title;
};

const QList<AskEmptyState::Topic>& AskEmptyState::topics() {
  // Built on the first call and kept for the life of the program, so references to its topics stay
  // valid, and the colours are those Theme gave at that first call.
  static const QList<Topic> list = {
      {QStringLiteral("Ports"), QStringLiteral("point.3.connected.trianglepath.dotted"), Theme::info(), Theme::infoDim(),
       {QStringLiteral("What's listening on port 3000?"), QStringLiteral("How many ports are open?"),
        QStringLiteral("Which ports accept outside connections?")}},
      {QStringLiteral("Performance & heat"), QStringLiteral("flame"), Theme::warn(), Theme::warnDim(),
       {QStringLiteral("Why is my computer hot?"), QStringLiteral("What's using the most memory?"),
        QStringLiteral("Is anything stuck near 100% CPU?")}},
      {QStringLiteral("Security"), QStringLiteral("shield"), Theme::accent(), Theme::accentDim(),
       {QStringLiteral("Which running programs come from no package?"), QStringLiteral("Explain my triage findings"),
        QStringLiteral("What starts automatically at login?")}},
  };
  return list;
}

AskEmptyState::AskEmptyState(AskStore& store, std::function<QString()> snapshot, QWidget* parent)
    : QScrollArea(parent), m_store(store), m_snapshot(std::move(snapshot)) {
  setFrameShape(QFrame::NoFrame);
  // The page follows the viewport's width, so texts wrap to it instead of needing the horizontal
  // bar that is turned off below. When the content is taller than the viewport, the page scrolls
  // vertically.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);

  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(24, 24, 24, 24);
  // Equal stretches above and below keep the content in the middle while there is spare height.
  outer->addStretch(1);
  auto* middle = new QHBoxLayout;
  auto* content = new QWidget;
  content->setMaximumWidth(760);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(36);
  // Both builders must run before sync, which writes to the labels, dot and badges that hero
  // creates without checking for null.
  column->addWidget(hero());
  column->addWidget(suggestions());
  middle->addStretch(0);
  middle->addWidget(content, 1);
  middle->addStretch(0);
  outer->addLayout(middle);
  outer->addStretch(1);
  setWidget(page);

  // flightsChanged is not needed here: nothing on the page shows whether an answer is running, and
  // ask checks that when a question is clicked.
  for (auto signal : {&AskStore::backendChoiceChanged, &AskStore::detectedChanged, &AskStore::sectionsChanged})
    connect(&m_store, signal, this, &AskEmptyState::sync);
  sync();
}

QWidget* AskEmptyState::hero() {
  auto* hero = new QWidget;
  auto* column = new QVBoxLayout(hero);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* tile = new IconTile(QStringLiteral("sparkles"), Theme::accent(), Theme::accentDim(),
                            Theme::withAlpha(Theme::accent(), 0.2));
  column->addWidget(tile, 0, Qt::AlignHCenter);
  column->addWidget(AskViewParts::label(QStringLiteral("Ask about this computer"), Fonts::system(28, QFont::DemiBold),
                                        Theme::textPrimary()),
                    0, Qt::AlignHCenter);
  // Created empty, as its text depends on the backend and the sections; sync fills it in.
  m_explainer = AskViewParts::label({}, Fonts::system(14), Theme::textSecondary(), true);
  m_explainer->setAlignment(Qt::AlignHCenter);
  m_explainer->setMaximumWidth(640);
  column->addLayout(centred(m_explainer));
  // The text never changes, so sync just shows or hides the label.
  m_warning = AskViewParts::label(AskViewTexts::codexWarning(), Fonts::system(12.5), Theme::warn(), true);
  m_warning->setAlignment(Qt::AlignHCenter);
  m_warning->setMaximumWidth(640);
  column->addLayout(centred(m_warning));

  auto* badges = new QHBoxLayout;
  badges->setSpacing(8);
  badges->setContentsMargins(0, 6, 0, 0);
  auto* provider = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 7);
  auto* row = new QHBoxLayout(provider);
  row->setContentsMargins(10, 5, 10, 5);
  row->setSpacing(8);
  m_providerDot = new AskDot(Theme::accent());
  row->addWidget(m_providerDot);
  m_provider = AskViewParts::label({}, Fonts::system(12, QFont::DemiBold), Theme::textPrimary());
  row->addWidget(m_provider);
  m_providerDetail = new AskCell({}, Fonts::monospaced(11), Theme::textTertiary(), 0, Qt::AlignLeft, Qt::ElideMiddle);
  // Its natural width, up to 320: an expanding cell in a badge that takes its size hint gets
  // almost nothing and elides the path away.
  m_providerDetail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_providerDetail->setMaximumWidth(320);
  row->addWidget(m_providerDetail, 1);
  badges->addStretch(1);
  badges->addWidget(provider);
  // Both of these badges are made up front and share one place in the row; sync shows one and
  // hides the other.
  m_shellOn = new Badge(QStringLiteral("Shell on"), QStringLiteral("exclamationmark.triangle"), Theme::warn(), Theme::warnDim());
  m_shellOn->setToolTip(AskViewTexts::codexWarning());
  m_toolsOff = new Badge(QStringLiteral("Tools disabled"), QStringLiteral("checkmark.shield"), Theme::textSecondary(),
                         Theme::bgPanel());
  badges->addWidget(m_shellOn);
  badges->addWidget(m_toolsOff);
  // This badge holds for every backend, so no member keeps it and sync leaves it alone.
  badges->addWidget(new Badge(QStringLiteral("Fresh snapshot per question"), QStringLiteral("camera"),
                              Theme::textSecondary(), Theme::bgPanel()));
  badges->addStretch(1);
  column->addLayout(badges);
  return hero;
}

QWidget* AskEmptyState::suggestions() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  QFont caps = Fonts::system(10.5, QFont::DemiBold);
  caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  header->addWidget(AskViewParts::label(QStringLiteral("TRY ASKING"), caps, Theme::textTertiary()));
  header->addStretch(1);
  header->addWidget(AskViewParts::label(QStringLiteral("Click to ask · answers use only the snapshot"),
                                        Fonts::system(11), Theme::textTertiary()));
  column->addLayout(header);

  auto* cards = new QHBoxLayout;
  cards->setSpacing(12);
  // One card per topic, each with the same stretch, so the cards share the width equally.
  for (const Topic& topic : topics()) {
    auto* card = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 9);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(12, 14, 12, 12);
    inner->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(2, 0, 2, 0);
    head->setSpacing(8);
    auto* tile = new RoundedBox(topic.fill, Qt::transparent, 6);
    tile->setFixedSize(22, 22);
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new SymbolView(topic.symbol, topic.tint, 11.5), 0, Qt::AlignCenter);
    head->addWidget(tile);
    head->addWidget(AskViewParts::label(topic.title, Fonts::system(12, QFont::DemiBold), Theme::textPrimary()), 1);
    inner->addLayout(head);
    auto* questions = new QVBoxLayout;
    questions->setSpacing(4);
    for (const QString& question : topic.questions) {
      auto* row = new AskSuggestionRow(question);
      // The question is captured by value, so the handler holds its own copy and does not lean on
      // the loop's reference.
      connect(row, &QAbstractButton::clicked, this, [this, question] { ask(question); });
      m_rows.append(row);
      questions->addWidget(row);
    }
    inner->addLayout(questions);
    // Cards in a row are as tall as the tallest. This stretch takes up the spare height in a
    // shorter one, so its questions stay together under the heading.
    inner->addStretch(1);
    cards->addWidget(card, 1);
  }
  column->addLayout(cards);
  return box;
}

void AskEmptyState::sync() {
  const AskAvailability available = m_store.availability();
  // This one flag drives the warning line and both middle badges, so they cannot contradict each
  // other. Any state other than codex being ready shows "Tools disabled".
  const bool codex = AskViewTexts::readyBackend(available) == AskBackend::codex;
  m_explainer->setText(AskViewTexts::explainer(available, m_store.sections()));
  m_warning->setVisible(codex);
  m_shellOn->setVisible(codex);
  m_toolsOff->setVisible(!codex);
  m_providerDot->setColour(AskViewTexts::providerTint(available));
  // The label is optional; without one the text is cleared, so no earlier provider's name stays
  // behind.
  m_provider->setText(m_store.providerLabel().value_or(QString()));
  m_providerDetail->setText(AskViewTexts::providerDetail(available, m_store.detected()));
  // Read back from the cell, so it must follow the setText above or it would show the previous
  // detail.
  m_providerDetail->setToolTip(plainToolTip(m_providerDetail->text()));
}

void AskEmptyState::ask(const QString& question) {
  // A click that cannot be sent is dropped without a message, and the rows are not disabled to
  // show it. The check has to be made here because the state may have changed since the page was
  // drawn.
  if (!AskViewTexts::usable(m_store.availability()) || m_store.isSending()) return;
  // The snapshot goes along as a function rather than as finished text, so this page never builds
  // it itself.
  m_store.send(question, m_snapshot, m_store.selectedID());
}

QString AskEmptyState::explainerText() const { return m_explainer->text(); }
// isHidden reflects what sync set on the label, even before the page is on screen.
bool AskEmptyState::showsCodexWarning() const { return !m_warning->isHidden(); }
// Relies on sync keeping exactly one of the two badges hidden; middleBadgeToolTip chooses in the
// same way.
QString AskEmptyState::middleBadgeTitle() const { return m_shellOn->isHidden() ? m_toolsOff->title() : m_shellOn->title(); }
QString AskEmptyState::middleBadgeToolTip() const {
  return m_shellOn->isHidden() ? m_toolsOff->toolTip() : m_shellOn->toolTip();
}
QString AskEmptyState::providerText() const { return m_provider->text(); }
QString AskEmptyState::providerDetailText() const { return m_providerDetail->text(); }
QWidget* AskEmptyState::providerDetailCell() const { return m_providerDetail; }
