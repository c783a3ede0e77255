/*
 * Builds a row of buttons, one for each entry of allAppModes(), and keeps it in step with the
 * store's mode. A click or a shortcut only calls setMode() on the store; the highlight moves when
 * the store sends modeChanged, so a mode set from elsewhere shows in the same way. Buttons and
 * shortcuts are kept in lists in the order of allAppModes(), and the lookups by mode rely on that
 * order.
 */
#include "views/main/ModeSwitcher.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

// One view's button: its symbol and caption, on an elevated fill while it is the current view.
class ModeButton : public QAbstractButton {
 public:
  ModeButton(AppMode mode, QWidget* parent) : QAbstractButton(parent), m_mode(mode) {
    setText(title(mode));
    setToolTip(ModeSwitcher::toolTip(mode));
    setAccessibleName(title(mode));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  void setCurrent(bool current) {
    m_current = current;
    updateGeometry();
    update();
  }
  QSize sizeHint() const override {
    // Measured semibold, so the button does not change width when it becomes current.
    const QFontMetricsF metrics(Fonts::system(11.5, QFont::DemiBold));
    const int symbol = Symbols::boxSize(11);
    // paintEvent() places the symbol and caption with the same 11 px margins and 5 px gap;
    // changing them in one place only would clip or shift the caption.
    const qreal width = 11 + symbol + 5 + metrics.horizontalAdvance(text()) + 11;
    const qreal height = 5 + std::max<qreal>(symbol, metrics.height()) + 5;
    return {int(std::ceil(width)), int(std::ceil(height))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_current) {
      p.setPen(Qt::NoPen);
      p.setBrush(Theme::bgElevated());
      p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const int symbol = Symbols::boxSize(11);
    Symbols::paint(p, QRectF(11, (height() - symbol) / 2.0, symbol, symbol), ModeSwitcher::symbolName(m_mode),
                   m_current ? Theme::accent() : Theme::textTertiary(), 11);
    p.setFont(Fonts::system(11.5, m_current ? QFont::DemiBold : QFont::Normal));
    p.setPen(m_current ? Theme::textPrimary() : Theme::textSecondary());
    const qreal left = 11 + symbol + 5;
    p.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               text());
  }

 private:
  AppMode m_mode;
  bool m_current = false;
};

}  // namespace

ModeSwitcher::ModeSwitcher(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(0);
  const QList<AppMode>& modes = allAppModes();
  for (int i = 0; i < modes.size(); ++i) {
    const AppMode mode = modes[i];
    auto* button = new ModeButton(mode, this);
    button->setObjectName(toRaw(mode));
    connect(button, &QAbstractButton::clicked, this, [this, mode] { m_store.setMode(mode); });
    layout->addWidget(button);
    m_buttons.append(button);
    // Ctrl with the digit of the button's position.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
    // The buttons take no focus, so the keys must work whichever widget of the window has it.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, mode] { m_store.setMode(mode); });
    m_shortcuts.append(shortcut);
  }
  // Called once by hand below, since modeChanged reports only later changes. The cast holds
  // because the loop above puts nothing but ModeButtons into the list.
  const auto follow = [this] {
    for (int i = 0; i < m_buttons.size(); ++i)
      static_cast<ModeButton*>(m_buttons[i])->setCurrent(allAppModes().at(i) == m_store.mode());
  };
  connect(&m_store, &ProcessListViewModel::modeChanged, this, follow);
  follow();
}

QString ModeSwitcher::symbolName(AppMode mode) {
  switch (mode) {
    case AppMode::processes: return QStringLiteral("cpu");
    case AppMode::ports: return QStringLiteral("network");
    case AppMode::triage: return QStringLiteral("exclamationmark.shield");
    case AppMode::ask: return QStringLiteral("sparkles");
    case AppMode::launchAgents: return QStringLiteral("power");
  }
  // Only a value outside the cases above gets here; it has no symbol name.
  return {};
}

QString ModeSwitcher::toolTip(AppMode mode) {
  // The stored name keeps the other platform's word; what is listed here are units and entries.
  if (mode == AppMode::launchAgents) return QStringLiteral("Services & Autostart");
  return toRaw(mode);
}

QAbstractButton* ModeSwitcher::button(AppMode mode) const {
  // For a mode that is not listed indexOf() gives -1, and value() then returns null instead of
  // failing.
  return m_buttons.value(int(allAppModes().indexOf(mode)));
}

QShortcut* ModeSwitcher::shortcut(AppMode mode) const {
  return m_shortcuts.value(int(allAppModes().indexOf(mode)));
}

void ModeSwitcher::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Theme::stroke(), 1));
  p.setBrush(Theme::bgApp());
  // The half-pixel inset puts the middle of the 1 px pen on pixel centres, so the straight edges
  // are sharp and the border is not cut off at the widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}
