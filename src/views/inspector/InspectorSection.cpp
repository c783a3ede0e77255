/*
 * Keeps a foldable card in step with a flag in the user defaults. A click on the header writes the
 * flag through setCollapsed(), and follow() reads it back and applies it to the card, the chevron
 * and the accessible name. A change made elsewhere under the same key reaches follow() through the
 * defaults' signal. The stored flag therefore decides the state; the section's own fields only
 * record what is currently shown.
 */
#include "views/inspector/InspectorSection.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include "platform/UserDefaults.h"
#include "services/Prefs.h"
#include "views/kit/FocusRing.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kChevronSize = 9;
constexpr qreal kHeaderSpacing = 8;

QFont headerFont() {
  QFont font = Fonts::system(10.5, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return font;
}

}  // namespace

// The whole header row is one button: chevron, capitalised title, gap, detail.
class InspectorSection::Header : public QAbstractButton {
 public:
  explicit Header(InspectorSection* section) : QAbstractButton(section), m_section(section) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override {
    const QFontMetricsF title(headerFont());
    const QFontMetricsF detail(Fonts::system(10.5));
    // This has to allow for the same parts as paintEvent(): chevron, title and the gaps between
    // them, plus the detail when there is one.
    qreal width = Symbols::boxSize(kChevronSize) + kHeaderSpacing + title.horizontalAdvance(shownTitle()) + kHeaderSpacing + 8;
    if (m_section->m_detail) width += kHeaderSpacing + detail.horizontalAdvance(*m_section->m_detail);
    const qreal height = std::max<qreal>({title.height(), detail.height(), qreal(Symbols::boxSize(kChevronSize))});
    return {qCeil(width), qCeil(height) + 2};
  }
  // The header may be squeezed to any width, since paintEvent() elides the title.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  // Capitals are for display only; the defaults key is built from the title as given.
  QString shownTitle() const { return m_section->m_title.toUpper(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Theme::textTertiary();
    const QRectF all(rect());
    const qreal box = Symbols::boxSize(kChevronSize);
    const QPointF centre(box / 2.0, all.height() / 2.0);
    p.save();
    // Turning around the centre of the chevron's box keeps it in place at each angle of the
    // animation.
    p.translate(centre);
    p.rotate(m_section->m_angle);
    Symbols::paint(p, QRectF(-box / 2.0, -box / 2.0, box, box), QStringLiteral("chevron.right"), colour,
                   kChevronSize);
    p.restore();

    qreal right = all.width();
    p.setPen(colour);
    if (m_section->m_detail) {
      const QFont font = Fonts::system(10.5);
      p.setFont(font);
      const qreal width = QFontMetricsF(font).horizontalAdvance(*m_section->m_detail);
      p.drawText(QRectF(right - width - 1, 0, width + 1, all.height()), Qt::AlignRight | Qt::AlignVCenter,
                 *m_section->m_detail);
      // The detail is drawn in full and the title gets what is left. In a header 300 wide, a
      // detail of 40 moves the title's right limit to 300 - 40 - 8 - 8 = 244.
      right -= width + kHeaderSpacing + 8;
    }
    const qreal x = box + kHeaderSpacing;
    p.setFont(headerFont());
    const QString title = QFontMetricsF(headerFont()).elidedText(shownTitle(), Qt::ElideRight, right - x);
    p.drawText(QRectF(x, 0, std::max<qreal>(0, right - x), all.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (FocusRing::shows(*this)) FocusRing::paint(p, all, 5);
  }

 private:
  InspectorSection* m_section;
};

QString InspectorSection::defaultsKey(const QString& title) {
  return QStringLiteral("inspectorSectionCollapsed.") + title;
}

// The defaults are held by reference, so an object passed in must outlive the section.
InspectorSection::InspectorSection(const QString& title, const std::optional<QString>& detail, QWidget* parent,
                                   UserDefaults* defaults)
    : QWidget(parent), m_title(title), m_detail(detail), m_defaults(defaults ? *defaults : UserDefaults::standard()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(7);
  m_header = new Header(this);  // reads the section's fields while painting
  column->addWidget(m_header);
  m_card = new RoundedBox(Theme::bgElevated(), Theme::stroke(), 9, this);
  m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_rows = new QVBoxLayout(m_card);
  m_rows->setContentsMargins(0, 0, 0, 0);
  m_rows->setSpacing(0);
  column->addWidget(m_card);

  m_turn = new QVariantAnimation(this);
  m_turn->setDuration(180);
  m_turn->setEasingCurve(QEasingCurve::InOutQuad);
  // Each step of the animation stores the angle and repaints the header, which reads it from the
  // section.
  connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_angle = value.toReal();
    m_header->update();
  });

  connect(m_header, &QAbstractButton::clicked, this, [this] { toggle(); });
  // The signal reports changes to other keys too, so those are filtered out. A section that is not
  // visible takes on the new state without animation.
  connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
    if (key == defaultsKey(m_title)) follow(isVisible());
  });
  // Applies the stored flag before the section is first shown, so a folded card does not appear
  // open and then turn.
  follow(false);
}

void InspectorSection::setDetail(const std::optional<QString>& detail) {
  if (detail == m_detail) return;
  m_detail = detail;
  // The detail is part of the header's size hint, so the layout has to ask for it again as well as
  // repaint.
  m_header->updateGeometry();
  m_header->update();
}

bool InspectorSection::isCollapsed() const { return Prefs::flag(defaultsKey(m_title), false, m_defaults); }

// The flag is written first because follow() takes the state from the defaults, not from an
// argument.
void InspectorSection::setCollapsed(bool collapsed) {
  Prefs::set(QVariant(collapsed), defaultsKey(m_title), m_defaults);
  follow(isVisible());  // the defaults notify too; following twice changes nothing
}

void InspectorSection::follow(bool animated) {
  const bool collapsed = isCollapsed();
  const qreal target = collapsed ? 0 : 90;
  m_header->setAccessibleName(m_title + QStringLiteral(", ") +
                              (collapsed ? QStringLiteral("collapsed") : QStringLiteral("expanded")));
  // The card appears or vanishes at once; only the chevron is animated. This and the accessible
  // name are set before the early return, because a new section that is open already matches the
  // initial fields and would otherwise get no name.
  m_card->setVisible(!collapsed);
  // Both must match: during a turn the flag is already recorded but the angle has not arrived.
  if (collapsed == m_shownCollapsed && m_angle == target) return;
  m_shownCollapsed = collapsed;
  // A running turn would overwrite the angle set directly below.
  m_turn->stop();
  if (animated) {
    // Starts from the present angle, so reversing does not jump: a fold interrupted at 40 degrees
    // turns back from 40 to 90.
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(target);
    m_turn->start();
  } else {
    m_angle = target;
    m_header->update();
  }
}

// The layout belongs to the card, so the card becomes the row's parent and owner.
void InspectorSection::addRow(QWidget* row) { m_rows->addWidget(row); }

void InspectorSection::clearRows() {
  while (QLayoutItem* item = m_rows->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Deletion waits for the event loop, so the row is hidden now to keep it from showing among
      // its replacements.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

QList<QWidget*> InspectorSection::rows() const {
  QList<QWidget*> result;
  for (int i = 0; i < m_rows->count(); ++i) {
    // Layout items that hold no widget are left out.
    if (QWidget* widget = m_rows->itemAt(i)->widget()) result.append(widget);
  }
  return result;
}

QWidget* InspectorSection::card() const { return m_card; }
