/*
 * Replaces the clipboard's contents with text; needs a running QGuiApplication.
 */
#include "views/kit/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

void Pasteboard::copy(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}
