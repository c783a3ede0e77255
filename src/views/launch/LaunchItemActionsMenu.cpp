#include "views/launch/LaunchItemActionsMenu.h"

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Pasteboard.h"
#include "views/kit/ProcessActionsMenu.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

QIcon symbol(const QString& name) { return Symbols::icon(name, Theme::textPrimary(), 13); }

}  // namespace

LaunchItemActionsMenu::LaunchItemActionsMenu(ProcessListViewModel& model, const LaunchItem& item, QWidget* parent)
    : QMenu(parent) {
  const bool actionable = item.scope != LaunchItemScope::apple && !model.isRunningLaunchAction();
  // The item is copied into each action, so the choice acts on what the menu showed.
  QAction* first = item.isLoaded ? addAction(symbol(QStringLiteral("stop.circle")), QStringLiteral("Unload…"))
                                 : addAction(symbol(QStringLiteral("play.circle")), QStringLiteral("Load"));
  const LaunchItemAction firstAction = item.isLoaded ? LaunchItemAction::unload : LaunchItemAction::load;
  first->setEnabled(actionable);
  connect(first, &QAction::triggered, &model,
          [&model, item, firstAction] { model.requestLaunchAction(firstAction, item); });
  QAction* remove = addAction(symbol(QStringLiteral("trash")), QStringLiteral("Remove…"));
  remove->setEnabled(actionable);
  connect(remove, &QAction::triggered, &model,
          [&model, item] { model.requestLaunchAction(LaunchItemAction::remove, item); });
  addSeparator();
  const QString label = item.label;
  const QString path = item.plistPath;
  QAction* copyLabel = addAction(symbol(QStringLiteral("tag")), QStringLiteral("Copy Label"));
  connect(copyLabel, &QAction::triggered, this, [label] { Pasteboard::copy(label); });
  QAction* copyPath = addAction(symbol(QStringLiteral("doc.on.doc")), QStringLiteral("Copy File Path"));
  connect(copyPath, &QAction::triggered, this, [path] { Pasteboard::copy(path); });
  QAction* reveal = addAction(symbol(QStringLiteral("folder")), QStringLiteral("Reveal File in File Manager"));
  connect(reveal, &QAction::triggered, this, [native = item.nativePlistPath()] { ProcessActionsMenu::reveal(native); });
}
