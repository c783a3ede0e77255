/*
 * Stacks rows edge to edge in a rounded panel. Dividers go into the same layout as the rows, so
 * the order of add() and addDivider() calls is the order on screen.
 */
#include "views/settings/SettingsGroup.h"

#include <QVBoxLayout>

#include "views/kit/Theme.h"

SettingsGroup::SettingsGroup(QWidget* parent) : RoundedBox(Theme::bgPanel(), Theme::stroke(), 8, parent) {
  m_rows = new QVBoxLayout(this);
  m_rows->setContentsMargins(0, 0, 0, 0);
  m_rows->setSpacing(0);
  clipChildren(Theme::bgApp());
}

void SettingsGroup::add(QWidget* row) { m_rows->addWidget(row); }

void SettingsGroup::addDivider() { m_rows->addWidget(new RowDivider(this)); }

RowDivider::RowDivider(QWidget* parent) : Rule(Theme::stroke(), 1, Qt::Horizontal, parent) {}
