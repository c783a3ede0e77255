#include "views/kit/ContentUnavailableView.h"

#include <QFontMetricsF>
#include <QPainter>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kSymbolSize = 34;
constexpr qreal kTitleSize = 16;
constexpr qreal kDescriptionSize = 12.5;
constexpr int kGap = 10;
constexpr int kMaxTextWidth = 320;

}  // namespace

ContentUnavailableView::ContentUnavailableView(const QString& symbol, const QString& title,
                                               const QString& description, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_title(title), m_description(description) {}

void ContentUnavailableView::setContent(const QString& symbol, const QString& title, const QString& description) {
  m_symbol = symbol;
  m_title = title;
  m_description = description;
  update();
}

void ContentUnavailableView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFont titleFont = Fonts::system(kTitleSize, QFont::DemiBold);
  const QFont descriptionFont = Fonts::system(kDescriptionSize);
  const qreal textWidth = std::min<qreal>(kMaxTextWidth, width() - 24);
  const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
  const QRectF titleBox =
      QFontMetricsF(titleFont).boundingRect(QRectF(0, 0, textWidth, 10000), flags, m_title);
  QRectF descriptionBox;
  if (!m_description.isEmpty())
    descriptionBox = QFontMetricsF(descriptionFont).boundingRect(QRectF(0, 0, textWidth, 10000), flags, m_description);
  const int side = Symbols::boxSize(kSymbolSize);
  const qreal total = side + kGap + titleBox.height() + (m_description.isEmpty() ? 0 : 6 + descriptionBox.height());
  qreal y = (height() - total) / 2.0;
  const qreal left = (width() - textWidth) / 2.0;
  Symbols::paint(p, QRectF((width() - side) / 2.0, y, side, side), m_symbol, Theme::textTertiary(), kSymbolSize);
  y += side + kGap;
  p.setFont(titleFont);
  p.setPen(Theme::textSecondary());
  p.drawText(QRectF(left, y, textWidth, titleBox.height()), flags, m_title);
  y += titleBox.height() + 6;
  if (!m_description.isEmpty()) {
    p.setFont(descriptionFont);
    p.setPen(Theme::textTertiary());
    p.drawText(QRectF(left, y, textWidth, descriptionBox.height()), flags, m_description);
  }
}
