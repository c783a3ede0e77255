#pragma once

#include <QDialog>

class AskStore;
class QCheckBox;
class QLabel;
class QPushButton;

// Confirms deleting the saved chats; pinned chats are spared unless the box is ticked. The
// counts follow the store while the sheet is open. Window-modal; Escape, Cancel and Return (Cancel
// is the default button) delete nothing.
class ClearHistorySheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 420;

  explicit ClearHistorySheet(AskStore& store, QWidget* parent = nullptr);

  int pinned() const;
  // The chats that "Clear History" would delete.
  int count() const;
  bool includePinned() const;

  QString message() const;
  QLabel* messageLabel() const { return m_message; }
  QCheckBox* pinnedBox() const { return m_box; }
  QPushButton* clearButton() const { return m_clear; }
  QPushButton* cancelButton() const { return m_cancel; }

  static QString messageFor(int count);
  static QString pinnedLabelFor(int pinned);

 private:
  void sync();
  void clear();

  AskStore& m_store;
  QLabel* m_message = nullptr;
  QCheckBox* m_box = nullptr;
  QPushButton* m_clear = nullptr;
  QPushButton* m_cancel = nullptr;
};
