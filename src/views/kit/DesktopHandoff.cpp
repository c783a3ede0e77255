/*
 * Opens files and addresses through the desktop and reports a failure in an alert. Both reveal
 * overloads end in showItem, which asks the file manager over D-Bus from a pool thread and, if
 * that fails, queues the fallback back to the application's thread. openUrl has no such detour and
 * runs wholly in the caller's thread. In both paths the window is picked before anything is tried
 * and held weakly until an alert needs it.
 */
#include "views/kit/DesktopHandoff.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include "platform/BusProbe.h"
#include "platform/SessionBus.h"
#include "views/kit/AlertDialog.h"

namespace {

QWidget* windowOf(QWidget* from) {
  if (from) return from->window();
  return QApplication::activeWindow();
}

// A window closed in the meantime leaves the pointer null, and the alert then opens without a
// parent.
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
  // Looked up now, since another window may be active by the time the fallback runs.
  const QPointer<QWidget> window = windowOf(from);
  const auto fallBack = [window, path] {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
      fail(window, DesktopHandoff::revealFailure(path), {path});
  };
  // Reaching the session bus the first time has no limit of Qt's, and a socket that takes the connection and never
  // answers would hold it for good: the bus is tried within a time, and the call made, off the window's thread.
  QThreadPool::globalInstance()->start([uri, fallBack] {
    bool shown = false;
    // Found silent at the start, Qt's session connection stays unconnected: nothing to try.
    const BusProbe::Reach reach =
        SessionBus::isSilent() ? BusProbe::Reach::silent : BusProbe::probe(SessionBus::address(), 1500);
    // An unknown result still tries the call; only the other results go straight to the fallback.
    if (reach == BusProbe::Reach::answered || reach == BusProbe::Reach::unknown) {
      const QDBusConnection bus = QDBusConnection::sessionBus();
      if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{uri} << QString();
        // Blocks this pool thread for up to two seconds. An error or a timeout comes back as an
        // error message, so it counts as not shown.
        shown = bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
      }
    }
    // Queued to the application rather than the window, so the folder still opens if the window
    // has closed; widgets may only be used in the application's thread.
    if (QCoreApplication* app = QCoreApplication::instance(); app && !shown)
      QMetaObject::invokeMethod(app, fallBack, Qt::QueuedConnection);
  });
}

}  // namespace

QString DesktopHandoff::revealFailure(const QString& path) {
  return QStringLiteral("Could not show %1 in a file manager: no file manager answered, and no program to open "
                        "folders (such as xdg-open) is installed.")
      .arg(path);
}

QString DesktopHandoff::openFailure(const QUrl& url) {
  // The display form leaves out any password in the address.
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
