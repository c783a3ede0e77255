/*
 * Paints a whole table line inside the view's single column, splitting the line's rectangle into
 * cells itself. Each paint takes the item from the model, the selection and the running process
 * from the store, and the widths last given to setColumnWidths. That setter asks for no repaint,
 * so its caller has to update the viewport.
 */
#include "views/launch/LaunchItemRowDelegate.h"

#include <QFontMetricsF>
#include <QPainter>

#include "views/kit/PlainText.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/launch/LaunchColumn.h"
#include "views/launch/LaunchItemRow.h"
#include "views/launch/LaunchItemsModel.h"
#include "views/launch/LaunchStatusLabel.h"

namespace {

constexpr qreal kIconSize = 15;
constexpr qreal kIconRadius = 4;
constexpr qreal kIconGap = 8;

}  // namespace

// The store and the model are held by reference, so both must outlive the delegate.
LaunchItemRowDelegate::LaunchItemRowDelegate(const ProcessListViewModel& store, const LaunchItemsModel& model,
                                             QObject* parent)
    : QStyledItemDelegate(parent),
      m_store(store),
      m_model(model),
      m_label(Fonts::system(12.5)),
      m_small(Fonts::system(11.5)),
      m_mono(Fonts::monospaced(12)),
      m_body(Fonts::system(13)),
      m_badge(Fonts::system(12)) {}

QSize LaunchItemRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {LaunchColumn::tableMinWidth(), LaunchColumn::kRowHeight};
}

void LaunchItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  // Keeps rowAt within the model's rows; an index past the end paints nothing.
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  const LaunchItem& item = m_model.rowAt(index.row());
  const QRectF line(option.rect);
  QPainter& p = *painter;
  p.save();

  // An empty selection equals no id, so no line then counts as selected.
  const bool isSelected = m_store.launchSelection() == item.id();
  const QColor fill = LaunchItemRow::rowFill(isSelected, index.row() % 2 == 1);
  if (fill.isValid()) p.fillRect(line, fill);
  // Drawn after the fill, which would otherwise cover the bar.
  if (isSelected) p.fillRect(QRectF(line.left(), line.top(), 2, line.height()), Theme::accent());

  QList<QRectF> cells = LaunchColumn::cells(m_widths, line.width(), line.height(), LaunchColumn::kInset);
  // The cells are laid out from the origin, so they move to where this line lies in the viewport.
  for (QRectF& cell : cells) cell.translate(line.topLeft());
  // A column left out has width 0, which makes its cell empty.
  const auto shown = [&](LaunchColumn::Cell cell) { return !cells[cell].isEmpty(); };

  // The job icon: the running process's own icon when the store knows it, else the kind's symbol.
  const QRectF& labelBox = cells[LaunchColumn::labelCell];
  const QRectF iconBox(labelBox.left(), labelBox.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
  // No pid and a pid unknown to the store both end at cend, so one test chooses the symbol.
  const auto process = item.pid ? m_store.byPid().constFind(*item.pid) : m_store.byPid().cend();
  if (process != m_store.byPid().cend())
    ProcessIcon::paint(p, iconBox, *process, kIconRadius);
  else
    Symbols::paint(p, iconBox, LaunchItemRow::kindSymbol(item), Theme::textTertiary(), 12);
  // The text starts 15 + 8 = 23 pixels into the cell and ends at the cell's right edge, so the
  // icon takes its room from the label.
  const qreal x = iconBox.right() + kIconGap;
  m_cells.draw(p, QRectF(x, labelBox.top(), labelBox.right() - x, labelBox.height()), isolatedText(item.label), m_label,
               Theme::textPrimary(), Qt::AlignLeft, Qt::ElideMiddle);

  if (shown(LaunchColumn::kindCell))
    m_cells.draw(p, cells[LaunchColumn::kindCell], LaunchItemRow::kindWord(item), m_small, Theme::textSecondary());
  if (shown(LaunchColumn::scopeCell))
    m_cells.draw(p, cells[LaunchColumn::scopeCell], LaunchItemRow::scopeWord(item), m_small,
                 LaunchItemRow::scopeColor(item));
  LaunchStatusLabel::paint(p, cells[LaunchColumn::statusCell], item.status(), LaunchStatusLabel::word(item));
  if (shown(LaunchColumn::pidCell))
    m_cells.draw(p, cells[LaunchColumn::pidCell], LaunchItemRow::pidText(item), m_mono, LaunchItemRow::pidColor(item));
  if (shown(LaunchColumn::programCell))
    m_cells.draw(p, cells[LaunchColumn::programCell], isolatedText(LaunchItemRow::programText(item)), m_mono,
                 LaunchItemRow::programColor(item), Qt::AlignLeft, Qt::ElideMiddle);
  if (shown(LaunchColumn::signerCell)) {
    // A program such as "python3", without a leading slash, gets the dash instead of a badge.
    if (LaunchItemRow::showsSignature(item))
      SignatureBadge::paint(p, cells[LaunchColumn::signerCell], item.signature, m_badge);
    else
      m_cells.draw(p, cells[LaunchColumn::signerCell], LaunchItemRow::dash(), m_body, Theme::textTertiary());
  }
  p.restore();
}
