/*
 * Lists the search fields as clickable rows and turns a click into a rewrite of the search text.
 * The constructor picks the closest process field once, then stacks a title, an introduction and a
 * panel of two sections whose rows come from row(). A click goes through
 * ProcessQueryWarning::replaceFieldKey() to the store, and nothing here is updated afterwards. The
 * unknown name and the closest field are fixed at construction, so another unknown name needs
 * another FieldList.
 */
#include "views/processes/FieldList.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/TextBlock.h"
#include "views/kit/Theme.h"
#include "views/processes/ProcessQueryWarning.h"

namespace {

// Scales the alpha instead of setting it, so a translucent colour keeps its proportion: 0.5 faded
// by 0.55 becomes 0.275.
QColor faded(QColor colour, qreal opacity) {
  colour.setAlphaF(colour.alphaF() * opacity);
  return colour;
}

// One field row: a plain button painted by hand under its parts.
class FieldRow : public QAbstractButton {
 public:
  FieldRow(SearchField field, bool isClosest, qreal opacity, const QString& unknown) : m_isClosest(isClosest) {
    setObjectName(QStringLiteral("fieldRow"));
    setProperty("field", toRaw(field));
    // paintEvent() never draws this text; it gives the button its accessible name.
    setText(toRaw(field));
    setToolTip(plainToolTip(QStringLiteral("Use ") + toRaw(field) + QStringLiteral(": instead of ") + unknown +
                            QStringLiteral(":")));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    auto* key = new TextBlock(toRaw(field) + QLatin1Char(':'),
                              Fonts::monospaced(12, isClosest ? QFont::Bold : QFont::Normal),
                              faded(Theme::accent(), opacity), Qt::AlignLeft | Qt::AlignVCenter, 1);
    // The same width in each row lines the descriptions up in a column.
    key->setFixedWidth(92);
    row->addWidget(key);
    QString text = description(field);
    // A field of another tab names its views after the description, as in "… · Ports, Launch"; an
    // empty result also leaves out the separator.
    if (const QString views = FieldList::otherViews(field); !views.isEmpty()) text += QStringLiteral(" · ") + views;
    auto* about = new TextBlock(text, Fonts::system(12),
                                faded(isClosest ? Theme::textPrimary() : Theme::textSecondary(), opacity),
                                Qt::AlignLeft | Qt::AlignVCenter, 1);
    about->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(about);
    // The expanding spacer pushes the example, and the badge if there is one, to the right edge.
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* sample = new TextBlock(example(field), Fonts::monospaced(11.5), faded(Theme::textTertiary(), opacity),
                                 Qt::AlignLeft | Qt::AlignVCenter, 1);
    sample->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Fixed at its own hint, the example keeps its full width and the description gives way first
    // in a narrow row.
    sample->setFixedWidth(sample->sizeHint().width());
    row->addWidget(sample);
    if (isClosest) {
      auto* badge = new RoundedBox(faded(Theme::accent(), opacity), Qt::transparent, 4);
      badge->setObjectName(QStringLiteral("closestBadge"));
      auto* inside = new QHBoxLayout(badge);
      inside->setContentsMargins(6, 1, 6, 1);
      auto* word = new TextBlock(QStringLiteral("Closest"), Fonts::system(10, QFont::Bold), Theme::bgApp(),
                                 Qt::AlignLeft, 1);
      word->setFixedSize(word->sizeHint());
      inside->addWidget(word);
      badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    // The parts let the mouse through, so that clicks, the tooltip and the cursor belong to the
    // row as a whole. findChildren() is recursive and reaches the word inside the badge too, but
    // it sees only what exists by now, so this must stay after the last part is added.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  bool isClosest() const { return m_isClosest; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!m_isClosest) return;
    QPainter painter(this);
    painter.fillRect(rect(), Theme::accentDim());
  }

 private:
  bool m_isClosest;
};

}  // namespace

// The closest field is sought among the process fields only, so a field listed under the other
// tabs is not proposed for this one.
FieldList::FieldList(ProcessListViewModel& model, const QString& unknown, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_unknown(unknown),
      m_closest(SearchFields::closest(unknown, SearchFields::processFields())) {
  setMaximumWidth(600);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->addWidget(new TextBlock(QStringLiteral("Search fields"), Fonts::system(13, QFont::DemiBold),
                                 Theme::textPrimary(), Qt::AlignLeft));
  auto* intro = new TextBlock(
      QStringLiteral("Type a field, a colon and a value. Terms combine with AND, - excludes, and quotes keep spaces "
                     "together."),
      Fonts::system(12), Theme::textSecondary(), Qt::AlignLeft);
  intro->setContentsMargins(0, 6, 0, 0);
  stack->addWidget(intro);
  stack->addSpacing(14);

  auto* panel = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 8);
  panel->clipChildren(Theme::bgApp());
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(0, 0, 0, 6);
  rows->setSpacing(0);
  rows->addWidget(section(QStringLiteral("PROCESSES")));
  // An empty m_closest equals no field, so without a close match no row is highlighted.
  for (SearchField field : SearchFields::processFields()) rows->addWidget(row(field, m_closest == field));
  rows->addWidget(section(QStringLiteral("OTHER TABS ONLY")));
  for (SearchField field : {SearchField::proto, SearchField::state, SearchField::rule, SearchField::severity}) {
    QWidget* other = row(field, m_closest == field);
    rows->addWidget(other);
  }
  stack->addWidget(panel);
}

TextBlock* FieldList::section(const QString& title) {
  QFont font = Fonts::system(9.5, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  auto* label = new TextBlock(title, font, Theme::textTertiary(), Qt::AlignLeft, 1);
  label->setContentsMargins(12, 8, 12, 4);
  return label;
}

QWidget* FieldList::row(SearchField field, bool isClosest) {
  // Fields outside the process list stay clickable but are drawn at 0.55 of their opacity.
  const bool otherTab = !SearchFields::processFields().contains(field);
  auto* button = new FieldRow(field, isClosest, otherTab ? 0.55 : 1.0, m_unknown);
  // The click handler captures copies and a pointer to the store rather than `this`, so it reads
  // nothing from the panel while the search text changes, even if that change leads to the panel
  // being replaced. The store must outlive the panel.
  const QString unknown = m_unknown;
  ProcessListViewModel* model = &m_model;
  connect(button, &QAbstractButton::clicked, this,
          [model, unknown, field] { ProcessQueryWarning::replaceFieldKey(*model, unknown, field); });
  return button;
}

// Fields not named here fall to the default and get no views, so a new field for another tab needs
// its own case.
QString FieldList::otherViews(SearchField field) {
  switch (field) {
    case SearchField::proto:
      return QStringLiteral("Ports");
    case SearchField::state:
      return QStringLiteral("Ports, Launch");
    case SearchField::rule:
    case SearchField::severity:
      return QStringLiteral("Triage");
    default:
      return QString();
  }
}
