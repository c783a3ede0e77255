#include "views/ask/AskTranscript.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "models/Graphemes.h"
#include "viewmodels/AskStore.h"
#include "views/ask/AskAnswerView.h"
#include "views/ask/AskThinkingView.h"
#include "views/ask/AskViewParts.h"
#include "views/ask/AskViewTexts.h"
#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/PlainText.h"
#include "views/kit/TextBlock.h"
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
  m_content = new QWidget;
  m_content->setMaximumWidth(kMaxWidth);
  m_column = new QVBoxLayout(m_content);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(22);
  m_column->addStretch(1);  // the foot: rows go above it
  outer->addStretch(0);
  outer->addWidget(m_content, 1);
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
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Moved off the foot by something other than the glide (a focus made visible): not followed.
    if (m_followFoot && m_glide->state() != QAbstractAnimation::Running && value != verticalScrollBar()->maximum())
      m_followFoot = false;
    // Rows come in before the frame that shows them is painted.
    realiseNearViewport();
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
  auto* label = AskViewParts::label(Graphemes::clamped(text), Fonts::system(13.5), Theme::textPrimary(), true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A wrapping label would take a narrow width of its own; a short question stays on one line.
  int natural = 0;
  const QFontMetrics metrics(label->font());
  // Only up to the pill's width: a line is never measured past what it can show.
  for (const QString& line : text.split(QLatin1Char('\n')))
    natural = qMax(natural, metrics.horizontalAdvance(lineShare(line, kPillMinWidth)));
  label->setMinimumWidth(qMin(natural + 2, kPillMinWidth));
  inner->addWidget(label);
  layout->addWidget(bubble);
  return row;
}

QWidget* AskTranscript::unreadableNotice(const QString& reason) {
  auto* box = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 9);
  box->setObjectName(reason);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 9, 12, 9);
  row->setSpacing(8);
  row->addWidget(new SymbolView(QStringLiteral("info.circle"), Theme::textTertiary(), 12), 0, Qt::AlignTop);
  auto* text = new TextBlock(OutsideText::visibleControls(reason), Fonts::system(12), Theme::textSecondary(),
                             Qt::AlignLeft | Qt::AlignTop);
  text->setObjectName(QStringLiteral("unreadableText"));
  row->addWidget(text, 1);
  return box;
}

QWidget* AskTranscript::makeRow(const ChatMessage& message, bool canRetry) {
  if (message.role == ChatMessage::Role::user) return userPill(message.text);
  const QUuid id = message.id;
  AskAnswerView::Options options;
  options.external = m_hooks.openLink;
  options.inTurns = true;
  auto* answer = new AskAnswerView(
      message, m_model, canRetry, [this, id] { m_store.retry(id, m_hooks.snapshot); }, std::move(options));
  connect(answer, &AskAnswerView::answerRead, this, [this] {
    // Rows in sight are made now, the others in turns.
    realiseNearViewport();
  });
  return answer;
}

