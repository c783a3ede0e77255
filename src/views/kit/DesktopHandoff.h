#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWidget;

// Hands a file or an address to the desktop: a file manager window with a file selected, a web
// address in the default browser, a folder in the file browser. When nothing on this computer
// takes it, the failure is said in an alert over the window the user acted in (the active one
// when `from` is absent), naming what was missing, instead of a line on standard error.
namespace DesktopHandoff {

// org.freedesktop.FileManager1.ShowItems, else the folder holding the file.
void reveal(const QString& path, QWidget* from = nullptr);
// A name that is not UTF-8 is named to the file manager by its percent-encoded bytes.
void reveal(const QByteArray& nativePath, QWidget* from = nullptr);
void openUrl(const QUrl& url, QWidget* from = nullptr);

// The texts of the failures.
QString revealFailure(const QString& path);
QString openFailure(const QUrl& url);

}  // namespace DesktopHandoff
