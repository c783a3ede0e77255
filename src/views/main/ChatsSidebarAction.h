#pragma once

#include <QAction>

class AskStore;
class ProcessListViewModel;

// "Hide Chats Sidebar" / "Show Chats Sidebar" (Ctrl+Shift+S): flips the Ask store's sidebar
// setting; active only while the window shows the Ask view.
class ChatsSidebarAction : public QAction {
  Q_OBJECT
 public:
  ChatsSidebarAction(ProcessListViewModel& model, AskStore& ask, QObject* parent = nullptr);

 private:
  void follow();

  ProcessListViewModel& m_model;
  AskStore& m_ask;
};
