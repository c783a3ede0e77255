#pragma once

#include "views/kit/RoundedBox.h"

class QVBoxLayout;

// A rounded panel of rows stacked without spacing, clipped to its shape.
class SettingsGroup : public RoundedBox {
  Q_OBJECT
 public:
  explicit SettingsGroup(QWidget* parent = nullptr);

  void add(QWidget* row);
  // A 1 pt rule between two rows, as wide as the group.
  void addDivider();
  QVBoxLayout* rows() const { return m_rows; }

 private:
  QVBoxLayout* m_rows;
};

// The rule between two rows of a group.
class RowDivider : public Rule {
  Q_OBJECT
 public:
  explicit RowDivider(QWidget* parent = nullptr);
};
