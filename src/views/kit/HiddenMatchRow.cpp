/*
 * Builds a table-like row for one hidden process as a single button. The constructor creates a
 * child widget per column, lets the mouse pass through them to the row, and forwards clicks to the
 * stored action. The name stretches while the other text columns and the reasons have fixed
 * widths, which lines the columns up between rows. The children draw the content; paintEvent()
 * adds only the background of alternate rows.
 */
#include "views/kit/HiddenMatchRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <memory>

#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/TextBlock.h"
#include "views/kit/Theme.h"

namespace {

// A one-line text in a box of a fixed width (0: flexible), leading-aligned.
TextBlock* cell(const QString& text, const QFont& font, const QColor& colour, int width) {
  auto* block = new TextBlock(text, font, colour, Qt::AlignLeft | Qt::AlignVCenter, 1);
  if (width > 0) block->setFixedWidth(width);
  return block;
}

QWidget* reasonChip(ProcessFilter filter) {
  auto* chip = new RoundedBox(Theme::warnDim(), Qt::transparent, 4);
  auto* layout = new QHBoxLayout(chip);
  layout->setContentsMargins(6, 1, 6, 1);
  auto* text = new TextBlock(HiddenMatchRow::reasonText(filter), Fonts::system(10.5, QFont::Medium), Theme::warn(),
                             Qt::AlignLeft, 1);
  text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout->addWidget(text);
  // Both the text and the chip are Fixed, so the chip hugs its text and the stretch before the
  // chips takes the spare width.
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return chip;
}

}  // namespace

HiddenMatchRow::HiddenMatchRow(const HiddenMatch& match, bool isAlternate, std::function<void()> action,
                               QWidget* parent)
    : QAbstractButton(parent), m_match(match), m_isAlternate(isAlternate), m_action(std::move(action)) {
  const ProcessEntry& entry = m_match.entry;
  setFixedHeight(30);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setToolTip(plainToolTip(QStringLiteral("Show ") + entry.name + QStringLiteral(" and select it")));
  setAccessibleName(entry.name);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(10);
  row->addWidget(new ProcessIcon(entry, 15, 4), 0, Qt::AlignVCenter);
  auto* name = cell(entry.name, Fonts::system(12.5), Theme::textSecondary(), 0);
  name->setMinimumWidth(60);
  name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(name, 1);
  row->addWidget(cell(QString::number(entry.pid), Fonts::monospaced(12), Theme::textTertiary(), 46));
  row->addWidget(cell(entry.user, Fonts::system(12), Theme::textTertiary(), 80));
  const QColor portColour = entry.listeningPorts.isEmpty() ? Theme::textTertiary() : Theme::accent();
  row->addWidget(cell(portText(entry), Fonts::monospaced(12), portColour, 56));
  // The reasons take a column as wide as both chips, so the columns before them line up whatever
  // each row's reasons are.
  auto* reasons = new QWidget;
  auto* chips = new QHBoxLayout(reasons);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(kChipSpacing);
  chips->addStretch(1);  // under the trailing "Hidden because"
  for (ProcessFilter reason : m_match.reasons) chips->addWidget(reasonChip(reason));
  reasons->setFixedWidth(reasonsWidth());
  row->addWidget(reasons);

  // The row is one button: its parts never take the pointer.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a row without an action ignores the click.
    if (m_action) m_action();
  });
}

int HiddenMatchRow::reasonsWidth() {
  // Measured once, on the first call, from temporary chips that the unique_ptr deletes. Chips 60
  // and 80 px wide would give 4 + 60 + 80 = 144.
  static const int width = [] {
    int sum = kChipSpacing;
    for (ProcessFilter reason : {ProcessFilter::onlyMine, ProcessFilter::onlyListening})
      sum += std::unique_ptr<QWidget>(reasonChip(reason))->sizeHint().width();
    return sum;
  }();
  return width;
}

QString HiddenMatchRow::reasonText(ProcessFilter filter) {
  // Any filter other than onlyListening reads as "Not yours", so a new kind of filter needs its
  // own case here.
  return filter == ProcessFilter::onlyListening ? QStringLiteral("Not listening") : QStringLiteral("Not yours");
}

QString HiddenMatchRow::portText(const ProcessEntry& entry) {
  if (entry.listeningPorts.isEmpty()) return QStringLiteral("—");
  // Only the first port is shown: 8080 followed by 9090 gives ":8080".
  return QLatin1Char(':') + QString::number(entry.listeningPorts.first().port);
}

void HiddenMatchRow::paintEvent(QPaintEvent*) {
  // Other rows paint nothing, so what lies behind them shows through.
  if (!m_isAlternate) return;
  QPainter painter(this);
  painter.fillRect(rect(), Theme::bgRowAlt());
}
