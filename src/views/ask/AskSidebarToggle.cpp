/*
 * A click only flips the flag in the store; the tooltip is rewritten when the store signals the
 * change, so it also follows a change of the sidebar made from elsewhere.
 */
#include "views/ask/AskSidebarToggle.h"

#include <QPainter>

#include "viewmodels/AskStore.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

AskSidebarToggle::AskSidebarToggle(AskStore& store, QWidget* parent) : QAbstractButton(parent), m_store(store) {
  setFixedSize(24, 24);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(QStringLiteral("Toggle Chats Sidebar"));
  connect(this, &QAbstractButton::clicked, this, [this] { m_store.setSidebarVisible(!m_store.sidebarVisible()); });
  connect(&m_store, &AskStore::sidebarVisibleChanged, this, &AskSidebarToggle::follow);
  // The signal tells of changes only, so the first tooltip has to be set here.
  follow();
}

void AskSidebarToggle::follow() {
  const QString keys = menuShortcut().toString(QKeySequence::NativeText);
  setToolTip((m_store.sidebarVisible() ? QStringLiteral("Hide chats (") : QStringLiteral("Show chats (")) + keys +
             QLatin1Char(')'));
}

void AskSidebarToggle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Symbols::paint(painter, QRectF(rect()), QStringLiteral("sidebar.left"), Theme::textTertiary(), 13);
}
