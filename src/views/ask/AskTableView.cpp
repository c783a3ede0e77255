#include "views/ask/AskTableView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "views/ask/AskProseText.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

AskTableView::AskTableView(const QStringList& header, const QList<QStringList>& rows, CellStyle style,
                           const QColor& outside, QWidget* parent)
    : RoundedBox(Theme::bgPanel(), Theme::stroke(), 9, parent), m_style(style ? std::move(style) : plainStyle) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const int width = columnCount(header, rows);
  layout->addWidget(row(header, width, true, Theme::bgRowAlt()));
  layout->addWidget(new Rule(Theme::stroke()));
  for (qsizetype i = 0; i < rows.size(); ++i)
    layout->addWidget(row(rows[i], width, false, i % 2 == 1 ? Theme::bgRowAlt() : Theme::bgPanel()));
  clipChildren(outside.isValid() ? outside : Theme::bgApp());
}

int AskTableView::columnCount(const QStringList& header, const QList<QStringList>& rows) {
  qsizetype width = header.size();
  for (const QStringList& r : rows) width = std::max(width, r.size());
  return int(width);
}

void AskTableView::plainStyle(AskProseText& cell, const QString& text) {
  cell.setSource(InlineText::plainText(text), nullptr);
}

QList<QColor> AskTableView::rowColours() const {
  QList<QColor> colours;
  for (const RoundedBox* r : m_rows) colours.append(r->fill());
  return colours;
}

QWidget* AskTableView::row(const QStringList& texts, int width, bool isHeader, const QColor& background) {
  auto* box = new RoundedBox(background, Qt::transparent, 0);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(14, isHeader ? 7 : 6, 14, isHeader ? 7 : 6);
  layout->setSpacing(12);
  QList<AskProseText*> cells;
  for (int i = 0; i < width; ++i) {
    auto* cell = isHeader ? new AskProseText(Fonts::system(11, QFont::DemiBold), Theme::textSecondary())
                          : new AskProseText(Fonts::system(12.5), Theme::textPrimary());
    m_style(*cell, i < texts.size() ? texts[i] : QString());
    layout->addWidget(cell, 1, Qt::AlignTop);
    cells.append(cell);
  }
  m_cells.append(cells);
  m_rows.append(box);
  return box;
}
