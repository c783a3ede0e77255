#include "views/ask/ChatSidebar.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "services/ChatHistory.h"
#include "viewmodels/AskStore.h"
#include "views/ask/ChatCardDelegate.h"
#include "views/ask/ChatListModel.h"
#include "views/ask/ChatListRows.h"
#include "views/ask/ChatListView.h"
#include "views/ask/ChatSearchCache.h"
#include "views/ask/ClearHistorySheet.h"
#include "views/ask/KeyCap.h"
#include "views/kit/AlertDialog.h"
#include "views/kit/Fonts.h"
#include "views/kit/HeldOrder.h"
#include "views/kit/PointerHold.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

QString colour(const QColor& c) { return c.name(QColor::HexArgb); }

QLabel* symbolLabel(const QString& symbol, const QColor& tint, qreal size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(Symbols::pixmap(symbol, tint, size, parent->devicePixelRatioF()));
  label->setFixedSize(Symbols::boxSize(size), Symbols::boxSize(size));
  return label;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& tint, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour(tint)));
  return label;
}

}  // namespace

QString ChatSidebar::countText(int chats) {
  return QStringLiteral("On this computer · ") +
         (chats == 1 ? QStringLiteral("1 chat") : QString::number(chats) + QStringLiteral(" chats"));
}

ChatSidebar::ChatSidebar(AskStore& store, std::function<void()> onNewChat, QWidget* parent)
    : QWidget(parent), m_store(store), m_onNewChat(std::move(onNewChat)), m_searchCache(std::make_unique<ChatSearchCache>()) {
  setFixedWidth(kWidth);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 1, 0);  // the trailing line
  column->setSpacing(0);
  column->addWidget(buildHeader());

  m_body = new QStackedWidget(this);
  m_empty = buildEmptyState();
  m_model = new ChatListModel(this);
  m_list = new ChatListView(this);
  m_delegate = new ChatCardDelegate(*m_model, m_list);
  m_list->setModel(m_model);
  m_list->setItemDelegate(m_delegate);
  m_list->onKey = [this](QKeyEvent& event) { return listKey(event); };
  m_list->onClick = [this](const QModelIndex& index) { clicked(index); };
  m_list->onContextMenu = [this](const QModelIndex& index, const QPoint& at) { contextMenu(index, at); };
  m_list->onPaintOver = [this](QPainter& painter) {
    for (const QString& key : std::as_const(m_gone))
      if (const int row = m_model->row(key); row >= 0)
        HeldOrder::veil(painter, m_list->visualRect(m_model->index(row)), Theme::bgPanel());
  };
  // A change of order waits while it would move the row an aiming pointer is on; it shows when
  // the pointer leaves, or at the first rebuild after it came to rest.
  m_hold = new PointerHold(*m_list, [this] { return m_store.services().steadyMs(); });
  connect(m_hold, &PointerHold::released, this, [this] {
    if (m_held) rebuild();
  });
  m_body->addWidget(m_list);
  m_body->addWidget(m_empty);
  column->addWidget(m_body, 1);
  column->addWidget(buildFooter());

  m_regroup = new QTimer(this);
  m_regroup->setInterval(kRegroupMs);
  connect(m_regroup, &QTimer::timeout, this, &ChatSidebar::regroup);
  m_regroup->start();

  m_spinner = new QTimer(this);
  m_spinner->setInterval(100);
  connect(m_spinner, &QTimer::timeout, this, [this] {
    m_delegate->setSpinnerPhase(qreal(++m_spinnerTick % 8) / 8);
    m_list->viewport()->update();
  });

  for (auto signal : {&AskStore::chatsChanged, &AskStore::searchTextsChanged, &AskStore::flightsChanged})
    connect(&m_store, signal, this, &ChatSidebar::rebuild);
  // The draft's provider: read once the store has finished the change (it drops its cached
  // availability only after telling of a new choice).
  for (auto signal : {&AskStore::backendChoiceChanged, &AskStore::detectedChanged})
    connect(&m_store, signal, this, &ChatSidebar::rebuild, Qt::QueuedConnection);
  connect(&m_store, &AskStore::selectedIDChanged, this, [this] {
    rebuild();
    revealSelection();
  });
  connect(&m_store, &AskStore::flightsChanged, this, &ChatSidebar::updateDeleteMessage);

  regroup();
}

void ChatSidebar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once the list has its size, the selected row is brought into view.
  QTimer::singleShot(0, this, &ChatSidebar::revealSelection);
}

