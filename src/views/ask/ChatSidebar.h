#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/ChatCalendar.h"
#include "models/ChatDate.h"
#include "models/ChatSummary.h"

class AskStore;
class ChatCardDelegate;
class ChatListModel;
class ChatListView;
class ChatSearchCache;
class ClearHistorySheet;
class PointerHold;
class QAbstractButton;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class AlertDialog;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

// The column of saved chats beside the Ask conversation: a search field, the chats grouped by
// day with the pinned ones first, an entry for the fresh unsaved chat, the footer with the count
// and "Clear history…"; and the actions on one chat (rename in place, pin, duplicate, export as
// Markdown, delete). It keeps no copy of the store's data, only a search, a rename, a pending
// delete and an open sheet or alert.
class ChatSidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kRegroupMs = 30 * 1000;

  // Picks the file an export is written to; an empty text when the user cancels.
  using FileChooser = std::function<QString(QWidget* parent, const QString& suggestedName)>;

  ChatSidebar(AskStore& store, std::function<void()> onNewChat, QWidget* parent = nullptr);
  ~ChatSidebar() override;

  // Puts the keyboard focus in the search field (the Ask view's Ctrl+F).
  Q_INVOKABLE void focusSearch();
  // Shows the rows as they are now even under the pointer: what the user just did (a new chat)
  // is seen at once.
  Q_INVOKABLE void showPending();

  // The keys of the list while it has focus, by the ids of the listed chats; true when handled.
  bool handleKey(int key, const QList<QUuid>& order);
  // The listed chats in display order, the draft left out.
  const QList<QUuid>& order() const { return m_order; }
  // True while rows wait for the pointer to leave the list; the keys of the shown rows that are
  // gone (dimmed, not clickable).
  bool holding() const { return m_held; }
  const QSet<QString>& goneRows() const { return m_gone; }

  // The row actions.
  void startRename(const ChatSummary& chat);
  void commitRename();
  void cancelRename();
  void requestDelete(const ChatSummary& chat);
  void duplicate(const ChatSummary& chat);
  void exportChat(const ChatSummary& chat);
  // The context menu of a chat row, built afresh each time; the caller owns it.
  QMenu* menuFor(const ChatSummary& chat);
  void showClearSheet();

  // Renders the list again at the store's current time (the 30-second timer's work).
  void regroup();
  void setCalendar(const ChatCalendar& calendar);
  void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

  // Parts, for tests and shots.
  QString query() const;
  void setQuery(const QString& text);
  std::optional<QUuid> renaming() const { return m_renaming; }
  std::optional<ChatSummary> pendingDelete() const { return m_pendingDelete; }
  std::optional<QString> exportError() const { return m_exportError; }
  QLineEdit* searchField() const { return m_search; }
  QToolButton* clearSearchButton() const { return m_clearSearch; }
  QLabel* searchHint() const { return m_searchHint; }
  QAbstractButton* newChatButton() const { return m_newChat; }
  ChatListView* list() const { return m_list; }
  ChatListModel* model() const { return m_model; }
  ChatCardDelegate* delegate() const { return m_delegate; }
  QWidget* emptyState() const { return m_empty; }
  bool showsEmptyState() const;
  QLabel* countLabel() const { return m_count; }
  QPushButton* clearHistoryButton() const { return m_clearHistory; }
  QLineEdit* renameField() const;
  ClearHistorySheet* clearSheet() const;
  AlertDialog* deleteAlert() const;
  AlertDialog* exportAlert() const;
  QTimer* regroupTimer() const { return m_regroup; }

  static QString countText(int chats);
  static QString deleteTitle(const QString& title);
  static QString deleteMessage(bool answering);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildSearchField();
  QWidget* buildEmptyState();
  QWidget* buildFooter();
  void rebuild();
  void tick();
  void syncSearchField();
  void syncFooter();
  void syncSpinner();
  void revealSelection();
  void clicked(const QModelIndex& index);
  void contextMenu(const QModelIndex& index, const QPoint& globalPos);
  bool listKey(QKeyEvent& event);
  std::optional<ChatSummary> selectedChat() const;
  std::optional<ChatSummary> chat(const QUuid& id) const;
  QString draftProvider() const;
  void showDeleteAlert();
  void deleteAlertFinished(bool confirmed);
  void updateDeleteMessage();
  void showExportError(const QString& message, const QStringList& outside);
  void openRenameField();
  void removeRenameField();

  AskStore& m_store;
  std::function<void()> m_onNewChat;
  FileChooser m_chooseFile;
  ChatCalendar m_calendar = ChatCalendar::current();
  QList<QUuid> m_order;
  // The rows under an aiming or pressed pointer keep their places while it aims.
  PointerHold* m_hold = nullptr;
  bool m_userChange = false;
  bool m_held = false;
  QSet<QString> m_gone;
  std::unique_ptr<ChatSearchCache> m_searchCache;
  // The list's clock: read when the sidebar is made and at every regrouping, like a timeline's
  // date, so a keystroke does not redo every time label.
  ChatDate m_now;
  QHash<double, QString> m_times;

  std::optional<QUuid> m_renaming;
  std::optional<ChatSummary> m_pendingDelete;
  std::optional<QString> m_exportError;

  QAbstractButton* m_newChat = nullptr;
  QLineEdit* m_search = nullptr;
  QToolButton* m_clearSearch = nullptr;
  QLabel* m_searchHint = nullptr;
  QStackedWidget* m_body = nullptr;
  QWidget* m_empty = nullptr;
  ChatListView* m_list = nullptr;
  ChatListModel* m_model = nullptr;
  ChatCardDelegate* m_delegate = nullptr;
  QLabel* m_count = nullptr;
  QPushButton* m_clearHistory = nullptr;
  QPointer<QLineEdit> m_renameField;
  QPersistentModelIndex m_renameIndex;
  QPointer<ClearHistorySheet> m_sheet;
  QPointer<AlertDialog> m_deleteAlert;
  QPointer<AlertDialog> m_exportAlert;
  QTimer* m_regroup = nullptr;
  QTimer* m_spinner = nullptr;
  int m_spinnerTick = 0;
};
