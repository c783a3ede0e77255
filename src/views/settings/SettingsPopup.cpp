/*
 * Shows a current choice as a field and offers the options in a menu built afresh on each click.
 * The picked value goes out through chosen(), but the popup does not adopt it; the caller hands it
 * back through setCurrent. Sizing and painting share the same constants.
 */
#include "views/settings/SettingsPopup.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsTheme.h"

namespace {

constexpr int kLeading = 9;
constexpr int kTrailing = 6;
constexpr int kSpacing = 8;
constexpr qreal kChevronSize = 8.5;

QFont captionFont() { return Fonts::system(12); }

}  // namespace

SettingsPopup::SettingsPopup(QList<Option> options, QWidget* parent)
    : QAbstractButton(parent), m_options(std::move(options)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Tab reaches the popup, but a click does not take the focus from another control.
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QAbstractButton::clicked, this, &SettingsPopup::openMenu);
}

void SettingsPopup::setCurrent(const QString& caption, const QVariant& value) {
  m_current = value;
  // The width depends on the caption alone, so a change of value needs no new layout.
  if (caption != text()) {
    setText(caption);
    updateGeometry();
  }
  setAccessibleDescription(caption);
  update();
}

QMenu* SettingsPopup::makeMenu(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  // Being the menu's child, the group is freed with it.
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  for (const Option& option : m_options) {
    QAction* action = menu->addAction(option.caption);
    action->setCheckable(true);
    // A current value that matches no option leaves every entry unchecked.
    action->setChecked(option.value == m_current);
    action->setData(option.value);
    group->addAction(action);
  }
  return menu;
}

void SettingsPopup::openMenu() {
  if (!isEnabled()) return;
  QMenu* menu = makeMenu(this);
  // popup() returns while the menu is still open, so the menu outlives this function and frees
  // itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Picking the entry that is already checked emits as well.
  connect(menu, &QMenu::triggered, this, [this](QAction* action) { Q_EMIT chosen(action->data()); });
  menu->setMinimumWidth(width());
  menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize SettingsPopup::sizeHint() const {
  const int chevron = Symbols::boxSize(kChevronSize);
  return {kLeading + QFontMetrics(captionFont()).horizontalAdvance(text()) + kSpacing + chevron + kTrailing, 22};
}

void SettingsPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1.0 : SettingsTheme::kDisabledOpacity);
  const QRectF box(0, (height() - 22) / 2.0, width(), 22);
  painter.setPen(QPen(SettingsTheme::controlStroke(), 1));
  painter.setBrush(Theme::bgElevated());
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
  const int chevron = Symbols::boxSize(kChevronSize);
  const QRectF chevronBox(box.right() - kTrailing - chevron, box.center().y() - chevron / 2.0, chevron, chevron);
  painter.setFont(captionFont());
  painter.setPen(Theme::textPrimary());
  // The text gets what the chevron leaves: in a box 100 wide with a chevron of 12, the chevron
  // starts at 82 and the text runs from 9 to 74.
  const QRectF textBox(box.left() + kLeading, box.top(), chevronBox.left() - kSpacing - box.left() - kLeading,
                       box.height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(captionFont()).elidedText(text(), Qt::ElideRight, qRound(textBox.width()) + 1));
  Symbols::paint(painter, chevronBox, QStringLiteral("chevron.up.chevron.down"), Theme::textSecondary(), kChevronSize);
}
