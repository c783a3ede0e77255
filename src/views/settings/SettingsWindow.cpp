/*
 * Shows one page per tab and keeps the tab bar, the page stack and the stored tag in step. A
 * user's pick goes through choose(), which turns the stack and stores the tag; a change of the
 * setting goes through follow(), which turns the bar and the stack without storing. The
 * m_following flag tells the two apart, since moving the bar from code also triggers choose().
 * Height comes from the tallest page: fitPage() only caps it, while fitScreen() also resizes the
 * window to the screen.
 */
#include "views/settings/SettingsWindow.h"

#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/UserDefaults.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsPage.h"

const QList<SettingsWindow::Tab>& SettingsWindow::tabs() {
  static const QList<Tab> list = {
      {QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("gearshape")},
      {QStringLiteral("ask"), QStringLiteral("Ask & AI"), QStringLiteral("sparkles")},
      {QStringLiteral("notifications"), QStringLiteral("Notifications"), QStringLiteral("bell")},
      {QStringLiteral("updates"), QStringLiteral("Updates"), QStringLiteral("arrow.down.circle")},
  };
  return list;
}

SettingsWindow::SettingsWindow(UserDefaults& defaults, QList<QWidget*> pages, QWidget* parent)
    : QWidget(parent, Qt::Window), m_defaults(defaults) {
  setObjectName(QStringLiteral("Settings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_bar = new QTabBar(this);
  m_bar->setDrawBase(false);
  m_bar->setExpanding(false);
  m_bar->setDocumentMode(true);
  m_bar->setIconSize(QSize(16, 16));
  column->addWidget(m_bar, 0, Qt::AlignHCenter);
  m_stack = new QStackedWidget(this);
  column->addWidget(m_stack);
  for (int i = 0; i < tabs().size(); ++i) {
    const Tab& tab = tabs()[i];
    // "&" in a tab title would be read as a mnemonic marker.
    m_bar->addTab(Symbols::icon(tab.symbol, Theme::textSecondary(), 14), QString(tab.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // A missing or null entry gets a blank page, so the stack holds one page per tab and their
    // indexes match; entries beyond the last tab are ignored.
    QWidget* page = i < pages.size() && pages[i] ? pages[i] : new SettingsPage(560);
    page->setObjectName(tab.tag);
    m_stack->addWidget(page);
  }
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgPanel());
  setPalette(palette);
  setAutoFillBackground(true);

  // A secondary window closes with Escape and Ctrl+W, as desktop preference windows do.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
  }

  setWindowTitle(QStringLiteral("Quorvane Settings"));
  setFixedWidth(SettingsPage::kWidth);
  follow();
  fitScreen();
  // Connected only after the tabs are added and follow() has run, so neither step reaches choose()
  // during construction.
  connect(m_bar, &QTabBar::currentChanged, this, &SettingsWindow::choose);
  connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
    if (key == QLatin1String(kTabKey)) follow();
  });
}

// With no current tab the index is -1 and value() returns a default Tab, which makes the tag
// empty.
QString SettingsWindow::currentTag() const { return tabs().value(m_bar->currentIndex()).tag; }

QWidget* SettingsWindow::page(const QString& tag) const {
  for (int i = 0; i < tabs().size(); ++i)
    if (tabs()[i].tag == tag) return m_stack->widget(i);
  return nullptr;
}

// Shows the page the setting names; an unknown or absent tag shows General and is left as it is.
void SettingsWindow::follow() {
  const QVariant stored = m_defaults.object(QLatin1String(kTabKey));
  int index = 0;
  // A stored value that is not a string counts as no match and leaves index 0.
  if (stored.typeId() == QMetaType::QString) {
    for (int i = 0; i < tabs().size(); ++i)
      if (tabs()[i].tag == stored.toString()) index = i;
  }
  // setCurrentIndex() calls choose() before it returns. Without the flag, an unknown stored tag
  // that moves the bar from Updates to General would be overwritten with "general".
  m_following = true;
  m_bar->setCurrentIndex(index);
  m_following = false;
  // Needed although choose() does the same: it is not connected yet during construction, and it
  // does not run when the bar's index stays the same.
  m_stack->setCurrentIndex(index);
  fitPage();
}

void SettingsWindow::choose(int index) {
  m_stack->setCurrentIndex(index);
  fitPage();
  if (m_following || index < 0) return;
  const QString tag = tabs().value(index).tag;
  // Writes only on a difference. If the write comes back through valueChanged, follow() finds the
  // bar already on that tab.
  if (m_defaults.object(QLatin1String(kTabKey)) != QVariant(tag)) m_defaults.setObject(tag, QLatin1String(kTabKey));
}

int SettingsWindow::idealHeight() const {
  int height = 0;
  for (int i = 0; i < m_stack->count(); ++i) {
    QWidget* page = m_stack->widget(i);
    int pageHeight = page->sizeHint().height();
    // A SettingsPage reports its height through pageHeight(); other widgets fall back to their
    // size hint.
    if (auto* settingsPage = qobject_cast<SettingsPage*>(page)) pageHeight = settingsPage->pageHeight();
    height = std::max(height, pageHeight);
  }
  return m_bar->sizeHint().height() + height;
}

// For an ideal of 700, a free height of 1080 gives 700, 600 gives 552, and 300 gives 320 because
// the minimum wins. An ideal of 250 stays 250, as the minimum never exceeds the ideal. Without a
// known screen height the ideal is used as it is.
int SettingsWindow::fittedHeight(int ideal, int available) {
  if (available <= 0) return ideal;
  return std::max(std::min(kMinimumHeight, ideal), std::min(ideal, available - kDecorationAllowance));
}

void SettingsWindow::fitPage() {
  // One title and one size whatever the page, as desktop preference windows keep: the window
  // neither jumps nor resizes under the pointer when a tab is picked. Every page fills the
  // window and scrolls what does not fit.
  setMaximumHeight(idealHeight());
}

// The tallest page sets the height, less what the screen cannot show.
void SettingsWindow::fitScreen() {
  const int ideal = idealHeight();
  const QScreen* where = screen();
  const int available = where ? where->availableGeometry().height() : 0;
  setMinimumHeight(std::min(kMinimumHeight, ideal));
  setMaximumHeight(ideal);
  resize(SettingsPage::kWidth, fittedHeight(ideal, available));
}

void SettingsWindow::open() {
  follow();
  // Refitting only while hidden keeps a height the user has dragged an open window to.
  if (!isVisible()) fitScreen();
  // A minimised window still counts as visible, and show() alone would not restore it.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void SettingsWindow::openOn(const QString& tag) {
  // Must come before open(), whose follow() reads the page to show from the setting.
  if (m_defaults.object(QLatin1String(kTabKey)) != QVariant(tag)) m_defaults.setObject(tag, QLatin1String(kTabKey));
  open();
}
