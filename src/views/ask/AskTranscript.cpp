#include "views/ask/AskTranscript.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "viewmodels/AskStore.h"
#include "views/ask/AskAnswerView.h"
#include "views/ask/AskThinkingView.h"
#include "views/ask/AskViewParts.h"
#include "views/ask/AskViewTexts.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

AskTranscript::AskTranscript(AskStore& store, ProcessListViewModel& model, Hooks hooks, QWidget* parent)
    : QScrollArea(parent), m_store(store), m_model(model), m_hooks(std::move(hooks)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);

  auto* page = new QWidget;
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(24, 20, 24, 8);
  auto* content = new QWidget;
  content->setMaximumWidth(kMaxWidth);
  m_column = new QVBoxLayout(content);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(22);
  m_column->addStretch(1);  // the foot: rows go above it
  outer->addStretch(0);
  outer->addWidget(content, 1);
  outer->addStretch(0);
  setWidget(page);

  // A range that grows after a change is followed to the foot.
  m_glide = new QPropertyAnimation(verticalScrollBar(), "value", this);
  m_glide->setDuration(kGlideMs);
  m_glide->setEasingCurve(QEasingCurve::OutQuad);
  // The answer's rows finish their layout over several turns of the event loop, so the range can
  // grow after the glide ends: the foot is followed until the user scrolls.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
    m_followFoot = false;
    m_glide->stop();
  });
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
    if (!m_followFoot) return;
    if (m_glide->state() == QAbstractAnimation::Running) m_glide->setEndValue(max);
    else verticalScrollBar()->setValue(max);
  });
  for (auto signal : {&AskStore::transcriptsChanged, &AskStore::flightsChanged, &AskStore::selectedIDChanged,
                      &AskStore::loadingIDChanged, &AskStore::sectionsChanged})
    connect(&m_store, signal, this, &AskTranscript::sync);
  sync();
}

QWidget* AskTranscript::userPill(const QString& text) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addSpacing(kLeadingRoom);
  layout->addStretch(1);
  auto* bubble = new RoundedBox(Theme::bgElevated(), Theme::stroke(), 9);
  auto* inner = new QHBoxLayout(bubble);
  inner->setContentsMargins(13, 8, 13, 8);
  auto* label = AskViewParts::label(text, Fonts::system(13.5), Theme::textPrimary(), true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A wrapping label would take a narrow width of its own; a short question stays on one line.
  int natural = 0;
  const QFontMetrics metrics(label->font());
  for (const QString& line : text.split(QLatin1Char('\n'))) natural = qMax(natural, metrics.horizontalAdvance(line));
  label->setMinimumWidth(qMin(natural + 2, kPillMinWidth));
  inner->addWidget(label);
  layout->addWidget(bubble);
  return row;
}

QWidget* AskTranscript::makeRow(const ChatMessage& message, bool canRetry) {
  if (message.role == ChatMessage::Role::user) return userPill(message.text);
  const QUuid id = message.id;
  AskAnswerView::Options options;
  options.external = m_hooks.openLink;
  return new AskAnswerView(
      message, m_model, canRetry, [this, id] { m_store.retry(id, m_hooks.snapshot); }, std::move(options));
}

void AskTranscript::sync() {
  const QList<ChatMessage> messages = m_store.messages();
  const bool canRetry = !m_store.isSending();
  const qsizetype before = m_rows.size();
  const QString lastBefore = m_rows.isEmpty() ? QString() : m_rows.last().message.text;

  // Rows kept by id; a changed turn (a growing answer) or a changed retry offer is rebuilt.
  QHash<QUuid, Row> old;
  for (const Row& row : m_rows) old.insert(row.message.id, row);
  QList<Row> rows;
  for (const ChatMessage& message : messages) {
    const bool retry = message.role != ChatMessage::Role::user && canRetry;
    Row row = old.take(message.id);
    if (!row.widget || !(row.message == message) || row.canRetry != retry) {
      drop(row.widget);
      row = Row{message, retry, makeRow(message, retry)};
    }
    rows.append(row);
  }
  for (const Row& row : old) drop(row.widget);
  for (qsizetype i = 0; i < rows.size(); ++i) m_column->insertWidget(int(i), rows.at(i).widget);
  m_rows = rows;

  // The card stands under a question whose answer has not begun.
  const auto flight = m_store.flights().constFind(m_store.selectedID());
  const bool card = flight != m_store.flights().cend() && !messages.isEmpty() &&
                    messages.last().role == ChatMessage::Role::user;
  if (!card || (m_thinking && !(m_thinkingFlight == *flight))) {
    drop(m_thinking);
    m_thinking = nullptr;
  }
  if (card && !m_thinking) {
    m_thinkingFlight = *flight;
    AskStore* store = &m_store;
    m_thinking = new AskThinkingView(*flight, m_hooks.counts(), AskViewTexts::readyBackend(m_store.availability()),
                                     [store] { return store->services().now(); });
  }
  if (m_thinking) m_column->insertWidget(int(m_rows.size()), m_thinking);

  const bool sending = m_store.isSending();
  const bool changed = m_rows.size() != before ||
                       (m_rows.isEmpty() ? QString() : m_rows.last().message.text) != lastBefore ||
                       sending != m_wasSending;
  m_wasSending = sending;
  if (changed) scrollToFoot(true);
}

void AskTranscript::drop(QWidget* widget) {
  // Later: the click that changed the chat (Retry) may still be running inside the row.
  if (!widget) return;
  m_column->removeWidget(widget);
  widget->hide();
  widget->deleteLater();
}

void AskTranscript::scrollToFoot(bool animated) {
  m_followFoot = true;
  m_glide->stop();
  if (!animated) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  // Once the layout has had a turn: glide to the foot, or stand there.
  QTimer::singleShot(0, this, [this, animated] {
    QScrollBar* bar = verticalScrollBar();
    if (!animated || bar->value() == bar->maximum()) {
      bar->setValue(bar->maximum());
      return;
    }
    m_glide->setStartValue(bar->value());
    m_glide->setEndValue(bar->maximum());
    m_glide->start();
  });
}

QList<QWidget*> AskTranscript::rows() const {
  QList<QWidget*> out;
  for (const Row& row : m_rows) out.append(row.widget);
  return out;
}

bool AskTranscript::isAtFoot() const { return verticalScrollBar()->value() == verticalScrollBar()->maximum(); }

void AskTranscript::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  scrollToFoot(false);
}
