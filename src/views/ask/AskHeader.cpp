/*
 * Lays out the bar once and then keeps it current by two routes. sync() reads the title, question
 * count and snapshot time from the store and ends in tick(); a one-second timer calls tick()
 * alone, which rewrites the badge from the cached m_freshness. A change in the store therefore
 * shows only after sync(). The timer runs from showEvent() to hideEvent(), so a hidden bar does no
 * work each second.
 */
#include "views/ask/AskHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "models/AskSummary.h"
#include "viewmodels/AskStore.h"
#include "views/ask/AskSidebarToggle.h"
#include "views/ask/AskCell.h"
#include "views/ask/AskViewParts.h"
#include "views/ask/AskViewTexts.h"
#include "views/ask/KeyCap.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

namespace {
// Applies to the title made from the first question; a title stored with the chat is shown without
// it.
constexpr int kTitleLimit = 48;
}

// The snapshot-time pill: a dot and "Snapshot HH:mm:ss · …".
class AskHeader::Badge : public QWidget {
 public:
  Badge() {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(Fonts::system(11, QFont::Medium));
  }
  // The text sets the width, and with a fixed size policy the layout takes sizeHint() as it is, so
  // the layout must be told of each change.
  void set(const QString& text, const QColor& dot) {
    m_text = text;
    m_dot = dot;
    updateGeometry();
    update();
  }
  QString text() const { return m_text; }
  QSize sizeHint() const override {
    const QFontMetrics m(font());
    // Left inset 9, dot 6, gap 6, text, right inset 9. The text thus starts at 9 + 6 + 6 = 21, the
    // offset paintEvent() uses, so both must change together.
    return {9 + 6 + 6 + m.horizontalAdvance(m_text) + 9, m.height() + 8};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::stroke(), 1));
    p.setBrush(Theme::bgPanel());
    // The half-pixel inset keeps the one-pixel outline inside the widget and on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(m_dot);
    p.drawEllipse(QRectF(9, height() / 2.0 - 3, 6, 6));
    p.setPen(Theme::textSecondary());
    p.drawText(rect().adjusted(21, 0, -9, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
  }

 private:
  QString m_text;
  QColor m_dot;
};

AskHeader::AskHeader(AskStore& store, std::function<void()> newChat, QWidget* parent)
    : QWidget(parent), m_store(store) {
  setFixedHeight(40);
  auto* row = new QHBoxLayout(this);
  // The bottom margin of 1 leaves free the pixel row where paintEvent() draws the rule.
  row->setContentsMargins(18, 0, 20, 1);
  row->setSpacing(10);

  auto* lead = new QHBoxLayout;
  lead->setSpacing(9);
  m_toggle = new AskSidebarToggle(store);
  lead->addWidget(m_toggle);
  lead->addWidget(new SymbolView(QStringLiteral("bubble.left.and.bubble.right"), Theme::textTertiary(), 12.5));
  m_title = new AskCell({}, Fonts::system(13, QFont::DemiBold), Theme::textPrimary(), 0, Qt::AlignLeft, Qt::ElideRight);
  lead->addWidget(m_title, 1);
  m_count = AskViewParts::label({}, Fonts::system(11.5), Theme::textTertiary());
  m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  lead->addWidget(m_count);
  // Takes the room left over once the title has reached the maximum width set in sync().
  lead->addStretch(1);
  row->addLayout(lead, 1);
  row->addSpacing(12);

  m_badge = new Badge;
  row->addWidget(m_badge);

  auto* button = new AskBoxButton(7);
  button->setLook(Theme::bgElevated(), Theme::stroke());
  button->row()->setContentsMargins(10, 5, 8, 5);
  button->row()->setSpacing(6);
  button->add(new SymbolView(QStringLiteral("square.and.pencil"), Theme::textSecondary(), 12));
  button->add(AskViewParts::label(QStringLiteral("New chat"), Fonts::system(12, QFont::Medium), Theme::textPrimary()));
  button->add(new KeyCap(QKeySequence(QKeySequence::New)));
  button->setToolTip(QStringLiteral("Start a new conversation"));
  // Called without a check, and an empty std::function throws, so the caller must pass a real one.
  connect(button, &QAbstractButton::clicked, this, [newChat] { newChat(); });
  m_newChat = button;
  row->addWidget(button);

  m_timer.setInterval(1000);
  connect(&m_timer, &QTimer::timeout, this, &AskHeader::tick);
  sync();
}

// A question in flight in the selected chat wins over its messages. Otherwise the search runs from
// the newest message back, passing over those without a snapshot date; if none has one, the result
// is empty and sync() hides the badge.
std::optional<AskHeader::Freshness> AskHeader::freshness(const AskStore& store) {
  const auto flight = store.flights().constFind(store.selectedID());
  if (flight != store.flights().cend()) return Freshness{flight->snapshotDate, true};
  const QList<ChatMessage> messages = store.messages();
  for (auto it = messages.crbegin(); it != messages.crend(); ++it)
    if (it->snapshotDate) return Freshness{*it->snapshotDate, false};
  return std::nullopt;
}

void AskHeader::sync() {
  const QList<ChatMessage> messages = m_store.messages();
  qsizetype questions = 0;
  QString first;
  bool haveFirst = false;
  for (const ChatMessage& m : messages) {
    if (m.role != ChatMessage::Role::user) continue;
    ++questions;
    // A flag rather than first.isEmpty(), because a first question with empty text would otherwise
    // give way to the second.
    if (!haveFirst) first = m.text, haveFirst = true;
  }
  // Only a fallback: the loop below replaces it when the selected chat is in the store's list.
  QString title = AskSummary::title(first, kTitleLimit);
  for (const ChatSummary& s : m_store.chats())
    if (s.id == m_store.selectedID()) title = s.title;
  m_title->setText(title);
  // As wide as the title at most, so the count follows it; narrower (elided) when the bar is full.
  m_title->setMaximumWidth(QFontMetrics(m_title->textFont()).horizontalAdvance(title) + 2);
  m_count->setText(AskViewTexts::questionCountText(questions));
  m_freshness = freshness(m_store);
  m_badge->setVisible(m_freshness.has_value());
  // Fills the badge at once instead of at the next timeout.
  tick();
}

// Reads the clock through the store's services and leaves the snapshot time as sync() found it.
void AskHeader::tick() {
  if (!m_freshness) return;
  m_badge->set(AskViewTexts::freshnessText(m_freshness->snapshot.toDateTime(), m_store.services().now().toDateTime(),
                                           m_freshness->inFlight),
               m_freshness->inFlight ? Theme::info() : Theme::accent());
}

QString AskHeader::title() const { return m_title->text(); }
QString AskHeader::countText() const { return m_count->text(); }
// A hidden badge keeps its last text, so m_freshness decides here and not the badge.
QString AskHeader::freshnessText() const { return m_freshness ? m_badge->text() : QString(); }

void AskHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRect(0, height() - 1, width(), 1), Theme::stroke());
}

void AskHeader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The text went stale while the timer was stopped, and the first timeout is a second away.
  tick();
  m_timer.start();
}

void AskHeader::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_timer.stop();
}
