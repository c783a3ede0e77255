/*
 * Turns the tray's host-missing reports into at most one NoticeLine in this widget's lifetime;
 * dismissing it and a host appearing both end in close().
 */
#include "views/main/TrayHostNotice.h"

#include <QVBoxLayout>

#include "views/kit/NoticeLine.h"
#include "views/menubar/MenuBarExtra.h"

TrayHostNotice::TrayHostNotice(MenuBarExtra& tray, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("trayHostNotice"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  connect(&tray, &MenuBarExtra::hostMissingChanged, this, &TrayHostNotice::follow);
  setVisible(false);
  // The signal reports changes only, and the tray has already looked once in its constructor, so
  // the present state is read here.
  follow(tray.isHostMissing());
}

void TrayHostNotice::follow(bool missing) {
  if (!missing) {
    close();
    return;
  }
  if (m_shownOnce) return;
  m_shownOnce = true;
  m_line = new NoticeLine(MenuBarExtra::hostMissingText(), true, this);
  connect(m_line, &NoticeLine::dismissed, this, &TrayHostNotice::close);
  layout()->addWidget(m_line);
  setVisible(true);
}

void TrayHostNotice::close() {
  if (!m_line) return;
  m_line->hide();
  m_line->deleteLater();  // its cross may still be running its click
  m_line = nullptr;
  setVisible(false);
}
