#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "models/AskBackend.h"
#include "views/settings/SettingsAccessible.h"

class AskStore;
class QLabel;
class QMenu;
class QVBoxLayout;
class SettingsDot;

// One Ask provider as a selectable card: icon, selection mark, name and character note, the live
// status, and a footer with the tool's path, a Locate link or why the on-device model cannot run.
class ProviderCard : public QWidget, public SettingsAccessibleControl {
  Q_OBJECT
 public:
  struct Status {
    QString text;
    QColor tint;
  };

  ProviderCard(AskBackendChoice choice, AskStore& ask, std::function<void()> select,
               std::function<void(AskBackend)> locate, QWidget* parent = nullptr);

  AskBackendChoice choice() const { return m_choice; }
  bool isSelected() const;
  static Status status(AskBackendChoice choice, AskStore& ask);
  Status status() const { return status(m_choice, m_ask); }
  QString name() const;
  // The footer's text (path or reason), empty when it shows the Locate link or nothing.
  QString footerText() const;
  bool showsLocate() const;
  // The context menu, or nothing for the on-device card. Owned by the caller.
  QMenu* makeContextMenu(QWidget* parent);

  QString accessibleValue() const override { return status().text; }
  QStringList accessibleActionNames() const override;
  void doAccessibleAction(const QString& name) override;
  bool accessibleSelected() const override { return isSelected(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  AskBackendChoice m_choice;
  AskStore& m_ask;
  std::function<void()> m_select;
  std::function<void(AskBackend)> m_locate;
  QWidget* m_radio;
  QLabel* m_statusText;
  SettingsDot* m_statusDot;
  QVBoxLayout* m_footerBox;
  QWidget* m_footer = nullptr;
  QString m_footerText;
};
