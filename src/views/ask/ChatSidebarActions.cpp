// The actions on one chat of the sidebar: rename in place, the context menu, the delete
// confirmation, duplicate, export, and the clear-history sheet.
#include <QFileDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "viewmodels/AskStore.h"
#include "platform/Guarded.h"
#include "platform/UserDefaults.h"
#include "views/ask/ChatCardDelegate.h"
#include "views/ask/ChatExport.h"
#include "views/ask/ChatListModel.h"
#include "views/ask/ChatListRows.h"
#include "views/ask/ChatListView.h"
#include "views/ask/ChatSidebar.h"
#include "views/ask/ClearHistorySheet.h"
#include "views/kit/AlertDialog.h"
#include "views/kit/Fonts.h"
#include "views/kit/SaveFolder.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

// Runs the dialog in its own event loop and returns only once it is closed. The chosen folder is
// remembered only after an accepted choice, so a cancelled export leaves the next start folder as
// it was.
QString defaultChooser(QWidget* parent, const QString& suggested) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("Markdown (*.md)"), QStringLiteral("Plain text (*.txt)")});
  // Added when the typed name has no extension: "notes" is saved as "notes.md".
  dialog.setDefaultSuffix(QStringLiteral("md"));
  dialog.setDirectory(SaveFolder::start(UserDefaults::standard()));
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  SaveFolder::remember(UserDefaults::standard(), dialog.selectedFiles().constFirst());
  return dialog.selectedFiles().constFirst();
}

// The symbol's name is also stored as the action's data, because a finished icon can't tell which
// symbol it was drawn from.
QAction* menuItem(QMenu& menu, const QString& title, const QString& symbol) {
  QAction* action = menu.addAction(Symbols::icon(symbol, Theme::textSecondary(), 12), title);
  action->setData(symbol);
  return action;
}

}  // namespace

QString ChatSidebar::deleteTitle(const QString& title) {
  return QStringLiteral("Delete “") + title + QStringLiteral("”?");
}

QString ChatSidebar::deleteMessage(bool answering) {
  return answering ? QStringLiteral("Its question is still being answered and will be stopped. The chat is removed "
                                    "from this computer.")
                   : QStringLiteral("The chat is removed from this computer. This can't be undone.");
}

// --- Rename ---

QLineEdit* ChatSidebar::renameField() const { return m_renameField; }
ClearHistorySheet* ChatSidebar::clearSheet() const { return m_sheet; }
AlertDialog* ChatSidebar::deleteAlert() const { return m_deleteAlert; }
AlertDialog* ChatSidebar::exportAlert() const { return m_exportAlert; }

void ChatSidebar::startRename(const ChatSummary& chat) {
  // Only one field can be open. Committing first saves the other chat's text and takes its field
  // away before m_renaming and m_renameField are overwritten below.
  if (m_renaming) commitRename();
  m_store.select(chat.id);
  // The field needs the chat's row: a search that hides it gives way.
  if (m_model->row(ChatListRows::chatKey(chat.id)) < 0) m_search->clear();
  // Looked up a second time because clearing the search may have brought the row back. If it is
  // still absent, the rename ends here, before any state is set, so openRenameField never works on
  // a missing row.
  if (m_model->row(ChatListRows::chatKey(chat.id)) < 0) return;
  m_renaming = chat.id;
  m_delegate->setRenamingKey(ChatListRows::chatKey(chat.id));
  openRenameField();
  m_renameField->setText(chat.title);
  m_renameField->selectAll();
  m_renameField->setFocus(Qt::OtherFocusReason);
}

// Needs m_renaming to be set and its chat to have a row in the model. The list takes ownership of
// the field through setIndexWidget, so m_renameField only watches it.
void ChatSidebar::openRenameField() {
  auto* field = new QLineEdit;
  field->setFrame(false);
  field->setFont(Fonts::system(12.5, QFont::DemiBold));
  QPalette palette = field->palette();
  palette.setColor(QPalette::Text, Theme::textPrimary());
  palette.setColor(QPalette::Base, Theme::bgApp());
  field->setPalette(palette);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 3px; }")
                           .arg(Theme::bgApp().name(), Theme::textPrimary().name()));
  // Sends the field's events through the sidebar's eventFilter; removeRenameField takes the filter
  // off again.
  field->installEventFilter(this);
  m_renameField = field;
  // Kept as a persistent index, which follows the row when the model inserts, removes or moves
  // others, so removeRenameField still finds the right place.
  m_renameIndex = m_model->index(m_model->row(ChatListRows::chatKey(*m_renaming)));
  m_list->setIndexWidget(m_renameIndex, field);
}

