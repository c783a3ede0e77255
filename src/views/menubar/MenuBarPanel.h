#pragma once

#include <QList>
#include <QSet>
#include <QWidget>

#include "models/Finding.h"
#include "models/MemoryPressureLevel.h"
#include "models/PortEntry.h"
#include "views/kit/DeferredRefresh.h"
#include "views/menubar/MenuBarPanelParts.h"

class ProcessListViewModel;
class QLabel;
class QVBoxLayout;
class LivePillLabel;
class RootPillLabel;
class PanelAction;

// The tray's panel: the product and its live state, four figures, the CPU sparkline, the first
// findings and the actions. Everything is read from the store; it keeps no state of its own.
class MenuBarPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 300;

  explicit MenuBarPanel(ProcessListViewModel& store, QWidget* parent = nullptr);

  // Brings a hidden panel up to date and gives it the size it will show at, so that it can be
  // placed before it is shown.
  void prepareToShow();

  // What is on screen, for tests.
  QList<PanelTile::Face> tiles() const;
  bool showsRootPill() const;
  QString liveText() const;
  QString sparkCaption() const;
  QList<double> sparkValues() const;
  QList<PanelFindingRow*> findingRows() const;
  bool showsNothingToTriage() const;
  QList<PanelAction*> actions() const;

  // The figures of a store, as the tiles show them.
  static QList<PanelTile::Face> faces(const ProcessListViewModel& store);
  static QList<PanelTile::Face> faces(double cpuLoad, MemoryPressureLevel pressure, int exposed, int critical);
  // Listening rows whose address is not loopback.
  static int exposedCount(const QList<PortEntry>& ports);
  // Critical findings that are not muted.
  static int criticalCount(const QList<Finding>& findings, const QSet<QString>& muted);

 Q_SIGNALS:
  // Bring the main window forward and activate the application.
  void openMainWindow();
  void quitRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* rule();
  void update_();
  void rebuildFindings();

  ProcessListViewModel& m_store;
  DeferredRefresh m_refresh;
  RootPillLabel* m_root = nullptr;
  LivePillLabel* m_live = nullptr;
  QList<PanelTile*> m_tiles;
  QLabel* m_sparkCaption = nullptr;
  PanelSparkline* m_sparkline = nullptr;
  QWidget* m_findings = nullptr;
  QVBoxLayout* m_findingsLayout = nullptr;
  QWidget* m_nothing = nullptr;
  QList<PanelFindingRow*> m_rows;
  QStringList m_rowIds;
  PanelAction* m_pause = nullptr;
  QList<PanelAction*> m_actions;
};
