#include "views/kit/FocusRing.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include "views/kit/Theme.h"

namespace FocusRing {

namespace {
constexpr qreal kWidth = 1.5;
}

bool shows(const QWidget& widget) {
  // What the toolkit's own styles read, so these rings come and go with theirs.
  QStyleOption option;
  option.initFrom(&widget);
  return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}

void paint(QPainter& p, const QRectF& box, qreal radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Theme::info(), kWidth));
  p.setBrush(Qt::NoBrush);
  const qreal inset = kWidth / 2;
  p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset),
                    std::max<qreal>(0, radius - inset));
  p.restore();
}

}  // namespace FocusRing
