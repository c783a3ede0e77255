/*
 * Paints process and group header lines cell by cell. The view's paint and the whole-line paintRow
 * both look up the item and its selection, then hand over to paintCell, which fills the background
 * and draws the column's content. looksTheSame is the counterpart of paintCell: it compares what
 * that method reads for a column, so a change to what a cell shows has to be made in both.
 * Selection, expansion and group mode come from the store at paint time, not from the item.
 */
#include "views/processes/ProcessRowDelegate.h"

#include <QFontMetricsF>
#include <QPainter>

#include "views/kit/PlainText.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/processes/ProcessColumn.h"
#include "views/processes/ProcessGroupRow.h"
#include "views/processes/ProcessRow.h"
#include "views/processes/ProcessTableModel.h"

namespace {

// The values are the column indexes the view and paintRow pass in as plain ints, so their order
// has to match the column order of ProcessColumn.
enum Column { name, pid, user, cpu, memory, uptime, ports, signature };

constexpr qreal kIconSize = 15;
constexpr qreal kIconRadius = 4;
constexpr qreal kNameGap = 8;

QRectF iconBox(qreal x, const QRectF& cell) {
  // Centres the icon on the line: in a cell 30 high that starts at 0, the centre is 15 and the
  // icon's top 7.5.
  return {x, cell.center().y() - kIconSize / 2.0, kIconSize, kIconSize};
}

}  // namespace

// The fonts are made once here and reused for every cell. The store and the model are held by
// reference and have to outlive the delegate.
ProcessRowDelegate::ProcessRowDelegate(const ProcessListViewModel& store, const ProcessTableModel& model,
                                       QObject* parent)
    : QStyledItemDelegate(parent),
      m_store(store),
      m_model(model),
      m_name(Fonts::system(12.5)),
      m_title(Fonts::system(12.5, QFont::DemiBold)),
      m_text(Fonts::system(12)),
      m_mono(Fonts::monospaced(12)),
      m_small(Fonts::system(11)) {}

QSize ProcessRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  return {ProcessColumn::sectionWidth(index.column()), ProcessColumn::kRowHeight};
}

void ProcessRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  const ProcessTableItem& item = m_model.item(index.row());
  const bool isSelected = item.kind != ProcessTableItem::Kind::header && m_store.isSelected(item.entry);
  // No base colour is passed, so a line with neither stripe nor selection gets no fill here and
  // keeps what is already behind it.
  paintCell(*painter, QRectF(option.rect), item, index.row(), index.column(), isSelected);
}

void ProcessRowDelegate::paintRow(QPainter& painter, int row, const QList<QRectF>& sections,
                                  const QColor& base) const {
  if (row < 0 || row >= m_model.rowCount()) return;
  const ProcessTableItem& item = m_model.item(row);
  const bool isSelected = item.kind != ProcessTableItem::Kind::header && m_store.isSelected(item.entry);
  // The position in `sections` is the column index, so a hidden column needs an empty rectangle in
  // its place; leaving it out would shift the columns after it.
  for (int column = 0; column < sections.size(); ++column)
    if (!sections[column].isEmpty()) paintCell(painter, sections[column], item, row, column, isSelected, base);
}

bool ProcessRowDelegate::looksTheSame(const ProcessTableItem& before, const ProcessTableItem& after,
                                      int column) const {
  if (before.kind != after.kind || before.kind == ProcessTableItem::Kind::header ||
      m_store.isSelected(before.entry) || m_store.isSelected(after.entry))
    return before == after;
  // What paintCell reads for each column; equal fields are equal texts, and only fields that
  // differ are formatted to compare what they show.
  const ProcessEntry& a = before.entry;
  const ProcessEntry& b = after.entry;
  switch (column) {
    // The path counts although nameText does not draw it, because the icon beside the name is
    // painted from the entire entry.
    case name: return a.path == b.path && a.name == b.name && a.script == b.script;
    case pid: return a.pid == b.pid;
    // Two different uids still look alike when both get the same colour, for example when neither
    // is the user's own; the name has to be equal in any case.
    case user:
      return a.user == b.user && (a.uid == b.uid || ProcessRow::userColor(a, m_store.myUID()) ==
                                                        ProcessRow::userColor(b, m_store.myUID()));
    // The colour needs its own check: 59.96 and 60.04 both read "60.0", but only the second is in
    // the warning colour.
    case cpu:
      return a.cpu == b.cpu ||
             (ProcessRow::cpuText(a) == ProcessRow::cpuText(b) && ProcessRow::cpuColor(a) == ProcessRow::cpuColor(b));
    case memory: return a.rss == b.rss || ProcessRow::memoryText(a) == ProcessRow::memoryText(b);
    case uptime: return a.startTime == b.startTime;
    case ports:
      return a.listeningPorts == b.listeningPorts ||
             (ProcessRow::portsCell(a) == ProcessRow::portsCell(b) &&
              ProcessRow::portsColor(a) == ProcessRow::portsColor(b));
    case signature: return a.signature == b.signature;
  }
  // Reached only for a column outside the enum, where it is unknown which fields matter, so the
  // whole items are compared.
  return before == after;
}

