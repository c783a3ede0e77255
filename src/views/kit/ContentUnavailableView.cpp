#include "views/kit/ContentUnavailableView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kSymbolSize = 34;

QLabel* centredLabel(const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

ContentUnavailableView::ContentUnavailableView(const QString& symbol, const QString& title, const QString& description,
                                               QWidget* parent)
    : QWidget(parent) {
  m_image = new QLabel(this);
  m_image->setAlignment(Qt::AlignCenter);
  m_title = centredLabel(Fonts::system(15, QFont::DemiBold), Theme::textPrimary(), this);
  m_description = centredLabel(Fonts::system(12), Theme::textSecondary(), this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(m_image, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  column->addWidget(m_title);
  column->addSpacing(5);
  column->addWidget(m_description);
  column->addStretch(1);
  setContent(symbol, title, description);
}

void ContentUnavailableView::setContent(const QString& symbol, const QString& title, const QString& description) {
  m_symbol = symbol;
  m_image->setPixmap(symbol.isEmpty() ? QPixmap()
                                      : Symbols::pixmap(symbol, Theme::textTertiary(), kSymbolSize, devicePixelRatioF()));
  m_title->setText(title);
  m_description->setText(description);
  m_description->setVisible(!description.isEmpty());
}

QString ContentUnavailableView::title() const { return m_title->text(); }
QString ContentUnavailableView::description() const { return m_description->text(); }
