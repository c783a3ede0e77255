/*
 * Draws a value box with two stacked arrows and steps the number it holds. Arrow clicks and the
 * accessibility actions both go through adjust(), which adds the signed step, clamps the sum,
 * stores it with setValue() and then emits valueEdited. setValue() on its own only stores and
 * repaints, so code can load a value without it looking like a user edit. The caption is formatted
 * afresh at each paint.
 */
#include "views/settings/SettingsStepper.h"

#include <QAbstractButton>
#include <QPainter>
#include <algorithm>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsTheme.h"

namespace {

constexpr int kBoxWidth = 58;
constexpr int kHeight = 22;
constexpr int kStepperSpacing = 6;
constexpr int kArrowWidth = 16;

// One arrow: a chevron in a 16 × 11 rectangle that all takes clicks.
class Arrow : public QAbstractButton {
 public:
  Arrow(const QString& symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol) {
    setFixedSize(kArrowWidth, 11);
    setFocusPolicy(Qt::NoFocus);
    // While an arrow is held down, clicked() repeats, and each repeat is one full step through
    // adjust().
    setAutoRepeat(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : SettingsTheme::kDisabledOpacity);
    QColor tint = Theme::textSecondary();
    if (isDown()) tint = Theme::textPrimary();
    Symbols::paint(painter, QRectF(rect()), m_symbol, tint, 7);
  }

 private:
  QString m_symbol;
};

}  // namespace

SettingsStepper::SettingsStepper(double minimum, double maximum, double step, Format format, QWidget* parent)
    : QWidget(parent),
      m_minimum(minimum),
      m_maximum(maximum),
      m_step(step),
      m_format(std::move(format)),
      m_value(minimum),
      m_up(new Arrow(QStringLiteral("chevron.up"), this)),
      m_down(new Arrow(QStringLiteral("chevron.down"), this)) {
  ensureFactory();
  setFixedSize(kBoxWidth + kStepperSpacing + kArrowWidth, kHeight);
  m_up->move(kBoxWidth + kStepperSpacing, 0);
  // The two 11-pixel arrows exactly fill the 22-pixel height, so changing one size means changing
  // the other.
  m_down->move(kBoxWidth + kStepperSpacing, 11);
  connect(m_up, &QAbstractButton::clicked, this, [this] { adjust(m_step); });
  connect(m_down, &QAbstractButton::clicked, this, [this] { adjust(-m_step); });
}

// With a range of 0 to 10 and a step of 1, stepping up from 9.5 gives 10.5 and is cut to 10; the
// next step down then gives 9, not 9.5.
double SettingsStepper::clamped(double value, double minimum, double maximum) {
  return std::min(maximum, std::max(minimum, value));
}

// Does not clamp: a caller may show a value outside the range, and the next adjust() brings it
// back in.
void SettingsStepper::setValue(double value) {
  if (m_value == value) return;
  m_value = value;
  update();
}

QString SettingsStepper::caption() const { return m_format ? m_format(m_value) : QString::number(m_value); }

void SettingsStepper::adjust(double delta) {
  setValue(clamped(m_value + delta, m_minimum, m_maximum));
  // Emitted even when the value sat at a bound and did not change, so listeners must accept
  // repeats.
  Q_EMIT valueEdited(m_value);
}

QStringList SettingsStepper::accessibleActionNames() const {
  return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
}

void SettingsStepper::doAccessibleAction(const QString& name) {
  if (!isEnabled()) return;
  if (name == QAccessibleActionInterface::increaseAction()) adjust(m_step);
  else if (name == QAccessibleActionInterface::decreaseAction()) adjust(-m_step);
}

void SettingsStepper::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1.0 : SettingsTheme::kDisabledOpacity);
  painter.setPen(QPen(SettingsTheme::controlStroke(), 1));
  painter.setBrush(Theme::bgApp());
  const QRectF box(0, 0, kBoxWidth, kHeight);
  // The half-pixel inset centres the 1-pixel pen on the pixel grid and keeps the outline inside
  // the widget.
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
  painter.setBrush(Theme::bgElevated());
  painter.drawRoundedRect(QRectF(kBoxWidth + kStepperSpacing, 0, kArrowWidth, kHeight).adjusted(0.5, 0.5, -0.5, -0.5), 4.5,
                          4.5);
  painter.setFont(Fonts::system(12));
  painter.setPen(Theme::textPrimary());
  painter.drawText(box.adjusted(8, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, caption());
}
