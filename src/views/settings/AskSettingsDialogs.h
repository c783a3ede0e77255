#pragma once

#include <QString>
#include <optional>

class QWidget;

// The desktop dialog behind the Ask & AI page's Locate hook.
namespace AskSettingsDialogs {

// A file dialog for one file, hidden files shown, starting in `startFolder`.
std::optional<QString> chooseExecutable(QWidget* parent, const QString& title, const QString& startFolder);

}  // namespace AskSettingsDialogs
