#include "views/main/MainWindow.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "viewmodels/ProcessListViewModel.h"
#include "views/main/ContentView.h"
#include "views/main/TitleBar.h"

MainWindow::MainWindow(ProcessListViewModel& model, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("Quorvane"));
  m_content = new ContentView(model, this);
  setCentralWidget(m_content);
  // The window manager's frame is not known before the window is shown: fitWorkArea takes it
  // off once it is.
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

QRect MainWindow::fitted(const QRect& frame, const QRect& area) {
  QRect out(frame.topLeft(), frame.size().boundedTo(area.size()));
  out.moveLeft(std::clamp(out.left(), area.left(), area.right() + 1 - out.width()));
  out.moveTop(std::clamp(out.top(), area.top(), area.bottom() + 1 - out.height()));
  return out;
}

bool MainWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  switch (event->type()) {
    // The frame comes with the window manager's reparenting and placing, which move the window.
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
      if (m_fitting && isVisible()) fitWorkArea();
      break;
    case QEvent::WindowActivate:
      if (m_fitting) fitWorkArea();
      // From here on the size and place are the user's.
      m_fitting = false;
      break;
    default: break;
  }
  return handled;
}

void MainWindow::fitWorkArea() {
  if (isMaximized() || isFullScreen()) return;
  const QScreen* where = screen();
  if (!where) return;
  const QRect frame = frameGeometry();
  const QRect inside = fitted(frame, where->availableGeometry());
  if (inside == frame) return;
  const QSize frameExtra = frame.size() - size();
  resize(inside.size() - frameExtra);
  move(inside.topLeft());
}
