/*
 * Holds a place of estimated height until build() runs the factory and puts its widget in a
 * layout; from then on the layout gives the size. estimate() works from raw text and a width, so
 * no widget is needed for it.
 */
#include "views/ask/AskLazyRow.h"

#include <QFontMetrics>
#include <QVBoxLayout>

#include "views/kit/Fonts.h"

namespace {

constexpr int kMetaRow = 34;  // the provenance row under an answer, with its spacing
constexpr int kParagraphGap = 10;
constexpr int kBlockMarker = 190;  // a table or list a marker line stands for

}  // namespace

AskLazyRow::AskLazyRow(int estimate, std::function<QWidget*()> make, QWidget* parent)
    : QWidget(parent), m_estimate(estimate), m_make(std::move(make)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* AskLazyRow::build() {
  // Repeated calls return the same widget; with an empty factory the result is null.
  if (m_content || !m_make) return m_content;
  m_content = m_make();
  // Frees whatever the factory had captured, as it is not run again.
  m_make = {};
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_content);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  updateGeometry();
  return m_content;
}

QSize AskLazyRow::sizeHint() const { return m_content ? QWidget::sizeHint() : QSize(0, m_estimate); }

QSize AskLazyRow::minimumSizeHint() const { return m_content ? QWidget::minimumSizeHint() : QSize(0, m_estimate); }

int AskLazyRow::estimate(const QString& text, int width) {
  static const QFontMetrics metrics(Fonts::system(13));
  const int line = metrics.lineSpacing() + 3;
  // With 50 characters to a line, a row of 120 counts as (120 + 49) / 50 = 3 lines. The floor of
  // 20 keeps the divisor positive at zero width.
  const int perLine = qMax(20, width / qMax(1, metrics.averageCharWidth()));
  int height = kMetaRow;
  for (QStringView row : QStringView(text).split(QLatin1Char('\n'))) {
    const QStringView trimmed = row.trimmed();
    if (trimmed.isEmpty())
      height += kParagraphGap;
    else if (trimmed.startsWith(QLatin1String("[[")) && trimmed.endsWith(QLatin1String("]]")) &&
             !trimmed.contains(QLatin1Char(' ')))
      height += kBlockMarker;
    else
      height += line * int((trimmed.size() + perLine - 1) / perLine);
  }
  return height;
}
