// The tray panel over the canned machine, and every tray label drawn at two sizes on light and
// dark panels.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QPixmap>

#include "ShotRegistry.h"
#include "ShotStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Theme.h"
#include "views/menubar/MenuBarPanel.h"
#include "views/menubar/TrayIconPainter.h"

namespace {

// The panel needs a store when it is constructed, so the store is made without an owner and handed
// to the panel afterwards. Deleting the panel then deletes the store as well.
QWidget* panelShot(quint32 uid, bool paused) {
  ProcessListViewModel* store = ShotStore::fixture(nullptr, 24, {}, uid);
  if (paused) store->setInterval(RefreshInterval::paused);
  auto* panel = new MenuBarPanel(*store);
  store->setParent(panel);
  // As the tray shows it: its content's height, whatever size the tool asks for.
  panel->setFixedHeight(panel->sizeHint().height());
  return panel;
}

// Draws ten states twice, five to a row: the light block fills grid rows 0 and 1, the dark block
// rows 2 and 3.
QWidget* labelsShot() {
  const QList<QPair<QString, MenuBarLabelState>> states = {
      {"cpu 7", MenuBarLabelState::cpuPercent(7)},
      {"cpu 42", MenuBarLabelState::cpuPercent(42)},
      {"cpu 100", MenuBarLabelState::cpuPercent(100)},
      {"memory 63", MenuBarLabelState::memoryPercent(63)},
      {"findings 0", MenuBarLabelState::findingsCount(0, false)},
      {"findings 12", MenuBarLabelState::findingsCount(12, false)},
      {"findings 3 alert", MenuBarLabelState::findingsCount(3, true)},
      {"critical 1", MenuBarLabelState::criticalCount(1)},
      {"critical 128", MenuBarLabelState::criticalCount(128)},
      {"icon only", MenuBarLabelState::icon()},
  };
  auto* root = new QWidget;
  auto* grid = new QGridLayout(root);
  grid->setSpacing(0);
  grid->setContentsMargins(0, 0, 0, 0);
  const QColor backgrounds[] = {QColor(236, 236, 238), QColor(36, 36, 38)};
  for (int b = 0; b < 2; ++b) {
    for (int i = 0; i < states.size(); ++i) {
      auto* cell = new QWidget(root);
      // A plain child widget does not paint its own background by default, so without this the
      // palette's Window colour would not show.
      cell->setAutoFillBackground(true);
      QPalette palette = cell->palette();
      palette.setColor(QPalette::Window, backgrounds[b]);
      // The caption inherits this colour from its cell, which keeps it readable on either
      // background.
      palette.setColor(QPalette::WindowText, b == 0 ? QColor(40, 40, 40) : QColor(220, 220, 220));
      cell->setPalette(palette);
      auto* column = new QVBoxLayout(cell);
      column->setContentsMargins(10, 8, 10, 8);
      auto* row = new QHBoxLayout;
      // The look comes from the state alone, so the light and dark cells show the same image and
      // differ only in what lies behind it.
      const MenuBarLabelLook look = MenuBarLabelLook::of(states[i].second);
      for (int size : {22, 64}) {
        auto* image = new QLabel(cell);
        image->setPixmap(QPixmap::fromImage(TrayIconPainter::paint(look, size)));
        // Bottom alignment stands the 22 px image on the same line as the 64 px one.
        row->addWidget(image, 0, Qt::AlignBottom);
      }
      column->addLayout(row);
      auto* caption = new QLabel(states[i].first, cell);
      caption->setTextFormat(Qt::PlainText);
      column->addWidget(caption);
      // State 7 on the dark background lands in row 1 * 2 + 7 / 5 = 3, column 2. The 2 is the
      // number of rows ten states fill; an eleventh would put the light block's third row on top
      // of the dark block's first.
      grid->addWidget(cell, b * 2 + i / 5, i % 5);
    }
  }
  return root;
}

// Runs during static initialisation, before there is a QApplication. Only the callbacks are stored
// here, and the widgets are built when one is called.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("tray-panel"), QStringLiteral("the tray panel over the canned machine"),
                     [] { return panelShot(1000, false); }});
  ShotRegistry::add({QStringLiteral("tray-panel-paused-root"),
                     QStringLiteral("the tray panel paused, running as root"), [] { return panelShot(0, true); }});
  ShotRegistry::add({QStringLiteral("tray-labels"),
                     QStringLiteral("every tray label state at 22 and 64 px on a light and a dark panel"),
                     [] { return labelsShot(); }});
  return true;
}();

}  // namespace
