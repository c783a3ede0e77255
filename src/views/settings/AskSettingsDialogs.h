#pragma once

#include <QString>
#include <optional>

class AskStore;
class QWidget;

// The desktop dialogs behind the Ask & AI page's hooks.
namespace AskSettingsDialogs {

// A file dialog for one file, hidden files shown, starting in `startFolder`.
std::optional<QString> chooseExecutable(QWidget* parent, const QString& title, const QString& startFolder);

// Asks before the unpinned chats are deleted; Cancel is the default, so Return keeps them.
void confirmClear(AskStore& ask, QWidget* parent);

}  // namespace AskSettingsDialogs
