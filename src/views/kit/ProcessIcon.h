#pragma once

#include <QWidget>

#include "models/ProcessEntry.h"

class QPainter;

// The application icon of a process in a size × size square with rounded corners.
class ProcessIcon : public QWidget {
  Q_OBJECT
 public:
  ProcessIcon(const ProcessEntry& entry, int size, qreal cornerRadius, QWidget* parent = nullptr);

  void setEntry(const ProcessEntry& entry);
  const ProcessEntry& entry() const { return m_entry; }

  QSize sizeHint() const override { return {m_size, m_size}; }

  // For item delegates: draws the icon of `entry` into the square `box`.
  static void paint(QPainter& painter, const QRectF& box, const ProcessEntry& entry, qreal cornerRadius);
  // The same for a group: its application's themed icon where the theme has `iconName`, else
  // the icon of `entry`.
  static void paint(QPainter& painter, const QRectF& box, const QString& iconName, const ProcessEntry& entry,
                    qreal cornerRadius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ProcessEntry m_entry;
  int m_size;
  qreal m_cornerRadius;
};
