#pragma once

#include <QHash>
#include <QWidget>

#include "models/GroupMode.h"
#include "viewmodels/StoreTypes.h"

class FilterChip;
class ProcessListViewModel;
class QMenu;

// The bar above the ports table: one chip per port filter (Listening and Established with the
// counts of the whole port list) and the grouping menu, all written straight into the store.
class PortsFilterBar : public QWidget {
  Q_OBJECT
 public:
  explicit PortsFilterBar(ProcessListViewModel& model, QWidget* parent = nullptr);

  // The chip text of a filter.
  static QString label(PortFilter filter, int count);
  static QString groupLabel(GroupMode mode);

  FilterChip* chip(PortFilter filter) const { return m_chips.value(filter); }
  FilterChip* groupButton() const { return m_groupButton; }
  QMenu* groupMenu() const { return m_menu; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  ProcessListViewModel& m_store;
  QHash<PortFilter, FilterChip*> m_chips;
  FilterChip* m_groupButton = nullptr;
  QMenu* m_menu = nullptr;
};
