#include "views/main/MainWindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include "viewmodels/ProcessListViewModel.h"
#include "views/main/ContentView.h"
#include "views/main/TitleBar.h"

MainWindow::MainWindow(ProcessListViewModel& model, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("Quorvane"));
  m_content = new ContentView(model, this);
  setCentralWidget(m_content);
  QSize size = kDefaultSize;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableSize());
  resize(size);
  setMinimumHeight(500);

  m_refresh = new QAction(QStringLiteral("Refresh Now"), this);
  m_refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  m_refresh->setShortcutContext(Qt::WindowShortcut);
  // A refresh that starts while another runs is skipped by the store.
  connect(m_refresh, &QAction::triggered, &model, [&model] { model.refresh(); });
  addAction(m_refresh);
  m_content->titleBar()->addMenuCommand(m_refresh);
}
