#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "models/LaunchItem.h"

class QPainter;

// A launch job's status: a small dot in the status colour and the status word.
class LaunchStatusLabel : public QWidget {
  Q_OBJECT
 public:
  explicit LaunchStatusLabel(LaunchItemStatus status, QWidget* parent = nullptr);
  // The dot of the status beside the item's state in systemd's words.
  explicit LaunchStatusLabel(const LaunchItem& item, QWidget* parent = nullptr);

  void setStatus(LaunchItemStatus status);
  LaunchItemStatus status() const { return m_status; }

  static QString word(LaunchItemStatus status);
  // The item's state in systemd's words ("failed (exit-code, status 3)", "masked", "enabled, state unknown: no
  // service manager answered", …).
  static QString word(const LaunchItem& item) { return item.stateText(); }
  // The lines a state is drawn in within a text box: one, or two in the smaller font when one does
  // not fit and two do; the last elided.
  static QStringList shownLines(const QString& shown, qreal width, qreal height);
  static QFont twoLineFont();
  static const QColor& dotColor(LaunchItemStatus status);
  static QFont font();

  // For item delegates: draws the label left-aligned and vertically centred in `box`.
  static void paint(QPainter& painter, const QRectF& box, LaunchItemStatus status);
  static void paint(QPainter& painter, const QRectF& box, LaunchItemStatus status, const QString& text);
  static QSizeF idealSize(LaunchItemStatus status);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LaunchItemStatus m_status;
  QString m_text;  // empty: the status word
};
