#pragma once

#include <QStyledItemDelegate>
#include <functional>

class ChatListModel;

// Paints the rows of the chat history list: group headers, chat cards and the no-match line.
// Shows a chat's full title as its tooltip and places the rename field over the title slot.
class ChatCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kInset = 8;  // the list's padding at both sides
  static constexpr int kHeaderHeight = 29;  // 10 above, the line, 4 below

  explicit ChatCardDelegate(const ChatListModel& model, QObject* parent = nullptr);

  // The key of the row whose title is being edited (its title is left to the field).
  void setRenamingKey(const QString& key) { m_renamingKey = key; }
  // Turns the activity indicators of busy cards (0 to 1).
  void setSpinnerPhase(qreal phase) { m_phase = phase; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  // The tooltip at a point of a row: the spinner's, else the chat's full title; empty for none.
  QString toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
  static QRectF cardRect(const QRect& rowRect);

 private:
  const ChatListModel& m_model;
  QString m_renamingKey;
  qreal m_phase = 0;
};
