/*
 * Builds a process's context menu once, in the constructor, from values copied out of the entry.
 * The two kill items hand the pid to the store as a request; the copy and reveal items work on the
 * copied values alone. An item that cannot apply stays in the menu, disabled.
 */
#include "views/kit/ProcessActionsMenu.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/RevealablePath.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/DesktopHandoff.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

QIcon symbol(const QString& name) { return Symbols::icon(name, Theme::textPrimary(), 13); }

void copy(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

}  // namespace

ProcessActionsMenu::ProcessActionsMenu(ProcessListViewModel& model, const ProcessEntry& entry, QWidget* parent)
    : QMenu(parent) {
  const qint32 pid = entry.pid;
  // Pids 0 and 1, negative ones and the pid the model reports as its own are ruled out; 2 is the
  // lowest that passes.
  const bool killable = pid >= 2 && pid != model.myPID();
  QAction* terminate = addAction(symbol(QStringLiteral("stop.circle")), QStringLiteral("Terminate…"));
  terminate->setEnabled(killable);
  // The model is the context object, so the connection ends with it and the captured reference is
  // not used afterwards. The flag alone tells a forced kill from a plain one.
  connect(terminate, &QAction::triggered, &model, [&model, pid] { model.requestKill(pid, false); });
  QAction* force = addAction(symbol(QStringLiteral("xmark.octagon")), QStringLiteral("Force Quit…"));
  force->setEnabled(killable);
  connect(force, &QAction::triggered, &model, [&model, pid] { model.requestKill(pid, true); });
  addSeparator();
  QAction* copyPid = addAction(symbol(QStringLiteral("number")), QStringLiteral("Copy PID"));
  connect(copyPid, &QAction::triggered, this, [pid] { copy(QString::number(pid)); });
  const std::optional<QString> path = entry.path;
  QAction* copyPath = addAction(symbol(QStringLiteral("doc.on.doc")), QStringLiteral("Copy Path"));
  copyPath->setEnabled(path.has_value());
  connect(copyPath, &QAction::triggered, this, [path] {
    if (path) copy(*path);
  });
  QAction* show = addAction(symbol(QStringLiteral("folder")), QStringLiteral("Reveal in File Manager"));
  // `path` is tested first because the call dereferences it.
  show->setEnabled(path && RevealablePath::revealable(*path, entry.image));
  connect(show, &QAction::triggered, this, [path] {
    if (path) reveal(*path);
  });
}

void ProcessActionsMenu::reveal(const QByteArray& nativePath) { DesktopHandoff::reveal(nativePath); }

void ProcessActionsMenu::reveal(const QString& path) { DesktopHandoff::reveal(path); }