// Takes the field off the list without saving; commitRename and cancelRename both end up here. The
// member is cleared first, so code that runs during the removal already sees no open field.
void ChatSidebar::removeRenameField() {
  QLineEdit* field = m_renameField;
  m_renameField = nullptr;
  m_delegate->setRenamingKey({});
  // The QPointer is null when the list has deleted the field by itself. The delegate's renaming
  // key is cleared before this return, so the row is drawn normally in that case too.
  if (!field) return;
  // The filter goes before the field is hidden: hiding a focused widget takes its focus away, and
  // that event must not come back to the sidebar as the end of a rename.
  field->removeEventFilter(this);
  field->hide();
  // The list deletes the field; one whose row went away was released by the list already.
  if (m_renameIndex.isValid() && m_list->indexWidget(m_renameIndex) == field)
    m_list->setIndexWidget(m_renameIndex, nullptr);
  m_renameIndex = QPersistentModelIndex();
  m_list->viewport()->update();
}

void ChatSidebar::commitRename() {
  if (!m_renaming) return;
  const QUuid id = *m_renaming;
  const QString text = m_renameField ? m_renameField->text() : QString();
  // Reset before the field is touched: if losing the focus leads back here, the check at the top
  // returns and the name is saved once. The id and the text were copied above for the same reason.
  m_renaming.reset();
  // Read before the removal, which drops the focus. The list gets the focus only if the field had
  // it, so a commit caused by a click elsewhere leaves the focus there.
  const bool hadFocus = m_renameField && m_renameField->hasFocus();
  removeRenameField();
  if (hadFocus) m_list->setFocus(Qt::OtherFocusReason);
  // Called after the field is gone, so a list update set off by the store finds no rename in
  // progress.
  m_store.rename(id, text);
  showPending();
}

void ChatSidebar::cancelRename() {
  if (!m_renaming) return;
  // Cleared before the focus moves, so the focus change saves nothing.
  m_renaming.reset();
  m_list->setFocus(Qt::OtherFocusReason);
  removeRenameField();
}

// --- Context menu ---

