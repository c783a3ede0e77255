/*
 * Paints the lines of the ports table and reports their heights. paint looks up the line by row
 * number and passes the whole row rectangle to one function per line kind, so a single index draws
 * every column of its line. Those functions place their content through cell or the PortColumn
 * offsets. Selection, group expansion and process icons are read from the store during painting,
 * while PortRow supplies the colours and connection texts.
 */
#include "views/ports/PortRowDelegate.h"

#include <QFontMetricsF>
#include <QPainter>

#include "views/kit/PlainText.h"
#include "models/Loopback.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/ports/PortColumn.h"
#include "views/ports/PortRow.h"
#include "views/ports/PortsTableModel.h"

namespace {

// The values are positions in PortColumn::all() and arguments to PortColumn::left, so their order
// must match that table or content lands in the wrong column.
enum Column { port, process, pid, proto, bind, state, remote, traffic };

constexpr qreal kIconSize = 15;
constexpr qreal kIconRadius = 4;
constexpr qreal kSymbolSize = 13;
constexpr int kNotePadding = 10;

// Gives a column's rectangle at full row height. The traffic column doesn't use its table width
// but runs to the trailing margin, clamped at zero so that a narrow row yields an empty cell, not
// a negative width.
QRectF cell(const QRectF& row, int column) {
  const qreal left = row.left() + PortColumn::left(column);
  if (column == traffic) return {left, row.top(), std::max<qreal>(0, row.right() - PortColumn::kRowTrailing - left), row.height()};
  return {left, row.top(), qreal(PortColumn::all().at(column).width), row.height()};
}

}  // namespace

// Builds the fonts once, for both measuring and drawing: m_note sets the note line's height in
// lineHeight, and m_count measures the count that paintHeader makes room for.
PortRowDelegate::PortRowDelegate(const ProcessListViewModel& store, const PortsTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent),
      m_store(store),
      m_model(model),
      m_port(Fonts::monospaced(12.5, QFont::DemiBold)),
      m_name(Fonts::system(12.5)),
      m_title(Fonts::system(12.5, QFont::DemiBold)),
      m_mono12(Fonts::monospaced(12)),
      m_proto(Fonts::monospaced(11.5)),
      m_state(Fonts::monospaced(10.5)),
      m_traffic(Fonts::monospaced(11.5)),
      m_count(Fonts::system(11)),
      m_section(Fonts::system(10, QFont::DemiBold)),
      m_sectionCount(Fonts::monospaced(10)),
      m_note(Fonts::system(11)) {
  m_section.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
}

int PortRowDelegate::lineHeight(const PortsTableLine& line) const {
  switch (line.kind) {
    case PortsTableLine::Kind::port:
    case PortsTableLine::Kind::header: return PortColumn::kRowHeight;
    case PortsTableLine::Kind::section: return PortColumn::kSectionHeight;
    // The font height is rounded up before padding so the text isn't cut: 13.2 becomes 14, plus 10
    // above and below, which makes 34.
    case PortsTableLine::Kind::note: return int(std::ceil(QFontMetricsF(m_note).height())) + 2 * kNotePadding;
  }
  return PortColumn::kRowHeight;
}

QSize PortRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  // The row is checked before the model is asked for its line; an index beyond the end gets an
  // invalid size.
  if (!index.isValid() || index.row() >= m_model.rowCount()) return {};
  return {PortColumn::tableMinWidth(), lineHeight(m_model.line(index.row()))};
}

// A square at the right end of the traffic cell, centred vertically. paintPort also uses its left
// edge to limit the connection text.
QRectF PortRowDelegate::exposureSymbolRect(const QRectF& row) {
  const QRectF box = cell(row, traffic);
  const int side = Symbols::boxSize(kSymbolSize);
  return {box.right() - side, box.center().y() - side / 2.0, qreal(side), qreal(side)};
}

void PortRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  const PortsTableLine& line = m_model.line(index.row());
  QPainter& p = *painter;
  // The functions below change pen, brush and font on a painter the view goes on using, so its
  // state is saved here and restored after the switch.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF row(option.rect);
  switch (line.kind) {
    case PortsTableLine::Kind::port: paintPort(p, row, line); break;
    case PortsTableLine::Kind::header: paintHeader(p, row, line); break;
    case PortsTableLine::Kind::section: paintSection(p, row, line); break;
    case PortsTableLine::Kind::note: paintNote(p, row, line); break;
  }
  p.restore();
}