void AskTranscript::sync() {
  const QList<ChatMessage> messages = m_store.messages();
  const bool canRetry = !m_store.isSending();
  const bool switched = m_store.selectedID() != m_chat;
  m_chat = m_store.selectedID();
  const qsizetype before = m_rows.size();
  const QString lastBefore = m_rows.isEmpty() ? QString() : m_rows.last().message.text;
  const std::optional<Anchor> anchor = switched || m_followFoot ? std::nullopt : topRow();

  // The column is laid anew: built rows keep their widgets, the others their places.
  while (m_column->count() > 1) delete m_column->takeAt(0);
  QHash<QUuid, Row> old;
  for (Row& row : m_rows) {
    row.stand = nullptr;
    if (switched) drop(row.widget);
    else old.insert(row.message.id, row);
  }
  // Rows kept by id; a changed turn (a growing answer) or a changed retry offer is made again.
  QList<Row> rows;
  for (const ChatMessage& message : messages) {
    const bool retry = message.role != ChatMessage::Role::user && canRetry;
    Row row = old.take(message.id);
    if (!(row.message == message) || row.canRetry != retry) {
      drop(row.widget);
      row = Row();
      row.message = message;
      row.canRetry = retry;
    }
    rows.append(row);
  }
  for (const Row& row : std::as_const(old)) drop(row.widget);
  m_rows = rows;
  for (qsizetype i = 0; i < m_rows.size(); ++i) {
    Row& row = m_rows[i];
    if (row.widget) {
      m_column->insertWidget(int(i), row.widget);
    } else {
      row.stand = new QSpacerItem(0, estimate(row), QSizePolicy::Minimum, QSizePolicy::Fixed);
      m_column->insertItem(int(i), row.stand);
    }
  }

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

  // A chat whose file was not read says why, in place of an empty transcript.
  const std::optional<QString> unreadable = messages.isEmpty() ? m_store.unreadableReason(m_chat) : std::nullopt;
  if (m_unreadable && (!unreadable || m_unreadable->objectName() != *unreadable)) {
    drop(m_unreadable);
    m_unreadable = nullptr;
  }
  if (unreadable && !m_unreadable) m_unreadable = unreadableNotice(*unreadable);
  if (m_unreadable) m_column->insertWidget(0, m_unreadable);

  const bool sending = m_store.isSending();
  const bool changed = switched || m_rows.size() != before ||
                       (m_rows.isEmpty() ? QString() : m_rows.last().message.text) != lastBefore ||
                       sending != m_wasSending;
  m_wasSending = sending;
  // Set before the rows are made, so that those made are the ones at the foot.
  if (changed) m_followFoot = true;
  realiseNearViewport(anchor);
  // Another chat stands at its foot at once, as a transcript that appears does.
  if (changed) scrollToFoot(!switched);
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
    // The user scrolled meanwhile: the view stays where it was taken.
    if (!m_followFoot) return;
    QScrollBar* bar = verticalScrollBar();
    if (!animated || bar->value() == bar->maximum()) {
      bar->setValue(bar->maximum());
      return;
    }
    // From at most a viewport above the foot: the rows further up may not be built.
    m_glide->setStartValue(std::max(bar->value(), bar->maximum() - viewport()->height()));
    m_glide->setEndValue(bar->maximum());
    m_glide->start();
  });
}

bool AskTranscript::isAtFoot() const { return verticalScrollBar()->value() == verticalScrollBar()->maximum(); }

void AskTranscript::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  scrollToFoot(false);
  realiseNearViewport();
}

void AskTranscript::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The places of rows not built follow the column's width.
  bool moved = false;
  for (qsizetype i = 0; i < m_rows.size(); ++i) {
    Row& row = m_rows[i];
    if (row.estimateWidth == columnWidth() || (row.widget && isComplete(i))) continue;
    if (row.widget) row.widget->setMinimumHeight(estimate(row));
    else row.stand->changeSize(0, estimate(row), QSizePolicy::Minimum, QSizePolicy::Fixed);
    moved = true;
  }
  if (moved) m_column->invalidate();
  realiseNearViewport();
}

bool AskTranscript::focusNextPrevChild(bool next) {
  // Tab leaving a row goes on into the next row that takes the focus, built for it when it was not.
  QWidget* focus = QApplication::focusWidget();
  const qsizetype at = rowOf(focus);
  if (at >= 0) {
    const QList<QPointer<QWidget>>& stops = m_rows.at(at).tabStops;
    const bool leaving = stops.isEmpty() || (next ? stops.last() : stops.first()) == focus || !stops.contains(focus);
    for (qsizetype i = at + (next ? 1 : -1); leaving && i >= 0 && i < m_rows.size(); i += next ? 1 : -1) {
      realise(i);
      if (!m_rows.at(i).tabStops.isEmpty()) break;
    }
  }
  return QScrollArea::focusNextPrevChild(next);
}
