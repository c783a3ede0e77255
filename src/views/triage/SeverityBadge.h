#pragma once

#include <QWidget>

#include "models/Severity.h"

// The severity badge of the finding pane: the severity's symbol and its word in capitals, in the
// severity's colour, on a faint fill of that colour with a border of it.
class SeverityBadge : public QWidget {
  Q_OBJECT
 public:
  explicit SeverityBadge(Severity severity, QWidget* parent = nullptr);

  Severity severity() const { return m_severity; }
  // "CRITICAL", "MEDIUM", "LOW".
  QString text() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont textFont() const;

  Severity m_severity;
};
