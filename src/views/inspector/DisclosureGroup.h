#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QVBoxLayout;

// A foldable group inside a card: a chevron and a label that open and close it. It starts
// folded and is not remembered; its contents are made on first opening, since a process can
// hold hundreds of files or variables.
class DisclosureGroup : public QWidget {
  Q_OBJECT
 public:
  DisclosureGroup(const QString& label, std::function<QWidget*()> makeContent, QWidget* parent = nullptr);

  QString label() const { return m_label; }
  bool isOpen() const { return m_open; }
  void setOpen(bool open);
  QAbstractButton* toggleButton() const { return m_toggle; }
  QWidget* content() const { return m_content; }  // null until first opened

 private:
  class Toggle;
  QString m_label;
  std::function<QWidget*()> m_make;
  bool m_open = false;
  QAbstractButton* m_toggle = nullptr;
  QWidget* m_content = nullptr;
  QVBoxLayout* m_layout = nullptr;
};
