#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QTabBar;
class UserDefaults;

// The one settings window: four tabs whose selection is bound both ways to the "SettingsTab"
// setting. Choosing a tab writes its tag; a write from elsewhere turns the open window; a tag
// that names no page shows General and writes nothing.
class SettingsWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kTabKey = "SettingsTab";

  struct Tab {
    QString tag;
    QString title;
    QString symbol;
  };
  static const QList<Tab>& tabs();

  // The four pages, in tab order (General, Ask & AI, Notifications, Updates); the window takes
  // them. A page's height is its size hint's.
  SettingsWindow(UserDefaults& defaults, QList<QWidget*> pages, QWidget* parent = nullptr);

  QString currentTag() const;
  QTabBar* tabBar() const { return m_bar; }
  QWidget* page(const QString& tag) const;
  // The tab bar and the tallest page: the height the window opens at where the screen allows.
  int idealHeight() const;
  // The height to open at on a screen whose free height (below panels) is `available`: the ideal
  // height less room for the window manager's title, never below a usable minimum.
  static int fittedHeight(int ideal, int available);
  static constexpr int kDecorationAllowance = 48;
  static constexpr int kMinimumHeight = 320;

 public Q_SLOTS:
  // Shows, raises and activates the window on the page the setting names.
  void open();
  // Stores `tag` as the page to show, then opens the window.
  void openOn(const QString& tag);

 private:
  void follow();
  void choose(int index);
  void fitPage();
  void fitScreen();

  UserDefaults& m_defaults;
  QTabBar* m_bar;
  QStackedWidget* m_stack;
  bool m_following = false;
};
