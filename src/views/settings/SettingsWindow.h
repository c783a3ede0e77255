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
  // them. A page's height is its fixed height.
  SettingsWindow(UserDefaults& defaults, QList<QWidget*> pages, QWidget* parent = nullptr);

  QString currentTag() const;
  QTabBar* tabBar() const { return m_bar; }
  QWidget* page(const QString& tag) const;

 public Q_SLOTS:
  // Shows, raises and activates the window on the page the setting names.
  void open();
  // Stores `tag` as the page to show, then opens the window.
  void openOn(const QString& tag);

 private:
  void follow();
  void choose(int index);
  void fitPage();

  UserDefaults& m_defaults;
  QTabBar* m_bar;
  QStackedWidget* m_stack;
  bool m_following = false;
};
