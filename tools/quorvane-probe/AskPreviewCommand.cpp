// quorvane-probe ask-preview FILE [--limit N]: the one-line preview of an answer.
#include "AskText.h"
#include "ProbeCommand.h"
#include "models/AskMarkup.h"

namespace {

int run(const QStringList& args) {
  const QString name = QStringLiteral("ask-preview");
  QStringList positional;
  QHash<QString, QString> values;
  const QString limitOption = QStringLiteral("--limit");
  if (!AskText::parse(name, args, {limitOption}, {}, positional, values)) return 2;
  // Starts true so that a missing --limit passes with 200. "abc" makes toInt clear it, while -1
  // converts well and is caught by the range check; 0 is accepted.
  bool ok = true;
  const int limit = values.contains(limitOption) ? values.value(limitOption).toInt(&ok) : 200;
  if (positional.size() != 1 || !ok || limit < 0) {
    probeErr(QStringLiteral("ask-preview: give one answer file and a limit of 0 or more\n"));
    return 2;
  }
  // The file is read after the limit has passed, so a bad limit returns 2 and an unreadable file
  // 1.
  const std::optional<QString> answer = AskText::read(name, positional.first());
  if (!answer) return 1;
  probeOut((AskMarkup::preview(*answer, limit) + QLatin1Char('\n')).toUtf8());
  return 0;
}

const ProbeRegistration registration({QStringLiteral("ask-preview"), QStringLiteral("FILE [--limit N]"), run});

}  // namespace