void PortRowDelegate::paintPort(QPainter& p, const QRectF& row, const PortsTableLine& line) const {
  const PortEntry& e = line.entry;
  const bool isSelected = m_store.portSelection() == e.id();
  const QColor fill = PortRow::rowFill(isSelected, line.isAlternate);
  if (fill.isValid()) p.fillRect(row, fill);
  // Drawn after the fill, which would otherwise cover this two-pixel selection bar.
  if (isSelected) p.fillRect(QRectF(row.left(), row.top(), 2, row.height()), Theme::accent());

  QRectF box = cell(row, port);
  box.setLeft(box.left() + line.indent);
  m_cells.draw(p, box, QString::number(e.localPort), m_port, PortRow::portColor(e));

  box = cell(row, process);
  qreal x = box.left();
  const auto owner = m_store.byPid().constFind(e.pid);
  // An owner the store doesn't list gets no icon, and the name then starts at the cell's left edge
  // instead of 23 pixels in.
  if (owner != m_store.byPid().cend()) {
    ProcessIcon::paint(p, QRectF(x, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize), *owner, kIconRadius);
    x += kIconSize + 8;
  }
  m_cells.draw(p, QRectF(x, box.top(), box.right() - x, box.height()), isolatedText(e.processName), m_name,
               Theme::textPrimary());

  m_cells.draw(p, cell(row, pid), e.pidText(), m_mono12, Theme::textSecondary());
  m_cells.draw(p, cell(row, proto), e.proto, m_proto, Theme::textTertiary());
  m_cells.draw(p, cell(row, bind), e.localAddress, m_mono12, PortRow::bindColor(e));

  box = cell(row, state);
  p.setPen(Qt::NoPen);
  p.setBrush(PortRow::stateDotColor(e));
  p.drawEllipse(QRectF(box.left(), box.center().y() - 2.5, 5, 5));
  // Starts the text 11 pixels in: 5 for the dot and 6 for the gap.
  m_cells.draw(p, box.adjusted(5 + 6, 0, 0, 0), e.state, m_state, Theme::textSecondary());

  m_cells.draw(p, cell(row, remote), e.remoteText(), m_mono12, Theme::textSecondary());

  box = cell(row, traffic);
  const bool exposed = !isLoopback(e.localAddress);
  const QRectF symbol = exposureSymbolRect(row);
  // An exposed port gives up the symbol's width and a 4-pixel gap. With the cell starting at 700
  // and the symbol at 780, the text gets 76.
  const qreal room = exposed ? symbol.left() - 4 - box.left() : box.width();
  m_cells.draw(p, QRectF(box.left(), box.top(), room, box.height()), PortRow::connectionsText(line.count), m_traffic,
               PortRow::connectionsColor(line.count));
  if (exposed) Symbols::paint(p, symbol, QStringLiteral("exclamationmark.triangle"), Theme::warn(), kSymbolSize);
}

void PortRowDelegate::paintHeader(QPainter& p, const QRectF& row, const PortsTableLine& line) const {
  // A header line must carry a group, since the pointer is dereferenced unchecked.
  const PortGroup& group = *line.group;
  const QColor fill = PortRow::rowFill(false, line.isAlternate);
  if (fill.isValid()) p.fillRect(row, fill);

  const qreal blockLeft = row.left() + PortColumn::left(port);
  // Chevron, icon, title and count share the port and process columns, ending one gap before the
  // PID column.
  const qreal blockRight = row.left() + PortColumn::left(pid) - PortColumn::kGap;
  qreal x = blockLeft;
  const bool expanded = m_store.isGroupExpanded(group.key);
  Symbols::paint(p, QRectF(x, row.top(), 14, row.height()),
                 expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), Theme::textSecondary(),
                 14);
  x += PortColumn::kChevronRoom;
  if (group.representative) {
    ProcessIcon::paint(p, QRectF(x, row.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                       m_store.groupIcon(group.key), *group.representative, kIconRadius);
    x += kIconSize + 8;
  }
  const QString count = QString::number(group.members.size());
  const qreal countWidth = QFontMetricsF(m_count).horizontalAdvance(count);
  // Reserves the count's width first, so a long title can't push it out. With blockRight 300, x 60
  // and a count 12 wide, the title gets 220; a title drawn 90 wide puts the count at 158.
  const qreal titleRoom = std::max<qreal>(0, blockRight - x - 8 - countWidth);
  const qreal titleWidth = m_cells.draw(p, QRectF(x, row.top(), titleRoom, row.height()), isolatedText(group.title),
                                        m_title, Theme::textPrimary());
  x += titleWidth + 8;
  m_cells.draw(p, QRectF(x, row.top(), blockRight - x, row.height()), count, m_count, Theme::textTertiary());

  m_cells.draw(p, cell(row, traffic), PortRow::connectionsText(group.connections), m_traffic,
               PortRow::connectionsColor(group.connections));
}

// Uses the alternate colour whatever the line's own stripe flag says, and places the count 8
// pixels after the drawn text, within the space left before the trailing margin.
void PortRowDelegate::paintSection(QPainter& p, const QRectF& row, const PortsTableLine& line) const {
  p.fillRect(row, Theme::bgRowAlt());
  qreal x = row.left() + PortColumn::kLeading;
  const qreal right = row.right() - PortColumn::kRowTrailing;
  x += m_cells.draw(p, QRectF(x, row.top(), right - x, row.height()), line.text, m_section, Theme::textTertiary()) + 8;
  m_cells.draw(p, QRectF(x, row.top(), right - x, row.height()), QString::number(line.count), m_sectionCount,
               Theme::textTertiary());
}

void PortRowDelegate::paintNote(QPainter& p, const QRectF& row, const PortsTableLine& line) const {
  p.setFont(m_note);
  p.setPen(Theme::textTertiary());
  // Centred between the row's side margins, not within a column.
  p.drawText(row.adjusted(PortColumn::kLeading, 0, -PortColumn::kRowTrailing, 0),
             Qt::AlignCenter | Qt::TextSingleLine, line.text);
}
