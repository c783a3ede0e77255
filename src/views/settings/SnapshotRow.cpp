/*
 * Puts a checkbox, a title and a helper text inside a single button. The on state lives in m_on
 * and is mirrored to the checkbox by setOn(); it is separate from QAbstractButton's checked state.
 * A click therefore changes nothing here by itself: the owner handles clicked() and calls setOn()
 * with the new value.
 */
#include "views/settings/SnapshotRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsCheckbox.h"
#include "views/settings/SettingsHelper.h"

SnapshotRow::SnapshotRow(const QString& title, const QString& helper, QWidget* parent)
    : QAbstractButton(parent), m_box(new SettingsCheckbox(false, this)) {
  ensureFactory();
  setText(title);
  setAccessibleName(title);
  setFocusPolicy(Qt::TabFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 14, 9);
  row->setSpacing(10);
  auto* boxColumn = new QVBoxLayout;
  boxColumn->setContentsMargins(0, 2, 0, 0);
  boxColumn->addWidget(m_box);
  boxColumn->addStretch(1);
  row->addLayout(boxColumn);
  auto* text = new QVBoxLayout;
  text->setSpacing(1);
  QLabel* titleLabel = SettingsHelper::label(title, Fonts::system(13), Theme::textPrimary(), this);
  // Lets presses on the label reach the row underneath; the helper label needs the same.
  titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  text->addWidget(titleLabel);
  auto* helperLabel = new SettingsHelper(helper, Theme::textTertiary(), 11.5, this);
  helperLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  text->addWidget(helperLabel);
  row->addLayout(text, 1);
  // Vertically the size hint is a floor, so the row can grow but is not squeezed below its text.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void SnapshotRow::setOn(bool on) {
  m_on = on;
  m_box->setOn(on);
}

QString SnapshotRow::accessibleValue() const { return m_on ? QStringLiteral("On") : QStringLiteral("Off"); }

QStringList SnapshotRow::accessibleActionNames() const { return {QAccessibleActionInterface::pressAction()}; }

void SnapshotRow::doAccessibleAction(const QString&) {
  if (isEnabled()) click();
}

void SnapshotRow::paintEvent(QPaintEvent*) {
  // The children draw themselves, so the row adds only a faint tint while pressed.
  if (!isDown()) return;
  QPainter painter(this);
  painter.fillRect(rect(), QColor(255, 255, 255, 8));
}
