// The rules about where a process's code comes from: a unit or autostart entry written lately,
// and code lying in Downloads or a temporary folder.
#include "models/LaunchItem.h"
#include "services/TriageJudged.h"
#include "services/TriageRules.h"

namespace TriageRules::detail {

namespace {

// What a new job is called in the finding's title and evidence.
QString newJobNoun(const QString& path) {
  if (path.endsWith(QLatin1String(".desktop"))) return QStringLiteral("Autostart entry");
  return path.contains(QLatin1String("/systemd/system/")) ? QStringLiteral("System service")
                                                           : QStringLiteral("User service");
}

bool isThirdPartyCode(const SignatureInfo& signature) {
  return signature.kind != SigningKind::apple && !signature.isPlatformBinary;
}

}  // namespace

void evaluateOrigin(const ProcessEntry& p, const Judged& code, const QHash<qint32, LaunchJobInfo>& jobs,
                    const QDateTime& now, const QStringList& prefixes, Builder& make) {
  const std::optional<SignatureInfo>& sig = code.signature;
  const QString& user = p.user;

  // 5. A unit or autostart entry of this process written (or given a drop-in or a trigger) within the last 14
  // days; the distribution's own folders are left out. Its own programs count as the unit's code: what its
  // ExecStart= names, and the script its interpreter runs.
  const auto job = jobs.constFind(p.pid);
  const bool scriptOfItsOwn = job != jobs.constEnd() && job->script && !job->scriptPackaged;
  const bool programOfItsOwn = job != jobs.constEnd() && !job->ownPrograms.isEmpty();
  if (job != jobs.constEnd() && job->modified && sig && (isThirdPartyCode(*sig) || scriptOfItsOwn || programOfItsOwn) &&
      !job->plistPath.isEmpty() && !job->plistPath.startsWith(QLatin1String("/usr/lib/systemd/")) &&
      !job->plistPath.startsWith(QLatin1String("/lib/systemd/"))) {
    if (const std::optional<qint64> age = jobAgeDays(*job, now)) {
      const qint64 days = *age;
      const QString noun = newJobNoun(job->plistPath);
      const QString when = days < 1 ? QStringLiteral("today")
                                    : QString::number(days) + QStringLiteral(" day") +
                                          (days == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" ago");
      QList<Evidence> evidence{{job->plistPath.endsWith(QLatin1String(".desktop")) ? QStringLiteral("Entry")
                                                                                    : QStringLiteral("Unit"),
                                job->label},
                               {QStringLiteral("Kind"), noun},
                               {definitionFileTitle(job->plistPath), job->plistPath}};
      if (scriptOfItsOwn) evidence << Evidence{QStringLiteral("Script"), *job->script};
      for (const QString& program : job->ownPrograms)
        if (!(scriptOfItsOwn && program == *job->script) && program != p.path)
          evidence << Evidence{QStringLiteral("Program"), program};
      evidence << signatureRow(code);
      make.add(FindingRule::newLaunchJob, job->label, evidence, job->modified,
               job->plistPath.endsWith(QLatin1String(".desktop")) ? QStringLiteral("Desktop entry written")
                                                                   : QStringLiteral("Unit file written"),
               noun + QStringLiteral(" added ") + when);
    }
  }

  // 6. Running from Downloads or a temporary folder, its script lying there, or a unit whose own program or
  // script lies there.
  const auto prefixOf = [&prefixes](const QString& path) -> std::optional<QString> {
    for (const auto& prefix : prefixes)
      if (path.startsWith(prefix)) return prefix;
    return std::nullopt;
  };
  const auto locationRows = [&](const QString& prefix, QList<Evidence> middle) {
    QList<Evidence> evidence{{QStringLiteral("Location"), prefix.chopped(1)}};
    evidence << middle << Evidence{QStringLiteral("User"), user};
    return evidence;
  };
  bool raisedVolatile = false;
  if (p.path) {
    if (const auto prefix = prefixOf(*p.path)) {
      raisedVolatile = true;
      make.add(FindingRule::volatileLocation, lastPathComponent(*p.path),
               locationRows(*prefix, {p.signature ? signatureRow(*p.signature)
                                                  : Evidence{QStringLiteral("Package"), QStringLiteral("Unknown")}}),
               std::nullopt, std::nullopt, std::nullopt, QStringLiteral("path:") + *p.path);
    }
  }
  if (!raisedVolatile && code.script && !code.script->isInline()) {
    if (const auto prefix = prefixOf(code.script->path)) {
      raisedVolatile = true;
      QList<Evidence> middle = scriptRows(code);
      middle << signatureRow(code);
      make.add(FindingRule::volatileLocation, lastPathComponent(code.script->path), locationRows(*prefix, middle));
    }
  }
  if (!raisedVolatile && job != jobs.constEnd()) {
    // The script the process runs first, then what the unit's definition names.
    QStringList candidates;
    if (job->script) candidates << *job->script;
    candidates << job->programs;
    for (const QString& file : std::as_const(candidates)) {
      const auto prefix = prefixOf(file);
      if (!prefix) continue;
      const bool script = job->script && file == *job->script;
      make.add(FindingRule::volatileLocation, lastPathComponent(file),
               {{QStringLiteral("Location"), prefix->chopped(1)},
                {script ? QStringLiteral("Script") : QStringLiteral("Program"), file},
                {script ? QStringLiteral("Interpreter") : QStringLiteral("Process"), p.path.value_or(p.name)},
                {QStringLiteral("Unit"), job->label},
                {QStringLiteral("User"), user}},
               std::nullopt, std::nullopt, std::nullopt, QStringLiteral("path:") + file);
      break;
    }
  }
}

}  // namespace TriageRules::detail
