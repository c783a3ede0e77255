/*
 * Folds and unfolds a block of content under a clickable line. A click on the toggle goes to
 * setOpen(), which makes the content through the stored function when it is first needed and
 * afterwards only shows or hides it. The toggle keeps no state of its own: it paints the group's
 * label and open flag, so setOpen() has to repaint it.
 */
#include "views/inspector/DisclosureGroup.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include "views/kit/FocusRing.h"
#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {
constexpr qreal kChevron = 9;
}

class DisclosureGroup::Toggle : public QAbstractButton {
 public:
  explicit Toggle(DisclosureGroup* group) : QAbstractButton(group), m_group(group) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Fonts::system(11.5));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font());
    return {qCeil(Symbols::boxSize(kChevron) + 6 + metrics.horizontalAdvance(m_group->m_label)),
            qCeil(std::max<qreal>(metrics.height(), 16))};
  }
  // A minimum width of 0 lets a narrow card squeeze the toggle instead of being widened by a long
  // label.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal box = Symbols::boxSize(kChevron);
    p.save();
    // The origin moves to the middle of the chevron's box so that the rotation turns it in place;
    // restore() undoes both before the label is drawn.
    p.translate(box / 2.0, height() / 2.0);
    if (m_group->m_open) p.rotate(90);
    Symbols::paint(p, QRectF(-box / 2.0, -box / 2.0, box, box), QStringLiteral("chevron.right"),
                   Theme::textSecondary(), kChevron);
    p.restore();
    p.setPen(Theme::textSecondary());
    p.setFont(font());
    p.drawText(QRectF(box + 6, 0, width() - box - 6, height()), Qt::AlignLeft | Qt::AlignVCenter, m_group->m_label);
    if (FocusRing::shows(*this)) FocusRing::paint(p, QRectF(rect()), 5);
  }

 private:
  DisclosureGroup* m_group;
};

DisclosureGroup::DisclosureGroup(const QString& label, std::function<QWidget*()> makeContent, QWidget* parent)
    : QWidget(parent), m_label(label), m_make(std::move(makeContent)) {
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(6);
  m_toggle = new Toggle(this);
  m_toggle->setAccessibleName(label);
  m_layout->addWidget(m_toggle);
  connect(m_toggle, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
}

void DisclosureGroup::setOpen(bool open) {
  if (open == m_open) return;
  m_open = open;
  // Content that exists is kept and reused. If the function returns null, nothing is added and the
  // next opening calls it again.
  if (open && !m_content && m_make) {
    m_content = m_make();
    if (m_content) {
      m_content->setParent(this);
      m_layout->addWidget(m_content);
    }
  }
  // Must follow setParent(), which hides a widget as it moves it; without this call new content
  // would stay invisible.
  if (m_content) m_content->setVisible(open);
  m_toggle->update();
}
