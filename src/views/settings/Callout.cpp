/*
 * Draws the tinted notice boxes and small labels of the settings pages. Both classes store one
 * tint and derive the fill from it at paint time, so set() stores the new values and asks for a
 * repaint. Callout leaves its icon and wording to child widgets and paints just the box behind
 * them, while Badge draws its own text and sizes itself from it.
 */
#include "views/settings/Callout.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsHelper.h"
#include "views/settings/SettingsTheme.h"

Callout::Callout(const QString& symbol, const QString& title, const QString& text, const QColor& tint, bool stroked,
                 QWidget* parent)
    : QWidget(parent), m_tint(tint), m_stroked(stroked) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  m_iconBox = new QWidget(this);
  m_iconBox->setFixedSize(14, 15);
  row->addWidget(m_iconBox, 0, Qt::AlignTop);
  m_column = new QVBoxLayout;
  m_column->setSpacing(2);
  m_title = SettingsHelper::label(title, Fonts::system(12, QFont::DemiBold), Theme::textPrimary(), this);
  m_column->addWidget(m_title);
  m_text = new SettingsHelper(text, Theme::textSecondary(), 11.5, this);
  m_column->addWidget(m_text);
  row->addLayout(m_column, 1);
  set(symbol, title, text, tint);
}

void Callout::set(const QString& symbol, const QString& title, const QString& text, const QColor& tint) {
  m_tint = tint;
  m_title->setText(title);
  m_text->setText(text);
  // Symbol and tint are handed over at construction, so each call builds a new icon. On the
  // constructor's call m_icon is still null and the delete does nothing.
  delete m_icon;
  m_icon = new SymbolView(symbol, tint, 13, m_iconBox);
  m_icon->setGeometry(0, 1, 14, 14);
  // A child created after its parent became visible stays hidden until shown.
  m_icon->show();
  update();
}

void Callout::addAction(QWidget* action) { m_column->addWidget(action, 0, Qt::AlignLeft); }

QString Callout::title() const { return m_title->text(); }

QString Callout::text() const { return m_text->text(); }

QColor Callout::fill() const { return SettingsTheme::tintedFill(m_tint); }

void Callout::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill());
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
  if (m_stroked) {
    painter.setPen(QPen(SettingsTheme::dangerStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole stroke inside
    // the widget; the radius shrinks from 8 to 7.5 to match.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
  }
}

Badge::Badge(const QString& text, const QColor& tint, QWidget* parent) : QWidget(parent), m_text(text), m_tint(tint) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Badge::set(const QString& text, const QColor& tint) {
  m_text = text;
  m_tint = tint;
  // The size hint depends on the text, so the layout has to ask for it again.
  updateGeometry();
  update();
}

QColor Badge::fill() const {
  if (m_tint == Theme::textSecondary()) return Theme::bgElevated();
  return SettingsTheme::tintedFill(m_tint);
}

QSize Badge::sizeHint() const {
  const QFontMetrics metrics(Fonts::system(10.5, QFont::Medium));
  // Leaves 6 pixels at each side of the centred text: an advance of 40 gives a width of 52. The
  // font has to match the one in paintEvent().
  return {metrics.horizontalAdvance(m_text) + 12, metrics.height() + 2};
}

void Badge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill());
  painter.drawRoundedRect(QRectF(rect()), 4, 4);
  painter.setFont(Fonts::system(10.5, QFont::Medium));
  painter.setPen(m_tint);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
