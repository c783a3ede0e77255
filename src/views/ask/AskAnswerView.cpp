/*
 * Builds the widget for one turn from a stored message: the constructor makes either a failure
 * card or a markdown view, then puts the meta row of provenance and buttons under it. Both
 * builders read m_message, so it is set before they run. A failure leaves m_markdown null, and the
 * calls about reading and making treat that as nothing left to do. The context panel is built at
 * its first opening and from then on only hidden and shown. Copying works from the stored message,
 * not from the widgets.
 */
#include "views/ask/AskAnswerView.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include "models/AskMarkup.h"
#include "services/AskFormat.h"
#include "views/ask/AskCell.h"
#include "views/kit/LinkButton.h"
#include "views/ask/AskMarkdownView.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/Pasteboard.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr int kCopiedMs = 1500;

// The failure card's retry: symbol and word in the danger colour, outlined.
class OutlinedRetry : public QAbstractButton {
 public:
  OutlinedRetry() {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Retry"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  // Width is 9 of padding, the symbol, a gap of 5, the word and 9 of padding again, hence the 18.
  // paintEvent places symbol and word with the same numbers, so change both together.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font12());
    const int symbol = Symbols::boxSize(11);
    return {symbol + 5 + qCeil(metrics.horizontalAdvance(QStringLiteral("Retry"))) + 18,
            std::max(symbol, qCeil(metrics.height())) + 8};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::dangerStroke(), 1));
    painter.setBrush(isDown() ? Theme::dangerFill() : Qt::transparent);
    // Inset by half a pixel so that the 1-pixel outline fills whole pixels and stays inside the
    // widget instead of being clipped at its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    const int symbol = Symbols::boxSize(11);
    const QRectF box(9, (height() - symbol) / 2.0, symbol, symbol);
    Symbols::paint(painter, box, QStringLiteral("arrow.clockwise"), Theme::danger(), 11);
    painter.setFont(font12());
    painter.setPen(Theme::danger());
    // The 14 is the gap of 5 plus the right padding of 9, which leaves exactly the word's measured
    // width at the hinted size.
    painter.drawText(QRectF(box.right() + 5, 0, width() - box.right() - 14, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("Retry"));
  }

 private:
  static QFont font12() { return Fonts::system(12, QFont::DemiBold); }
};

// The timer is tied to `context`: if that object is destroyed first, `work` never runs. Callers
// may therefore capture the object they pass as context.
void defaultLater(int ms, QObject* context, std::function<void()> work) {
  QTimer::singleShot(ms, context, std::move(work));
}

}  // namespace

AskAnswerView::AskAnswerView(const ChatMessage& message, ProcessListViewModel& store, bool canRetry,
                             std::function<void()> onRetry)
    : AskAnswerView(message, store, canRetry, std::move(onRetry), Options()) {}

// `options` is taken by value so that its functions can be moved out. An empty `later` falls back
// to the QTimer version, so m_later can be called without a check.
AskAnswerView::AskAnswerView(const ChatMessage& message, ProcessListViewModel& store, bool canRetry,
                             std::function<void()> onRetry, Options options, QWidget* parent)
    : QWidget(parent),
      m_message(message),
      m_onRetry(std::move(onRetry)),
      m_later(options.later ? std::move(options.later) : Later(defaultLater)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // A failure's text never reaches the markdown view; the role alone decides, even when the text
  // holds markup.
  if (message.role == ChatMessage::Role::failure) {
    layout->addWidget(failureCard(canRetry));
  } else {
    m_markdown = new AskMarkdownView(message.text, store, message.snapshot, std::move(options.external),
                                     options.inTurns ? AskMarkdownView::Making::inTurns : AskMarkdownView::Making::atOnce);
    connect(m_markdown, &AskMarkdownView::answerRead, this, &AskAnswerView::answerRead);
    layout->addWidget(m_markdown);
  }
  layout->addWidget(metaRow(canRetry));
  // Given more room than a partly made answer needs, the room stays below it.
  if (options.inTurns) layout->addStretch(1);
}

// A failure has no blocks to make and counts as complete from the start.
bool AskAnswerView::isComplete() const { return !m_markdown || m_markdown->isComplete(); }

bool AskAnswerView::isReading() const { return m_markdown && m_markdown->isReading(); }

// Answers true for a failure, in step with isComplete, so a caller that goes by the result does
// not wait for a card that is already whole.
bool AskAnswerView::makeMore(QDeadlineTimer deadline) { return !m_markdown || m_markdown->makeMore(deadline); }

// Parts that are absent, or an empty provider, are left out along with their separator; with none
// of them the result is an empty string.
QString AskAnswerView::provenance(const ChatMessage& message) {
  QStringList parts;
  if (message.snapshotDate) parts.append(QStringLiteral("Snapshot ") + AskFormat::clock(message.snapshotDate->toDateTime()));
  if (message.provider && !message.provider->isEmpty()) parts.append(*message.provider);
  // A negative duration is shown as zero: -0.3 gives "0.0s", while 12.44 gives "12.4s".
  if (message.duration) parts.append(QString::asprintf("%.1fs", *message.duration < 0 ? 0.0 : *message.duration));
  return parts.join(QStringLiteral("  \u00B7  "));
}

// The cast holds because metaRow, which every constructor runs, is the one place that sets
// m_provenance, and it stores an AskCell there.
QString AskAnswerView::provenanceText() const { return static_cast<AskCell*>(m_provenance)->text(); }

