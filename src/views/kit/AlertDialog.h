#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QPushButton;
class TextBlock;

// Every confirmation and failure message of the application: a title, a message and either a
// Cancel and a confirm button or one OK button. Cancel is the default and has the focus, so
// Return and Escape both cancel until the user moves the focus; a destructive confirm button is
// drawn in the danger colour. The dialog is as wide as its text needs within a readable width,
// and its title wraps rather than being cut. Outside strings (names, labels, paths, error texts)
// named in `outside` are drawn isolated wherever they occur; every control character of the
// texts is shown as a visible mark.
class AlertDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Icon { warning, critical };

  struct Spec {
    QString title;
    QString message;
    QStringList outside;   // the parts of title and message written by others
    QString confirm;       // empty: a message with one button only
    bool destructive = true;
    QString cancel = QStringLiteral("Cancel");
    Icon icon = Icon::warning;
  };

  static constexpr int kMinTextWidth = 300;
  static constexpr int kMaxTextWidth = 440;

  AlertDialog(const Spec& spec, QWidget* parent);

  // The text as drawn: each outside part isolated, every control made visible.
  static QString displayed(const QString& text, const QStringList& outside);

  const Spec& spec() const { return m_spec; }
  QPushButton* confirmButton() const { return m_confirm; }
  QPushButton* cancelButton() const { return m_cancel; }
  TextBlock* titleBlock() const { return m_title; }
  // The message as drawn, its lines joined by line breaks.
  QString shownMessage() const;
  // Whether the dialog closed through its confirm button.
  bool confirmed() const { return result() == QDialog::Accepted; }

  // Replaces the message (a failure that changed while shown) and fits the height to it.
  void setMessage(const QString& message, const QStringList& outside);

 private:
  void fillMessage(const QString& message, const QStringList& outside);
  void fit();

  Spec m_spec;
  TextBlock* m_title = nullptr;
  QWidget* m_message = nullptr;
  QList<TextBlock*> m_lines;
  QPushButton* m_confirm = nullptr;
  QPushButton* m_cancel = nullptr;
  int m_textWidth = kMinTextWidth;
};
