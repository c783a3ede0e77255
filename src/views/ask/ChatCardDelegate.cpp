/*
 * Sizes and paints the rows of the chat history list, looking each one up in the model by row
 * number and choosing by its kind. Card rows are handed to ChatCard, while headers and the
 * no-match text are drawn here. Painting, tooltips and the rename field share one inset rectangle
 * and one card layout, so hit areas and the editor line up with what is drawn. The renaming key
 * and spinner phase are set from outside and read at the next paint.
 */
#include "views/ask/ChatCardDelegate.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>
#include <QToolTip>

#include "views/ask/ChatCard.h"
#include "views/ask/ChatListModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/OutsideText.h"
#include "views/kit/PlainText.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {


QFont noMatchFont() { return Fonts::system(11.5); }

QString noMatchText(const QString& query) {
  return QStringLiteral("No chats match “") + OutsideText::display(query) + QStringLiteral("”.");
}

// Lines break between words; only a word wider than the row (a long query) breaks inside itself,
// so the whole text stays readable and no short word is split.
QTextOption noMatchOption() {
  QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

// Lays the text out as painting will, with the same font and wrap option, and adds up the line
// heights. A change to either must reach both, or the row would be too short or too tall for its
// text.
qreal noMatchHeight(const QString& query, qreal width) {
  QTextLayout layout(noMatchText(query), noMatchFont());
  layout.setTextOption(noMatchOption());
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // A line must get its width before its height is read and before the next line is created,
    // since the width decides how much text it takes. The minimum of 1 covers a list narrower than
    // its insets.
    line.setLineWidth(std::max<qreal>(1, width));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

QFont headerFont() {
  QFont font = Fonts::system(10, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  return font;
}

}  // namespace

// Only a reference to the model is kept, so the model must outlive the delegate.
ChatCardDelegate::ChatCardDelegate(const ChatListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

QRectF ChatCardDelegate::cardRect(const QRect& rowRect) {
  // One point between cards.
  return QRectF(rowRect).adjusted(kInset, 0, -kInset, -1);
}

QSize ChatCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Rows are read straight from the model held here, so an index must carry that model's own row
  // numbers; one past the end gets an empty size.
  if (!index.isValid() || index.row() >= m_model.rowCount()) return {};
  switch (m_model.rowAt(index.row()).kind) {
    case ChatListRow::Kind::header: return {1, kHeaderHeight};
    case ChatListRow::Kind::noMatch: {
      const qreal width = (option.widget ? option.widget->width() : 260) - 2 * kInset;
      // The 24 is the space above the text, which painting skips as well; one point of the 8 below
      // goes to the gap cardRect takes off.
      return {1, 24 + qCeil(noMatchHeight(m_model.rowAt(index.row()).text, width)) + 8};
    }
    case ChatListRow::Kind::draft:
    // The extra point is the gap that cardRect removes again, leaving the card exactly kHeight
    // high.
    case ChatListRow::Kind::chat: return {1, ChatCard::kHeight + 1};
  }
  return {};
}

void ChatCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  const ChatListRow& row = m_model.rowAt(index.row());
  const QRectF box = cardRect(option.rect);
  switch (row.kind) {
    case ChatListRow::Kind::header: {
      painter->save();
      // The box is already inset by 8, so 4 more puts the header text 12 from the row's edge. In a
      // row 29 high the line runs from 10 to 24.
      QRectF line = box.adjusted(12 - kInset, 10, -(12 - kInset), -4);
      if (row.pinnedHeader) {
        const qreal side = Symbols::boxSize(9);
        Symbols::paint(*painter, QRectF(line.left(), line.center().y() - side / 2, side, side), QStringLiteral("pin"),
                       Theme::textTertiary(), 9);
        line.setLeft(line.left() + side + 5);
      }
      painter->setFont(headerFont());
      painter->setPen(Theme::textTertiary());
      painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.text.toUpper());
      painter->restore();
      return;
    }
    case ChatListRow::Kind::noMatch: {
      painter->save();
      painter->setFont(noMatchFont());
      painter->setPen(Theme::textTertiary());
      painter->drawText(box.adjusted(0, 24, 0, 0), noMatchText(row.text), noMatchOption());
      painter->restore();
      return;
    }
    case ChatListRow::Kind::draft:
    case ChatListRow::Kind::chat:
      ChatCard::paint(*painter, box, row.card, option.state.testFlag(QStyle::State_MouseOver),
                      row.key != m_renamingKey, m_phase);
      return;
  }
}

QString ChatCardDelegate::toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const {
  if (!index.isValid() || index.row() >= m_model.rowCount()) return {};
  const ChatListRow& row = m_model.rowAt(index.row());
  if (row.kind != ChatListRow::Kind::chat) return {};
  const ChatCard::Layout parts = ChatCard::layout(cardRect(rowRect), row.card);
  // The spinner's hit area reaches 3 points past it on each side, making 18 by 18. `pos` must be
  // in the same coordinates as `rowRect`.
  if (row.card.busy && parts.trailing.adjusted(-3, -3, 3, 3).contains(pos)) return QStringLiteral("Answering…");
  return row.chat.title;
}

bool ChatCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
  if (!event || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString tip = toolTipAt(option.rect, index, event->pos());
  if (tip.isEmpty()) {
    // Moving on to a spot without a tip takes down the one still showing. The event counts as
    // handled either way.
    QToolTip::hideText();
  } else {
    QToolTip::showText(event->globalPos(), plainToolTip(OutsideText::display(tip)), view);
  }
  return true;
}

void ChatCardDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  const ChatListRow& row = m_model.rowAt(index.row());
  // The title slot ends 8 before the time or spinner, so the field leaves that corner visible.
  // Rounding goes outwards to whole pixels, so the field covers the entire slot.
  editor->setGeometry(ChatCard::layout(cardRect(option.rect), row.card).title.toAlignedRect());
}
