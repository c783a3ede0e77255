/*
 * Keeps a menu entry in step with two stores. A trigger flips the flag in the Ask store, whose
 * change signal leads back through follow() to the new text; a mode change takes the same path.
 */
#include "views/main/ChatsSidebarAction.h"

#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskSidebarToggle.h"

ChatsSidebarAction::ChatsSidebarAction(ProcessListViewModel& model, AskStore& ask, QObject* parent)
    : QAction(parent), m_model(model), m_ask(ask) {
  setShortcut(AskSidebarToggle::menuShortcut());
  setShortcutContext(Qt::WindowShortcut);
  connect(this, &QAction::triggered, &m_ask, [this] {
    // The mode is asked again here, so a trigger outside Ask leaves the setting alone.
    if (m_model.mode() == AppMode::ask) m_ask.setSidebarVisible(!m_ask.sidebarVisible());
  });
  connect(&m_ask, &AskStore::sidebarVisibleChanged, this, &ChatsSidebarAction::follow);
  connect(&m_model, &ProcessListViewModel::modeChanged, this, &ChatsSidebarAction::follow);
  follow();
}

void ChatsSidebarAction::follow() {
  setText(m_ask.sidebarVisible() ? QStringLiteral("Hide Chats Sidebar") : QStringLiteral("Show Chats Sidebar"));
  // Only the Ask view has the sidebar: elsewhere the entry is not in the menu at all.
  setVisible(m_model.mode() == AppMode::ask);
  setEnabled(m_model.mode() == AppMode::ask);
}