void ProcessRowDelegate::paintCell(QPainter& p, const QRectF& section, const ProcessTableItem& item, int row,
                                   int column, bool isSelected, const QColor& base) const {
  const bool isAlternate = row % 2 == 1;
  p.save();

  const bool isHeader = item.kind == ProcessTableItem::Kind::header;
  QColor fill = isHeader ? ProcessRow::rowFill(false, isAlternate) : ProcessRow::rowFill(isSelected, isAlternate);
  // An invalid fill means neither selected nor striped. If the base is invalid too, nothing is
  // filled.
  if (!fill.isValid()) fill = base;
  if (fill.isValid()) p.fillRect(section, fill);
  // Drawn after the fill, which would otherwise cover it, and on the section rather than the inset
  // cell.
  if (isSelected && column == name) p.fillRect(QRectF(section.left(), section.top(), 2, section.height()), Theme::accent());

  const QRectF cell = ProcessColumn::cellRect(column, section);
  // A header shows its group's aggregate entry, so most columns below can use the same code for
  // both kinds of line.
  const ProcessEntry& e = isHeader ? item.group->aggregate : item.entry;
  switch (column) {
    case name: {
      qreal x = cell.left();
      if (isHeader) {
        const bool expanded = m_store.isGroupExpanded(item.group->key);
        Symbols::paint(p, QRectF(x, cell.top(), 14, cell.height()),
                       expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                       Theme::textSecondary(), 14);
        x += kChevronRoom;
        ProcessIcon::paint(p, iconBox(x, cell), m_store.groupIcon(item.group->key), item.group->representative,
                           kIconRadius);
        x += kIconSize + kNameGap;
        const QString count = QString::number(item.group->members.size());
        const qreal countWidth = QFontMetricsF(m_small).horizontalAdvance(count);
        // The count is reserved first and the title gets the rest, so a long title is cut before
        // the count is. With 135 px right of the icon, a gap of 8 and a count 12 wide, the title
        // may take 115. The lower bound of 0 keeps a very narrow column from giving a negative
        // width.
        const qreal titleRoom = std::max<qreal>(0, cell.right() - x - kNameGap - countWidth);
        const qreal titleWidth = std::min(titleRoom, QFontMetricsF(m_title).horizontalAdvance(item.group->title) + 1);
        m_cells.draw(p, QRectF(x, cell.top(), titleWidth, cell.height()), isolatedText(item.group->title), m_title,
                     Theme::textPrimary());
        x += titleWidth + kNameGap;
        m_cells.draw(p, QRectF(x, cell.top(), cell.right() - x, cell.height()), count, m_small, Theme::textTertiary());
      } else {
        // Offsets from the cell's left edge: 44 for a member, 22 for a single process in a grouped
        // table, which is where a header's icon starts, and 0 without grouping.
        if (item.kind == ProcessTableItem::Kind::child) x += kChildIndent;
        else if (m_store.groupMode() != GroupMode::none) x += kChevronRoom;
        ProcessIcon::paint(p, iconBox(x, cell), e, kIconRadius);
        x += kIconSize + kNameGap;
        m_cells.draw(p, QRectF(x, cell.top(), cell.right() - x, cell.height()), ProcessRow::nameText(e), m_name,
                     Theme::textPrimary());
      }
      break;
    }
    case pid:
      if (!isHeader) m_cells.draw(p, cell, QString::number(e.pid), m_mono, Theme::textSecondary());
      break;
    case user:
      m_cells.draw(p, cell, e.user, m_text,
                   isHeader ? Theme::textSecondary() : ProcessRow::userColor(e, m_store.myUID()));
      break;
    case cpu: m_cells.draw(p, cell, ProcessRow::cpuText(e), m_mono, ProcessRow::cpuColor(e), Qt::AlignRight); break;
    case memory:
      m_cells.draw(p, cell, ProcessRow::memoryText(e), m_mono, Theme::textSecondary(), Qt::AlignRight);
      break;
    case uptime:
      m_cells.draw(p, cell, ProcessRow::uptimeText(e, m_store.lastRefresh()), m_mono, Theme::textSecondary(),
                   Qt::AlignRight);
      break;
    case ports:
      m_cells.draw(p, cell, isHeader ? ProcessGroupRow::portsCell(*item.group) : ProcessRow::portsCell(e), m_mono,
                   ProcessRow::portsColor(e));
      break;
    case signature:
      // One badge cannot stand for members with different signatures, so a word takes its place.
      if (isHeader && item.group->isMixedSignature)
        m_cells.draw(p, cell, QStringLiteral("Mixed"), m_small, Theme::textTertiary());
      else
        SignatureBadge::paint(p, cell, e.signature, m_text);
      break;
  }
  p.restore();
}
