#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Reading the answer and snapshot files of the ask-* commands.
namespace AskText {

// The text of a regular file of at most 16 MB, as UTF-8; none with a message on standard error.
std::optional<QString> read(const QString& command, const QString& path);

// Splits arguments into the positional ones and the values of the named options; options in
// `flags` take no value. Gives false, with a message on standard error, on anything else.
bool parse(const QString& command, const QStringList& args, const QStringList& valued, const QStringList& flags,
           QStringList& positional, QHash<QString, QString>& values);

}  // namespace AskText
