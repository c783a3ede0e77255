#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <functional>

// A hoverable row of the suggestions panel: a symbol, a label that takes the free width and
// a trailing part at its ideal width. The whole row is one button running `action`.
class SuggestionRow : public QAbstractButton {
  Q_OBJECT
 public:
  // The row takes ownership of the label and trailing widgets.
  SuggestionRow(const QString& symbol, const QColor& tint, std::function<void()> action, QList<QWidget*> label,
                QList<QWidget*> trailing, QWidget* parent = nullptr);

  bool isHovered() const { return m_isHovered; }
  QString symbol() const { return m_symbol; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString m_symbol;
  std::function<void()> m_action;
  bool m_isHovered = false;
};
