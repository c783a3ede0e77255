/*
 * Stacks a caption-styled header strip, a rule, the caller's rows and an optional closing line in
 * one rounded box without gaps. Everything is built in the constructor, and the table has no way
 * to change its overflow count afterwards.
 */
#include "views/ask/AskCompactTable.h"

#include <QLabel>
#include <QVBoxLayout>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

AskCompactTable::AskCompactTable(int overflow, QWidget* header, QWidget* rows, const QColor& outside, QWidget* parent)
    : RoundedBox(Theme::bgPanel(), Theme::stroke(), 8, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* strip = new RoundedBox(Theme::bgRowAlt(), Qt::transparent, 0);
  QFont caption = Fonts::system(10, QFont::DemiBold);
  caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  // Font and palette are set on the strip, not on the header, and reach the header's labels
  // through Qt's parent-to-child inheritance.
  strip->setFont(caption);
  QPalette palette = strip->palette();
  palette.setColor(QPalette::WindowText, Theme::textTertiary());
  strip->setPalette(palette);
  auto* stripLayout = new QVBoxLayout(strip);
  stripLayout->setContentsMargins(12, 7, 12, 7);
  stripLayout->addWidget(header);
  layout->addWidget(strip);
  layout->addWidget(new Rule(Theme::stroke()));
  layout->addWidget(rows);
  // For zero or a negative count no label is made and m_overflow stays null, so callers of
  // overflowLine must check for that.
  if (overflow >= 1) {
    m_overflow = new QLabel(overflowText(overflow));
    m_overflow->setTextFormat(Qt::PlainText);
    m_overflow->setFont(Fonts::system(11.5));
    QPalette p = m_overflow->palette();
    p.setColor(QPalette::WindowText, Theme::textTertiary());
    m_overflow->setPalette(p);
    m_overflow->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(m_overflow);
  }
  // The default argument is an invalid colour, which selects the app background here.
  clipChildren(outside.isValid() ? outside : Theme::bgApp());
}

QString AskCompactTable::overflowText(int overflow) {
  return QStringLiteral("and ") + QString::number(overflow) + QStringLiteral(" more");
}