ChatSidebar::~ChatSidebar() {
  // The hold watches the list's viewport, which tells it of a leave while the children go.
  delete m_hold;
  // A rename field going away with the sidebar saves nothing after the store is gone.
  m_renaming.reset();
}

QWidget* ChatSidebar::buildHeader() {
  auto* header = new QWidget(this);
  auto* stack = new QVBoxLayout(header);
  stack->setContentsMargins(10, 10, 10, 8);
  stack->setSpacing(8);

  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(4, 0, 0, 0);
  titleRow->addWidget(textLabel(QStringLiteral("Chats"), Fonts::system(13, QFont::DemiBold), Theme::textPrimary(), header));
  titleRow->addStretch(1);
  titleRow->addSpacing(8);

  auto* button = new QPushButton(header);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(QStringLiteral("Start a new conversation"));
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 6px; }")
                            .arg(colour(Theme::bgElevated()), colour(Theme::stroke())));
  auto* label = new QHBoxLayout(button);
  label->setContentsMargins(8, 4, 6, 4);
  label->setSpacing(6);
  label->addWidget(symbolLabel(QStringLiteral("square.and.pencil"), Theme::textSecondary(), 12, button));
  label->addWidget(new KeyCap(QKeySequence(Qt::CTRL | Qt::Key_N), button));
  button->setFixedSize(label->sizeHint());
  connect(button, &QPushButton::clicked, this, [this] {
    if (m_onNewChat) m_onNewChat();
  });
  m_newChat = button;
  titleRow->addWidget(button);
  stack->addLayout(titleRow);
  stack->addWidget(buildSearchField());
  return header;
}

QWidget* ChatSidebar::buildSearchField() {
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("chatSearch"));
  box->setFixedHeight(26);
  box->setStyleSheet(QStringLiteral("QFrame#chatSearch { background: %1; border: 1px solid %2; border-radius: 6px; }")
                         .arg(colour(Theme::bgApp()), colour(Theme::stroke())));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(7);
  row->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), Theme::textTertiary(), 11, box));

  m_search = new QLineEdit(box);
  m_search->setFrame(false);
  m_search->setPlaceholderText(QStringLiteral("Search chats"));
  m_search->setFont(Fonts::system(12));
  QPalette palette = m_search->palette();
  palette.setColor(QPalette::Text, Theme::textPrimary());
  palette.setColor(QPalette::PlaceholderText, Theme::textTertiary());
  palette.setColor(QPalette::Base, Qt::transparent);
  m_search->setPalette(palette);
  m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  m_search->installEventFilter(this);
  row->addWidget(m_search, 1);

  m_clearSearch = new QToolButton(box);
  m_clearSearch->setAutoRaise(true);
  m_clearSearch->setFocusPolicy(Qt::NoFocus);
  m_clearSearch->setCursor(Qt::ArrowCursor);
  m_clearSearch->setToolTip(QStringLiteral("Clear search"));
  m_clearSearch->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), Theme::textTertiary(), 11));
  m_clearSearch->setIconSize(QSize(Symbols::boxSize(11), Symbols::boxSize(11)));
  m_clearSearch->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
  connect(m_clearSearch, &QToolButton::clicked, m_search, &QLineEdit::clear);
  row->addWidget(m_clearSearch);

  m_searchHint = textLabel(QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText), Fonts::system(10.5),
                           Theme::textTertiary(), box);
  row->addWidget(m_searchHint);

  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) m_store.loadSearchTexts();
    syncSearchField();
    showPending();
  });
  syncSearchField();
  return box;
}

QWidget* ChatSidebar::buildEmptyState() {
  auto* empty = new QWidget(this);
  auto* stack = new QVBoxLayout(empty);
  stack->setContentsMargins(20, 0, 20, 60);
  stack->setSpacing(10);
  stack->addStretch(1);

  auto* tile = new QLabel(empty);
  tile->setFixedSize(36, 36);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(Symbols::pixmap(QStringLiteral("bubble.left.and.bubble.right"), Theme::textSecondary(), 14,
                                  devicePixelRatioF()));
  tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 9px; }")
                          .arg(colour(Theme::bgElevated()), colour(Theme::stroke())));
  stack->addWidget(tile, 0, Qt::AlignHCenter);

  auto* title = textLabel(QStringLiteral("No chats yet"), Fonts::system(13, QFont::DemiBold), Theme::textPrimary(), empty);
  stack->addWidget(title, 0, Qt::AlignHCenter);

  auto* note = textLabel(QStringLiteral("Questions you ask are saved here, on this computer only."), Fonts::system(11.5),
                         Theme::textTertiary(), empty);
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignHCenter);
  note->setFixedWidth(180);
  stack->addWidget(note, 0, Qt::AlignHCenter);
  stack->addStretch(1);
  return empty;
}

