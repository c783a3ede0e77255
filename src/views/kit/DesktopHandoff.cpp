#include "views/kit/DesktopHandoff.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include "views/kit/AlertDialog.h"

namespace {

QWidget* windowOf(QWidget* from) {
  if (from) return from->window();
  return QApplication::activeWindow();
}

void fail(const QPointer<QWidget>& window, const QString& message, const QStringList& outside) {
  AlertDialog::Spec spec;
  spec.title = QStringLiteral("Action Failed");
  spec.message = message;
  spec.outside = outside;
  spec.cancel = QStringLiteral("OK");
  spec.icon = AlertDialog::Icon::critical;
  auto* alert = new AlertDialog(spec, window.data());
  alert->setObjectName(QStringLiteral("handoffFailure"));
  alert->open();
}

void showItem(const QString& uri, const QString& path, QWidget* from) {
  const QPointer<QWidget> window = windowOf(from);
  QDBusConnection bus = QDBusConnection::sessionBus();
  const auto fallBack = [window, path] {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
      fail(window, DesktopHandoff::revealFailure(path), {path});
  };
  if (!bus.isConnected()) {
    fallBack();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{uri} << QString();
  // Asynchronous, so a slow or absent file manager never holds the window.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [fallBack](QDBusPendingCallWatcher* done) {
    if (done->isError()) fallBack();
    done->deleteLater();
  });
}

}  // namespace

QString DesktopHandoff::revealFailure(const QString& path) {
  return QStringLiteral("Could not show %1 in a file manager: no file manager answered, and no program to open "
                        "folders (such as xdg-open) is installed.")
      .arg(path);
}

QString DesktopHandoff::openFailure(const QUrl& url) {
  const QString shown = url.toDisplayString();
  if (url.isLocalFile())
    return QStringLiteral("Could not open %1: no program to open folders (such as xdg-open) is installed.").arg(shown);
  return QStringLiteral("Could not open %1: no web browser or program to open links (such as xdg-open) is installed.")
      .arg(shown);
}

void DesktopHandoff::reveal(const QString& path, QWidget* from) {
  showItem(QUrl::fromLocalFile(path).toString(), path, from);
}

void DesktopHandoff::reveal(const QByteArray& nativePath, QWidget* from) {
  const QString path = QFile::decodeName(nativePath);
  if (QFile::encodeName(path) == nativePath) return reveal(path, from);
  showItem(QString::fromLatin1("file://" + nativePath.toPercentEncoding("/")), path, from);
}

void DesktopHandoff::openUrl(const QUrl& url, QWidget* from) {
  const QPointer<QWidget> window = windowOf(from);
  if (!QDesktopServices::openUrl(url)) fail(window, openFailure(url), {url.toDisplayString()});
}
