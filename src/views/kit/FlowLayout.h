#pragma once

#include <QLayout>
#include <QList>
#include <optional>

// Lays its items out at their ideal sizes in lines that wrap at the available width,
// each line centred horizontally and each item centred vertically in its line.
// An item wider than the width gets a line of its own and is never compressed.
class FlowLayout : public QLayout {
  Q_OBJECT
 public:
  struct Line {
    QList<int> indices;
    int width = 0;   // ideal widths plus one spacing between each two
    int height = 0;  // the tallest ideal height
  };

  explicit FlowLayout(int spacing, int lineSpacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  int spacing() const override { return m_spacing; }
  void setSpacing(int spacing) override;
  int lineSpacing() const { return m_lineSpacing; }

  // Splits the items into lines for `maxWidth`; no value means unlimited width.
  QList<Line> lines(std::optional<int> maxWidth) const;
  // The size wanted for a proposed width; no value means unlimited (one line).
  QSize sizeThatFits(std::optional<int> proposedWidth) const;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(m_items.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  QList<QLayoutItem*> m_items;
  int m_spacing;
  int m_lineSpacing;
};
