#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The parts of the freedesktop Desktop Entry format the login item needs: writing a program
// path as the first word of Exec, and reading the [Desktop Entry] group back.
namespace DesktopEntry {

// The Exec value that runs exactly this absolute path: quoted, with the reserved characters
// escaped for the quoting rule, "%" doubled, and the whole escaped again as a string value.
// None when the path cannot be written in the file (not absolute, a control character).
std::optional<QString> execValue(const QString& program);

// A path as a string value (TryExec=): backslashes doubled, a space at the end written "\s" so
// that no reader trims it. None for the same paths execValue refuses.
std::optional<QString> stringValue(const QString& path);

// The program an Exec value runs (its first word, unquoted), or none when it does not parse.
std::optional<QString> execProgram(const QString& exec);

// The keys of the [Desktop Entry] group, values as written (escapes kept). Other groups,
// comments and localized keys are ignored.
QHash<QString, QString> readMainGroup(const QByteArray& bytes);

// "true" as the format spells a Boolean; anything else is false.
bool isTrue(const QString& value);

}  // namespace DesktopEntry
