/*
 * Builds the strip of filter chips and the grouping button, and keeps both in step with the store.
 * A click or a menu choice only writes to the store; the store's signals then run follow(), which
 * rewrites every chip's text and selection from there. The widgets therefore hold no filter or
 * grouping state of their own.
 */
#include "views/ports/PortsFilterBar.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "models/GroupMode.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/FilterChip.h"
#include "views/kit/PlainText.h"
#include "views/kit/Theme.h"

namespace {

constexpr int kHeight = 44;

}  // namespace

PortsFilterBar::PortsFilterBar(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 0, 14, 0);
  layout->setSpacing(8);
  // The layout takes its order from allPortFilters(), as the hash that finds the chips again has
  // none. Each click handler copies its filter, since the loop variable is gone by then.
  for (PortFilter filter : allPortFilters()) {
    auto* chip = new FilterChip(QString(), this);
    m_chips.insert(filter, chip);
    layout->addWidget(chip);
    connect(chip, &QAbstractButton::clicked, this, [this, filter] { m_store.setPortFilter(filter); });
  }
  layout->addStretch(1);

  m_groupButton = new FilterChip(QString(), this);
  m_groupButton->setBoldWhenSelected(false);
  m_groupButton->setTrailingSymbol(QStringLiteral("chevron.down"));
  m_groupButton->setToolTip(plainToolTip(QStringLiteral("Group ports by the owning app")));
  layout->addWidget(m_groupButton);

  m_menu = new QMenu(this);
  m_menu->addSection(QStringLiteral("Grouping"));
  auto* modes = new QActionGroup(m_menu);
  modes->setExclusive(true);
  for (GroupMode mode : {GroupMode::none, GroupMode::app, GroupMode::ancestor}) {
    QAction* action = m_menu->addAction(toRaw(mode));
    action->setCheckable(true);
    action->setData(int(mode));
    modes->addAction(action);
    connect(action, &QAction::triggered, this, [this, mode] { m_store.setGroupMode(mode); });
  }
  connect(m_groupButton, &QAbstractButton::clicked, this, [this] {
    // The checks are set from the store on every opening, so a grouping changed elsewhere shows
    // correctly too.
    for (QAction* action : m_menu->actions())
      if (action->isCheckable()) action->setChecked(action->data().toInt() == int(m_store.groupMode()));
    m_menu->popup(m_groupButton->mapToGlobal(QPoint(0, m_groupButton->height() + 2)));
  });

  connect(&m_store, &ProcessListViewModel::portFilterChanged, this, [this] { follow(); });
  connect(&m_store, &ProcessListViewModel::portsChanged, this, [this] { follow(); });
  connect(&m_store, &ProcessListViewModel::groupModeChanged, this, [this] { follow(); });
  follow();
}

// Only the two counted filters use the count: 12 listeners give the filter's raw name followed by
// " · 12", while the other two ignore the argument.
QString PortsFilterBar::label(PortFilter filter, int count) {
  switch (filter) {
    case PortFilter::all:
    case PortFilter::localhost: return toRaw(filter);
    case PortFilter::listening:
    case PortFilter::established: return toRaw(filter) + QStringLiteral(" · ") + QString::number(count);
  }
  return {};
}

QString PortsFilterBar::groupLabel(GroupMode mode) { return QStringLiteral("Group by · ") + toRaw(mode); }

// Runs in full for each of the three signals and once from the constructor. The texts change width
// with their counts, so each chip asks the layout to measure it again.
void PortsFilterBar::follow() {
  for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it) {
    const bool counted = it.key() == PortFilter::listening || it.key() == PortFilter::established;
    it.value()->setText(label(it.key(), counted ? m_store.portCount(it.key()) : 0));
    it.value()->setSelected(m_store.portFilter() == it.key());
    it.value()->updateGeometry();
  }
  m_groupButton->setText(groupLabel(m_store.groupMode()));
  m_groupButton->setSelected(m_store.groupMode() != GroupMode::none);
  m_groupButton->updateGeometry();
}

QSize PortsFilterBar::sizeHint() const { return {QWidget::sizeHint().width(), kHeight}; }

void PortsFilterBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::bgPanel());
  // The bottom pixel row, y 43 of 44, is the dividing line.
  p.fillRect(QRectF(0, height() - 1, width(), 1), Theme::stroke());
}
