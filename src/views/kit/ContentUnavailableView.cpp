/*
 * Stacks a symbol, a title, a description and an optional button between two equal stretches,
 * which keep the group in the middle of the height. The constructor builds the widgets once;
 * setContent and setAction then restate them in place and can be called on every refresh. The
 * title and description live only in their labels, while the symbol, its colour and its pixel
 * ratio are kept as fields so that setContent can tell whether anything changed.
 */
#include "views/kit/ContentUnavailableView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "views/kit/EmptyStateButtonStyle.h"
#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

QLabel* centredLabel(const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Markup in a title or description shows as typed.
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

ContentUnavailableView::ContentUnavailableView(const QString& symbol, const QString& title,
                                               const QString& description, QWidget* parent)
    : QWidget(parent) {
  m_image = new QLabel(this);
  m_image->setAlignment(Qt::AlignCenter);
  m_title = centredLabel(Fonts::system(17, QFont::DemiBold), Theme::textPrimary(), this);
  m_description = centredLabel(Fonts::system(12.5), Theme::textSecondary(), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(0);
  layout->addStretch(1);
  layout->addWidget(m_image);
  layout->addSpacing(14);
  layout->addWidget(m_title);
  layout->addSpacing(6);
  layout->addWidget(m_description);
  // The space above the button is this row's own margin, so hiding the row removes the gap too.
  m_actionRow = new QWidget(this);
  auto* actionRow = new QHBoxLayout(m_actionRow);
  actionRow->setContentsMargins(0, 18, 0, 0);
  m_action = new QPushButton(m_actionRow);
  EmptyStateButtonStyle::apply(m_action, true);
  actionRow->addWidget(m_action, 0, Qt::AlignHCenter);
  connect(m_action, &QPushButton::clicked, this, [this] {
    // Copied: the action may restate this view and replace itself.
    if (const std::function<void()> run = m_run) run();
  });
  m_actionRow->hide();
  layout->addWidget(m_actionRow);
  layout->addStretch(1);
  // Comes last because setContent reads and writes the labels made above.
  setContent(symbol, title, description);
}

void ContentUnavailableView::setContent(const QString& symbol, const QString& title, const QString& description,
                                        const QColor& symbolColour) {
  // The resolved colour is what gets compared and stored, so symbolColour() returns the colour
  // drawn even when none was given.
  const QColor colour = symbolColour.isValid() ? symbolColour : Theme::textTertiary();
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // Views restate their empty state on every refresh; a new pixmap would relayout the whole pane.
  if (m_ratio == ratio && symbol == m_symbol && colour == m_colour && title == m_title->text() &&
      description == m_description->text())
    return;
  m_symbol = symbol;
  m_colour = colour;
  m_ratio = ratio;
  m_image->setPixmap(Symbols::pixmap(symbol, m_colour, 38, ratio));
  m_title->setText(title);
  m_description->setText(description);
}

QString ContentUnavailableView::title() const { return m_title->text(); }

void ContentUnavailableView::setAction(const QString& title, std::function<void()> action) {
  // An empty title drops the callable as well, releasing whatever it captured.
  m_run = title.isEmpty() ? std::function<void()>() : std::move(action);
  if (m_action->text() != title) m_action->setText(title);
  m_actionRow->setVisible(!title.isEmpty());
}

// Asks isHidden, not isVisible: a row that was shown still counts as present while the view itself
// is not on screen.
QPushButton* ContentUnavailableView::actionButton() const { return m_actionRow->isHidden() ? nullptr : m_action; }
QString ContentUnavailableView::description() const { return m_description->text(); }