QString AskAnswerView::contextText() const { return m_contextText; }

// Returns the card without a parent; the constructor's layout takes ownership when it is added.
// The text has the row's only stretch, so it gets the width that the symbol and Retry leave.
QWidget* AskAnswerView::failureCard(bool canRetry) {
  auto* card = new RoundedBox(Theme::dangerFill(), Theme::dangerStroke(), 9);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  // The wrapper is there for its top margin: it sets the symbol one pixel lower than the text,
  // which is aligned to the same top edge.
  auto* symbol = new QWidget;
  auto* symbolLayout = new QVBoxLayout(symbol);
  symbolLayout->setContentsMargins(0, 1, 0, 0);
  symbolLayout->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), Theme::danger(), 13));
  row->addWidget(symbol, 0, Qt::AlignTop);
  // The stored text as it is: no markup is read, controls are made visible.
  row->addWidget(new SelectableText(OutsideText::visibleControls(m_message.text), Fonts::system(13),
                                    Theme::textPrimary(), Qt::AlignLeft, 3),
                 1, Qt::AlignTop);
  if (canRetry) {
    auto* retry = new OutlinedRetry;
    // The check is needed because calling an empty std::function throws.
    connect(retry, &QAbstractButton::clicked, this, [this] {
      if (m_onRetry) m_onRetry();
    });
    row->addWidget(retry, 0, Qt::AlignTop);
    m_failureRetry = retry;
  }
  return card;
}

// Each button is made only when the turn has a use for it, and its pointer stays null otherwise.
// Code that touches a button must check for null or be reachable only through that button.
QWidget* AskAnswerView::metaRow(bool canRetry) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  row->addWidget(new SymbolView(QStringLiteral("camera"), Theme::textTertiary(), 10.5), 0, Qt::AlignVCenter);
  auto* provenance = new AskCell(AskAnswerView::provenance(m_message), Fonts::system(11), Theme::textTertiary());
  m_provenance = provenance;
  // The stretch gives the provenance all spare width, and in a narrow row it is the provenance
  // that shrinks and elides.
  row->addWidget(provenance, 1);
  row->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  if (m_message.snapshot) {
    m_contextButton = new LinkButton(QStringLiteral("Context sent"), QStringLiteral("chevron.right"),
                                        Theme::textTertiary());
    m_contextButton->setToolTip(QStringLiteral("Show the exact snapshot that was sent with this question"));
    connect(m_contextButton, &QAbstractButton::clicked, this, &AskAnswerView::toggleContext);
    buttons->addWidget(m_contextButton);
  }
  if (m_message.role == ChatMessage::Role::assistant) {
    m_copyButton = new LinkButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), Theme::textTertiary());
    connect(m_copyButton, &QAbstractButton::clicked, this, &AskAnswerView::copy);
    buttons->addWidget(m_copyButton);
  }
  // A failure's card holds its own Retry: a second one below it would say the same twice.
  if (canRetry && m_message.role != ChatMessage::Role::failure) {
    m_retryButton = new LinkButton(QStringLiteral("Retry"), QStringLiteral("arrow.clockwise"), Theme::textTertiary());
    m_retryButton->setToolTip(QStringLiteral("Ask again with a fresh snapshot"));
    connect(m_retryButton, &QAbstractButton::clicked, this, [this] {
      if (m_onRetry) m_onRetry();
    });
    buttons->addWidget(m_retryButton);
  }
  row->addLayout(buttons);
  column->addLayout(row);
  return holder;
}

// Connected only to the context button's click, so m_contextButton is not null here. The panel is
// made once, at the first opening; long snapshots that are never looked at cost no text layout.
void AskAnswerView::toggleContext() {
  m_showContext = !m_showContext;
  m_contextButton->setSystemImage(m_showContext ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
  if (m_showContext && !m_contextPanel && m_message.snapshot) {
    // Keeps the snapshot as it was sent, which contextText returns; the conversion that makes
    // controls visible applies only to the text on screen.
    m_contextText = *m_message.snapshot;
    auto* panel = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 8);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, so the text is laid out to that width and
    // only vertical scrolling is offered.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* text = new SelectableText(OutsideText::visibleControls(m_contextText), Fonts::monospaced(10.5),
                                    Theme::textTertiary());
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(10, 10, 10, 10);
    innerLayout->addWidget(text);
    scroll->setWidget(inner);
    // A short snapshot can take less height; a longer one scrolls inside these 240 pixels.
    scroll->setMaximumHeight(240);
    panelLayout->addWidget(scroll);
    m_contextPanel = panel;
    layout()->addWidget(panel);
  }
  if (m_contextPanel) m_contextPanel->setVisible(m_showContext);
}

void AskAnswerView::copy() {
  Pasteboard::copy(AskMarkup::plainText(m_message.text, m_message.snapshot));
  setCopied(true);
  // Every copy clears the flag 1.5 s later; a later copy does not postpone an earlier one.
  m_later(kCopiedMs, this, [this] { setCopied(false); });
}

// The flag is set before the button is checked, so isCopied is right for a turn without a Copy
// button too.
void AskAnswerView::setCopied(bool copied) {
  m_copied = copied;
  if (!m_copyButton) return;
  m_copyButton->setTitle(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
  m_copyButton->setSystemImage(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}
