/*
 * Backs the ask-* commands with two independent helpers: one turns a regular file into text, the
 * other sorts command-line words into positional ones and options. Both report trouble through
 * probeErr in a line that begins with the command's name, and signal it in the return value, so a
 * caller only has to stop. Neither keeps any state between calls.
 */
#include "AskText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "ProbeCommand.h"

namespace AskText {

std::optional<QString> read(const QString& command, const QString& path) {
  constexpr qint64 kLimit = 16 * 1024 * 1024;
  const QFileInfo info(path);
  // A FIFO or device would block or never end; only regular files are read.
  if (!info.exists() || !info.isFile()) {
    probeErr(QStringLiteral("%1: %2 is not a regular file\n").arg(command, path));
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    probeErr(QStringLiteral("%1: cannot read %2: %3\n").arg(command, path, file.errorString()));
    return std::nullopt;
  }
  // One byte more than the limit is asked for, so a file of exactly 16777216 bytes passes and a
  // longer one shows itself. The check is on what was read rather than on a size taken earlier, so
  // it also holds for a file that grows meanwhile.
  const QByteArray bytes = file.read(kLimit + 1);
  if (bytes.size() > kLimit) {
    probeErr(QStringLiteral("%1: %2 is larger than 16 MB\n").arg(command, path));
    return std::nullopt;
  }
  return QString::fromUtf8(bytes);
}

bool parse(const QString& command, const QStringList& args, const QStringList& valued, const QStringList& flags,
           QStringList& positional, QHash<QString, QString>& values) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (valued.contains(arg)) {
      if (i + 1 >= args.size()) {
        probeErr(QStringLiteral("%1: %2 needs a value\n").arg(command, arg));
        return false;
      }
      // The next word is the value whatever it looks like: with `--a` in `valued`, the words `--a
      // --b` store "--b" under `--a`. An option given twice keeps its last value.
      values.insert(arg, args.at(++i));
    } else if (flags.contains(arg)) {
      // A flag is recorded by its key alone with a null string, so its presence has to be tested
      // with contains(), not by looking at the value.
      values.insert(arg, QString());
    } else if (arg.startsWith(QLatin1String("--"))) {
      probeErr(QStringLiteral("%1: unknown option %2\n").arg(command, arg));
      return false;
    } else {
      positional.append(arg);
    }
  }
  return true;
}

}  // namespace AskText
