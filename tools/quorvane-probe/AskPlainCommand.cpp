// quorvane-probe ask-plain FILE [--snapshot F] [--export]: an answer as plain text.
#include "AskText.h"
#include "ProbeCommand.h"
#include "models/AskMarkup.h"

namespace {

int run(const QStringList& args) {
  const QString name = QStringLiteral("ask-plain");
  QStringList positional;
  QHash<QString, QString> values;
  const QString snapshotOption = QStringLiteral("--snapshot"), exportOption = QStringLiteral("--export");
  if (!AskText::parse(name, args, {snapshotOption}, {exportOption}, positional, values)) return 2;
  // Checked before any file is read, so a wrong command line returns 2 even when the file is
  // unreadable too.
  if (positional.size() != 1) {
    probeErr(QStringLiteral("ask-plain: give one answer file\n"));
    return 2;
  }
  const std::optional<QString> answer = AskText::read(name, positional.first());
  if (!answer) return 1;
  std::optional<QString> snapshot;
  // Without --snapshot the optional stays empty. A snapshot that was named but cannot be read ends
  // the command with 1, instead of printing the answer as if none had been given.
  if (values.contains(snapshotOption)) {
    snapshot = AskText::read(name, values.value(snapshotOption));
    if (!snapshot) return 1;
  }
  // --export takes no value; its presence alone selects exportText.
  const QString text = values.contains(exportOption) ? AskMarkup::plainText(*answer, snapshot, AskMarkup::exportText)
                                                     : AskMarkup::plainText(*answer, snapshot);
  probeOut((text + QLatin1Char('\n')).toUtf8());
  return 0;
}

const ProbeRegistration registration({QStringLiteral("ask-plain"), QStringLiteral("FILE [--snapshot F] [--export]"), run});

}  // namespace