QWidget* ChatSidebar::buildFooter() {
  auto* footer = new QFrame(this);
  footer->setObjectName(QStringLiteral("chatFooter"));
  footer->setStyleSheet(
      QStringLiteral("QFrame#chatFooter { border: none; border-top: 1px solid %1; }").arg(colour(Theme::stroke())));
  // The count and the button take a line each: side by side they do not fit the sidebar's width.
  auto* row = new QVBoxLayout(footer);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(6);

  auto* place = new QHBoxLayout;
  place->setSpacing(6);
  place->addWidget(symbolLabel(QStringLiteral("internaldrive"), Theme::textTertiary(), 11, footer));
  m_count = textLabel({}, Fonts::system(11), Theme::textTertiary(), footer);
  place->addWidget(m_count);
  place->addStretch(1);
  row->addLayout(place);

  m_clearHistory = new QPushButton(QStringLiteral("Clear history…"), footer);
  m_clearHistory->setFlat(true);
  m_clearHistory->setCursor(Qt::PointingHandCursor);
  m_clearHistory->setFont(Fonts::system(11, QFont::Medium));
  m_clearHistory->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; }")
                                    .arg(colour(Theme::textSecondary())));
  m_clearHistory->setGraphicsEffect(new QGraphicsOpacityEffect(m_clearHistory));
  connect(m_clearHistory, &QPushButton::clicked, this, &ChatSidebar::showClearSheet);
  row->addWidget(m_clearHistory, 0, Qt::AlignLeft);
  return footer;
}

void ChatSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::bgPanel());
  painter.fillRect(QRect(width() - 1, 0, 1, height()), Theme::stroke());
}

void ChatSidebar::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  // Shown again, the sidebar starts afresh: no search, no open rename, no pending delete.
  commitRename();
  if (m_deleteAlert) m_deleteAlert->reject();
  if (m_sheet) m_sheet->reject();
  m_search->clear();
}

void ChatSidebar::focusSearch() { m_search->setFocus(Qt::ShortcutFocusReason); }

QString ChatSidebar::query() const { return m_search->text(); }
void ChatSidebar::setQuery(const QString& text) { m_search->setText(text); }

bool ChatSidebar::showsEmptyState() const { return m_body->currentWidget() == m_empty; }

void ChatSidebar::setCalendar(const ChatCalendar& calendar) {
  m_calendar = calendar;
  m_times.clear();
  rebuild();
}

void ChatSidebar::tick() {
  m_now = m_store.services().now ? m_store.services().now() : ChatDate::now();
  m_times.clear();
}

void ChatSidebar::regroup() {
  tick();
  rebuild();
}

QString ChatSidebar::draftProvider() const {
  const std::optional<QString> label = m_store.providerLabel();
  return label ? ChatHistory::providerName(*label) : QString();
}

std::optional<ChatSummary> ChatSidebar::chat(const QUuid& id) const {
  for (const ChatSummary& summary : m_store.chats())
    if (summary.id == id) return summary;
  return std::nullopt;
}

std::optional<ChatSummary> ChatSidebar::selectedChat() const { return chat(m_store.selectedID()); }

