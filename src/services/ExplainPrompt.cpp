/*
 * Builds the two texts a model gets for one component: fixed instructions and a request made from
 * an ExplainSubject. The request is a list of lines in which the subject's kind picks the opening
 * and the ending, while the name, executable, origin and package lines are the same for each kind.
 * Nothing is stored between calls.
 */
#include "services/ExplainPrompt.h"

#include <QStringList>

namespace ExplainPrompt {

// "macOS" and "a Mac" would tell the model the wrong system; they name Linux here.
QString instructions() {
  return QStringLiteral(
      "You explain Linux components inside a process viewer. Given a name, path and package details, say "
      "what the software normally is and what it usually does on a Linux computer, in 2 to 3 plain sentences.\n"
      "\n"
      "Never assess safety: do not say whether something is safe, unsafe, malicious, suspicious, legitimate or "
      "trustworthy, and never recommend quitting, killing, removing or allowing anything. Describe typical purpose "
      "only.\n"
      "\n"
      "If you do not recognise the component, say so in one sentence rather than guessing. Reply with plain prose: "
      "no lists, headings, markdown or preamble.");
}

namespace {

// Empty text counts as absent here. The path and origin lines in build replace only a missing
// value, so an empty one leaves nothing after its label.
QString orNone(const std::optional<QString>& text) {
  return text && !text->isEmpty() ? *text : QStringLiteral("(none)");
}

}  // namespace

QString build(const ExplainSubject& s) {
  using Type = ExplainSubject::Kind::Type;
  QStringList lines;
  // Neither switch has a default, so a new Type needs a case in both; without one its request has
  // no opening sentence.
  switch (s.kind.type) {
    case Type::port:
      lines << QStringLiteral(
          "Explain what this Linux software is and what this network port is typically used for.");
      break;
    case Type::launchItem:
      lines << QStringLiteral("Explain what this systemd unit or autostart entry is and what it typically does.");
      break;
    case Type::finding:
    case Type::process: lines << QStringLiteral("Explain what this Linux software is and what it typically does."); break;
  }
  // An empty entry becomes a blank line once the list is joined.
  lines << QString();
  lines << QStringLiteral("Name: ") + s.name;
  lines << QStringLiteral("Executable: ") + (s.path ? *s.path : QStringLiteral("(unknown)"));
  // In package words: where the file comes from and its package (a team has no counterpart here).
  lines << QStringLiteral("Origin: ") + (s.signatureKind ? *s.signatureKind : QStringLiteral("(unknown)"));
  lines << QStringLiteral("Package: ") + orNone(s.identifier);
  switch (s.kind.type) {
    case Type::port:
      // QString::number adds no digit grouping, so port 8080 with proto "tcp" gives "Listening
      // port: 8080 (tcp)".
      lines << QStringLiteral("Listening port: ") + QString::number(s.kind.number) + QStringLiteral(" (") + s.kind.proto +
                   QLatin1Char(')');
      break;
    case Type::launchItem:
      lines << QStringLiteral("Service type: ") +
                   (s.kind.isDaemon ? QStringLiteral("system service (system-wide)") : QStringLiteral("user service (per-user)"));
      break;
    case Type::finding:
      lines << QString();
      // The closing sentence keeps the answer on the software, in line with the ban on safety
      // verdicts in instructions().
      lines << QStringLiteral("A scanner flagged it under the rule \"") + s.kind.rule +
                   QStringLiteral("\". Describe the software, not the finding.");
      break;
    case Type::process: break;
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace ExplainPrompt
