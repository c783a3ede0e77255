#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

#include "models/ProcessEntry.h"

// Every link of the window: a bezel-less text button. Its title is outside text (a process name,
// a label): drawn exactly as written ('&' is no mnemonic, '_' stays), isolated so it cannot
// reorder what follows, with invisible controls shown as marks. An own suffix (" (8554)") follows
// it unisolated. Two looks:
// - inline: the title at 12 in the info colour, for links inside cards;
// - quiet: a symbol, then the title at 11 medium in a tint, padded, with a rounded fill under the
//   pointer (an answer's meta row, the Ask window).
class LinkButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit LinkButton(const QString& title, QWidget* parent = nullptr);
  LinkButton(const QString& title, const QString& systemImage, const QColor& tint, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setSuffix(const QString& suffix);
  void setSystemImage(const QString& systemImage);
  // The icon of a process before the title, in place of a symbol.
  void setProcessIcon(const ProcessEntry& entry);
  // Elided titles keep their suffix whole; without elision the link takes its whole width.
  void setElideMode(Qt::TextElideMode mode);
  void setTrailingAligned(bool trailing);

  QString title() const { return m_title; }
  QString suffix() const { return m_suffix; }
  QString systemImage() const { return m_systemImage; }
  const QColor& tint() const { return m_tint; }
  // The label as a reader gets it: the title and the suffix, unchanged.
  QString label() const { return m_title + m_suffix; }
  // What is drawn in `width` (unbounded by default).
  QString displayText(qreal width = -1) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  qreal leadingWidth() const;
  void labelChanged();

  QString m_title;
  QString m_suffix;
  QString m_systemImage;
  std::optional<ProcessEntry> m_process;
  QColor m_tint;
  bool m_quiet = false;
  bool m_trailing = false;
  bool m_tabbedTo = false;  // the focus came from the keyboard, so it is shown
  Qt::TextElideMode m_elide = Qt::ElideNone;
};