void ChatSidebar::rebuild() {
  ChatListRows::Input input;
  input.chats = m_store.chats();
  input.query = m_search->text();
  input.texts = m_store.searchTexts();
  input.selected = m_store.selectedID();
  for (auto it = m_store.flights().cbegin(); it != m_store.flights().cend(); ++it) input.busy.insert(it.key());
  input.draftProvider = draftProvider();
  input.now = m_now;
  input.times = &m_times;
  input.calendar = m_calendar;
  input.search = m_searchCache.get();
  ChatListRows::Result result = ChatListRows::build(input);
  QList<ChatListRow> rows = std::move(result.rows);

  m_held = false;
  m_gone.clear();
  const std::optional<int> held =
      m_userChange || m_store.chats().isEmpty() || !m_hold ? std::nullopt : m_hold->heldRow();
  const auto height = [](const ChatListRow& row) {
    return row.kind == ChatListRow::Kind::header ? ChatCardDelegate::kHeaderHeight : ChatCard::kHeight + 1;
  };
  if (held && HeldOrder::moves<ChatListRow>(m_model->rows(), rows, *held, height)) {
    QList<ChatListRow> shown = HeldOrder::arrange<ChatListRow>(m_model->rows(), rows, *held, {});
    QSet<QString> keys;
    for (const ChatListRow& row : rows) keys.insert(row.key);
    for (const ChatListRow& row : shown)
      if (!keys.contains(row.key)) m_gone.insert(row.key);
    m_held = shown != rows;
    rows = std::move(shown);
  }
  // What the arrow keys step through: the chats as shown, without those that are gone.
  m_order.clear();
  for (const ChatListRow& row : rows)
    if (row.kind == ChatListRow::Kind::chat && !m_gone.contains(row.key)) m_order.append(row.chat.id);
  m_delegate->setRenamingKey(m_renaming ? ChatListRows::chatKey(*m_renaming) : QString());
  m_model->apply(rows);
  m_list->viewport()->update();
  // The row under an open rename field went away (deleted, or hidden by a search).
  if (m_renaming && !m_renameField) m_renaming.reset();

  m_body->setCurrentWidget(m_store.chats().isEmpty() ? m_empty : static_cast<QWidget*>(m_list));
  syncFooter();
  syncSpinner();
}

void ChatSidebar::showPending() {
  const bool wasHeld = m_held;
  m_userChange = true;
  rebuild();
  m_userChange = false;
  if (wasHeld) revealSelection();
}

void ChatSidebar::syncSearchField() {
  const bool empty = m_search->text().isEmpty();
  m_clearSearch->setVisible(!empty);
  m_searchHint->setVisible(empty);
}

void ChatSidebar::syncFooter() {
  const int chats = int(m_store.chats().size());
  m_count->setText(countText(chats));
  m_clearHistory->setEnabled(chats > 0);
  static_cast<QGraphicsOpacityEffect*>(m_clearHistory->graphicsEffect())->setOpacity(chats > 0 ? 1.0 : 0.4);
}

void ChatSidebar::syncSpinner() {
  if (m_store.flights().isEmpty()) {
    m_spinner->stop();
  } else if (!m_spinner->isActive()) {
    m_spinner->start();
  }
}

void ChatSidebar::revealSelection() {
  int row = m_model->row(ChatListRows::chatKey(m_store.selectedID()));
  if (row < 0) row = m_model->row(ChatListRows::draftKey(m_store.selectedID()));
  if (row >= 0) m_list->reveal(m_model->index(row));
}

bool ChatSidebar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_search && key->key() == Qt::Key_Escape) {
      m_search->clear();
      m_search->clearFocus();
      return true;
    }
    if (watched == m_renameField.data() && key->key() == Qt::Key_Escape) {
      cancelRename();
      return true;
    }
    // Taken here: a Return the field leaves would reach the list and start the rename again.
    if (watched == m_renameField.data() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      commitRename();
      return true;
    }
  }
  if (watched == m_renameField.data() && event->type() == QEvent::FocusOut && m_renaming) {
    // The field's own menu or another window taking the keyboard keeps the edit open.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) commitRename();
  }
  return QWidget::eventFilter(watched, event);
}

bool ChatSidebar::listKey(QKeyEvent& event) {
  int key = event.key();
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  return handleKey(key, m_order);
}

bool ChatSidebar::handleKey(int key, const QList<QUuid>& order) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      m_store.selectNeighbor(key == Qt::Key_Up ? -1 : +1, order);
      showPending();
      return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (const std::optional<ChatSummary> selected = selectedChat()) {
        requestDelete(*selected);
        return true;
      }
      return false;
    case Qt::Key_Return:
      if (const std::optional<ChatSummary> selected = selectedChat()) {
        startRename(*selected);
        return true;
      }
      return false;
    default: return false;
  }
}

void ChatSidebar::clicked(const QModelIndex& index) {
  if (!index.isValid() || index.row() >= m_model->rowCount()) return;
  // Copies: the selection rebuilds the rows.
  const ChatListRow::Kind kind = m_model->rowAt(index.row()).kind;
  const QUuid id = m_model->rowAt(index.row()).chat.id;
  // A row kept only while the pointer holds it: what it showed is gone.
  if (m_gone.contains(m_model->rowAt(index.row()).key)) return;
  if (kind == ChatListRow::Kind::chat) m_store.select(id);
  if (kind == ChatListRow::Kind::chat || kind == ChatListRow::Kind::draft) m_list->setFocus(Qt::MouseFocusReason);
}
