/*
 * Chooses which code stands for a process when it is judged, and turns the results into findings
 * that carry that choice. byScript() decides between the image and the script; judged(),
 * datedPath() and judgedWithError() all ask it, so path, signature and date speak of the same
 * code. Builder keeps references to its process, its Judged and the output list, so all three must
 * outlive it.
 */
#include "services/TriageJudged.h"

#include "models/SocketInfo.h"
#include "services/TriageRules.h"

namespace TriageRules::detail {

namespace {

// A package's file checked against its record: the interpreter vouched for, not its script.
bool packaged(const SignatureInfo& signature) {
  // A check that ended in an error does not count, so the interpreter itself is judged then.
  return isPackageVerdict(signature) && !signature.error &&
         (signature.kind == SigningKind::apple || signature.kind == SigningKind::developerID ||
          signature.kind == SigningKind::development);
}

}  // namespace

Judged judged(const ProcessEntry& process) {
  Judged out;
  if (byScript(process)) {
    const ScriptInfo& script = *process.script;
    // Points into `process`, so the result must not outlive that entry.
    out.script = &script;
    out.signature = script.signature;
    if (script.isInline()) {
      out.path = process.path;
      // Inline code has no file: the path stays the interpreter's, and the `inline:` key keeps its
      // findings apart from those keyed on that path.
      out.key = QStringLiteral("inline:") + script.interpreter + QLatin1Char(' ') + script.path;
    } else {
      out.path = script.path;
      out.key = QStringLiteral("path:") + script.path;
    }
    return out;
  }
  // Without a path the key falls back to the name, and without a positive pid to name and user:
  // `sshd` of `root` gives `name:sshd (root)`.
  out.path = process.path;
  out.signature = process.signature;
  // A listener no listed process holds is its owner's word and its user's.
  out.key = process.path ? QStringLiteral("path:") + *process.path
            : process.pid > 0
                ? QStringLiteral("name:") + process.name
                : QStringLiteral("name:") + process.name + QStringLiteral(" (") + process.user + QLatin1Char(')');
  return out;
}

// True guarantees that `script` and `signature` are both set, which is why callers dereference
// `process.script` without a check.
bool byScript(const ProcessEntry& process) {
  return process.script && process.signature && packaged(*process.signature);
}

std::optional<QString> datedPath(const ProcessEntry& process) {
  if (!byScript(process)) return process.path;
  if (process.script->isInline()) return std::nullopt;
  return process.script->path;
}

bool judgedWithError(const ProcessEntry& process) {
  const std::optional<SignatureInfo>& own = process.signature;
  return byScript(process) ? process.script->signature.error.has_value() : own && own->error;
}

QList<Evidence> scriptRows(const Judged& judged) {
  if (!judged.script) return {};
  const ScriptInfo& script = *judged.script;
  if (script.isInline())
    return {{QStringLiteral("Code"), QStringLiteral("Inline code (") + script.path + QLatin1Char(')')},
            {QStringLiteral("Interpreter"), script.interpreter}};
  return {{QStringLiteral("Script"), script.path}, {QStringLiteral("Interpreter"), script.interpreter}};
}

Evidence signatureRow(const SignatureInfo& signature) {
  return {QStringLiteral("Package"),
          isPackageVerdict(signature) ? packageEvidence(signature) : signingEvidence(signature.kind)};
}

Evidence signatureRow(const Judged& judged) {
  if (judged.script && judged.script->isInline()) return {QStringLiteral("Package"), QStringLiteral("Inline code")};
  return judged.signature ? signatureRow(*judged.signature) : Evidence{QStringLiteral("Package"), QStringLiteral("Unknown")};
}

QString endpoint(const PortEntry& row) { return SocketInfo::endpoint(row.localAddress, row.localPort); }

QString lastPathComponent(const QString& path) {
  // `/a/b//` gives `b`. The size check stops at a lone `/`, for which the result is empty; a path
  // without a slash comes back whole, since lastIndexOf() is then -1.
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
  return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

void Builder::add(FindingRule rule, const std::optional<QString>& detail, QList<Evidence> evidence,
                  std::optional<QDateTime> timestamp, std::optional<QString> timestampLabel,
                  std::optional<QString> titleOverride, std::optional<QString> key) {
  Finding f;
  f.rule = rule;
  f.key = key ? *key : judged_.key;
  f.processName = process_.name;
  f.path = judged_.path;
  if (process_.pid > 0) f.pids = {process_.pid};
  f.subtitle = subtitle(process_, detail);
  f.titleOverride = std::move(titleOverride);
  f.evidence = std::move(evidence);
  // timestampLabel counts only together with a timestamp. Without one the process's start is used,
  // and if that is invalid both fields keep their defaults.
  if (timestamp) {
    f.timestamp = std::move(timestamp);
    f.timestampLabel = std::move(timestampLabel);
  } else if (process_.startTime.isValid()) {
    f.timestamp = process_.startTime;
    f.timestampLabel = QStringLiteral("Process started");
  }
  out_ << f;
}

}  // namespace TriageRules::detail