QMenu* ChatSidebar::menuFor(const ChatSummary& chat) {
  // The actions hold copies of the chat, or of its id, because the reference passed in may be gone
  // by the time one is clicked. Rename and export therefore use the title from when the menu was
  // built.
  auto* menu = new QMenu(this);
  connect(menuItem(*menu, QStringLiteral("Rename"), QStringLiteral("pencil")), &QAction::triggered, this,
          [this, chat] { startRename(chat); });
  connect(menuItem(*menu, chat.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
                   chat.pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin")),
          &QAction::triggered, this, [this, id = chat.id] {
            m_store.togglePin(id);
            showPending();
          });
  connect(menuItem(*menu, QStringLiteral("Duplicate"), QStringLiteral("doc.on.doc")), &QAction::triggered, this,
          [this, chat] { duplicate(chat); });
  connect(menuItem(*menu, QStringLiteral("Export as Markdown…"), QStringLiteral("square.and.arrow.down")),
          &QAction::triggered, this, [this, chat] { exportChat(chat); });
  menu->addSeparator();
  QAction* remove = menu->addAction(Symbols::icon(QStringLiteral("trash"), Theme::danger(), 12), QStringLiteral("Delete"));
  remove->setData(QStringLiteral("trash"));
  connect(remove, &QAction::triggered, this, [this, chat] { requestDelete(chat); });
  return menu;
}

void ChatSidebar::contextMenu(const QModelIndex& index, const QPoint& globalPos) {
  // The index may be invalid, as on a right click below the last row, or lie past the end of the
  // model.
  if (!index.isValid() || index.row() >= m_model->rowCount()) return;
  const ChatListRow& row = m_model->rowAt(index.row());
  // Rows of another kind have no chat to act on, and a row in m_gone is still drawn although its
  // chat has left the list.
  if (row.kind != ChatListRow::Kind::chat || m_gone.contains(row.key)) return;
  QMenu* menu = menuFor(row.chat);
  // popup returns at once, so the menu can't be deleted here and has to delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

// --- Duplicate ---

void ChatSidebar::duplicate(const ChatSummary& chat) {
  m_store.duplicate(chat.id);
  showPending();
}

// --- Delete ---

void ChatSidebar::requestDelete(const ChatSummary& chat) {
  // A second request is ignored while an alert is open, so m_pendingDelete stays the chat that the
  // alert names.
  if (m_deleteAlert) return;
  m_pendingDelete = chat;
  showDeleteAlert();
}

// Needs m_pendingDelete to be set, as requestDelete does just before.
void ChatSidebar::showDeleteAlert() {
  AlertDialog::Spec spec;
  spec.title = deleteTitle(m_pendingDelete->title);
  spec.message = deleteMessage(m_store.isAnswering(m_pendingDelete->id));
  spec.outside = {m_pendingDelete->title};
  spec.confirm = QStringLiteral("Delete");
  auto* box = new AlertDialog(spec, this);
  connect(box, &QDialog::finished, this, [this, box] { deleteAlertFinished(box->confirmed()); });
  m_deleteAlert = box;
  box->open();
}

// An answer can end while the alert is open; the text then changes from the warning about stopping
// it to the plain one.
void ChatSidebar::updateDeleteMessage() {
  if (m_deleteAlert && m_pendingDelete)
    m_deleteAlert->setMessage(deleteMessage(m_store.isAnswering(m_pendingDelete->id)), {});
}

void ChatSidebar::deleteAlertFinished(bool confirmed) {
  // Copied because the member is reset before the store is called, so an update caused by the
  // removal sees no pending delete. The alert pointer is cleared by hand, or requestDelete would
  // turn the next request away while the closed box still exists.
  const std::optional<ChatSummary> chat = m_pendingDelete;
  m_pendingDelete.reset();
  m_deleteAlert = nullptr;
  if (!confirmed || !chat) return;
  m_store.remove({chat->id});
  showPending();
}

// --- Export ---

void ChatSidebar::exportChat(const ChatSummary& chat) {
  const QString title = chat.title;
  // The text arrives later. Naming the application object as context runs the continuation on the
  // main thread, where dialogs may be opened. The title was copied because the chat reference
  // doesn't last that long.
  m_store.markdown(chat.id).then(QCoreApplication::instance(), guarded(this, [this, title](const std::optional<QString>& markdown) {
    if (!markdown) {
      showExportError(ChatExport::unreadableMessage(title), {title});
      return;
    }
    // A chooser set with setFileChooser replaces the file dialog.
    const FileChooser choose = m_chooseFile ? m_chooseFile : FileChooser(defaultChooser);
    const QString path = choose(this, ChatExport::suggestedFileName(title));
    if (path.isEmpty()) return;
    if (const std::optional<QString> error = ChatExport::write(path, *markdown)) showExportError(*error, {*error});
  }));
}

void ChatSidebar::showExportError(const QString& message, const QStringList& outside) {
  // Closing the older alert can run its finished handler at once, which clears m_exportError. This
  // must come before the new message is stored, or the message would be lost.
  if (m_exportAlert) m_exportAlert->close();
  m_exportError = message;
  AlertDialog::Spec spec;
  spec.title = QStringLiteral("Export Failed");
  spec.message = message;
  spec.outside = outside;
  spec.cancel = QStringLiteral("OK");
  auto* box = new AlertDialog(spec, this);
  connect(box, &QDialog::finished, this, [this, box] {
    // A late signal from a replaced alert must not clear the state of the one that took its place.
    if (m_exportAlert == box) {
      m_exportError.reset();
      m_exportAlert = nullptr;
    }
  });
  m_exportAlert = box;
  box->open();
}

// --- Clear history ---

void ChatSidebar::showClearSheet() {
  if (m_store.chats().isEmpty() || m_sheet) return;
  auto* sheet = new ClearHistorySheet(m_store, this);
  // Deleting the sheet on close sets the QPointer m_sheet back to null, which lets the next call
  // open a new one.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  m_sheet = sheet;
  sheet->open();
}
