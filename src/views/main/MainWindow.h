#pragma once

#include <QMainWindow>

class ContentView;
class ProcessListViewModel;
class QAction;

// The main window: "Quorvane", 1400 × 750 by default (its frame within the work area), at least 500 high,
// with native window decorations; its content is the ContentView. Carries the window's commands.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(ProcessListViewModel& model, QWidget* parent = nullptr);

  // Wide enough that the widest table (the process table, 970, and its scroll bar) and the
  // detail pane at its ideal width sit side by side without sideways scrolling.
  static constexpr QSize kDefaultSize{1400, 750};

  ContentView* content() const { return m_content; }
  QAction* refreshAction() const { return m_refresh; }

  // `frame` made to fit `area`: no larger, then moved inside it.
  static QRect fitted(const QRect& frame, const QRect& area);

 protected:
  bool event(QEvent* event) override;

 private:
  void fitWorkArea();

  ContentView* m_content = nullptr;
  QAction* m_refresh = nullptr;
  // Until first activated the window fits its frame to the work area as the frame becomes known.
  bool m_fitting = true;
};
