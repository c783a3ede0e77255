/*
 * Fills the menu once, in the constructor, from the item as it is at that moment. Whether the item
 * is loaded picks the first action; its scope, the store's busy state and
 * LaunchItemActions::refusal() decide what is enabled. Starting, stopping and removing go to the
 * store through requestLaunchAction(), while copying and revealing act directly.
 */
#include "views/launch/LaunchItemActionsMenu.h"

#include "models/LaunchActionWords.h"
#include "platform/RevealablePath.h"
#include "services/LaunchItemActions.h"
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
  const LaunchItemAction firstAction = item.isLoaded ? LaunchItemAction::unload : LaunchItemAction::load;
  // A refusal is a reason in words, or no value when the action may go ahead. The same value
  // disables the entry and supplies the note below.
  const std::optional<QString> firstRefused = LaunchItemActions::refusal(firstAction, item);
  const std::optional<QString> removeRefused = LaunchItemActions::refusal(LaunchItemAction::remove, item);
  QAction* first = item.isLoaded ? addAction(symbol(QStringLiteral("stop.circle")), launchActionWord(firstAction) + QStringLiteral("…"))
                                 : addAction(symbol(QStringLiteral("play.circle")), launchActionWord(firstAction));
  first->setEnabled(actionable && !firstRefused);
  // The store is the connection's context object, so the connection ends with it and the captured
  // reference is not used after that.
  connect(first, &QAction::triggered, &model,
          [&model, item, firstAction] { model.requestLaunchAction(firstAction, item); });
  QAction* remove = addAction(symbol(QStringLiteral("trash")), QStringLiteral("Remove…"));
  remove->setEnabled(actionable && !removeRefused);
  connect(remove, &QAction::triggered, &model,
          [&model, item] { model.requestLaunchAction(LaunchItemAction::remove, item); });
  // Why an action is not offered, in the menu itself.
  QStringList reasons;
  if (firstRefused) reasons << *firstRefused;
  // One reason that blocks both actions is printed once. If the first action is not refused, the
  // two optionals differ and the removal's reason still appears.
  if (removeRefused && removeRefused != firstRefused) reasons << *removeRefused;
  for (const QString& reason : reasons) {
    QAction* note = addAction(reason);
    // Disabled, so the line reads as a note and cannot be chosen.
    note->setEnabled(false);
    note->setObjectName(QStringLiteral("refusal"));
  }
  addSeparator();
  const QString label = item.label;
  const QString path = item.plistPath;
  QAction* copyLabel = addAction(symbol(QStringLiteral("tag")), QStringLiteral("Copy Label"));
  connect(copyLabel, &QAction::triggered, this, [label] { Pasteboard::copy(label); });
  QAction* copyPath = addAction(symbol(QStringLiteral("doc.on.doc")), QStringLiteral("Copy File Path"));
  connect(copyPath, &QAction::triggered, this, [path] { Pasteboard::copy(path); });
  QAction* reveal = addAction(symbol(QStringLiteral("folder")), QStringLiteral("Reveal File in File Manager"));
  reveal->setEnabled(RevealablePath::revealable(item.nativePlistPath()));
  // Captures the same native path that was tested for the enabled state, not the display string
  // used for copying.
  connect(reveal, &QAction::triggered, this, [native = item.nativePlistPath()] { ProcessActionsMenu::reveal(native); });
}
