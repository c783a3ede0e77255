// quorvane-probe ask-detect: where the claude and codex tools are found and their versions,
// through the same search the Ask view uses (custom path, search folders, login shell).
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ProbeCommand.h"
#include "models/AskBackend.h"
#include "platform/UserDefaults.h"
#include "services/AskTools.h"

namespace {

int run(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  // The shared option parser also knows positional words and a repeat count, which have no use
  // here, so they are refused instead of ignored.
  if (!options.error.isEmpty() || !options.positional.isEmpty() || options.repeat != 1) {
    probeErr(QStringLiteral("ask-detect: %1\n").arg(options.error.isEmpty() ? QStringLiteral("only --json is accepted")
                                                                            : options.error));
    return 2;
  }
  QElapsedTimer clock;
  // The time covers the login shell lookup, the searches and the version reads, but not the
  // printing.
  clock.start();
  AskTools::Context context = AskTools::live();
  // Set before the loop, because each search and version read below gets this context.
  context.loginShell = AskTools::loginShellOfUser();
  QJsonArray tools;
  // The text and the JSON are filled in the same pass, and options.json picks one at the end.
  QString text = QStringLiteral("login shell  %1\n").arg(context.loginShell);
  for (AskBackend tool : allAskBackends()) {
    const QString name = toRaw(tool);
    const QVariant stored = UserDefaults::standard().object(QStringLiteral("AskCustomPath.") + name);
    // Just a stored string counts as a custom path; an absent key or another type gives none.
    const std::optional<QString> custom =
        stored.typeId() == QMetaType::QString ? std::optional(stored.toString()) : std::nullopt;
    const std::optional<AskTools::Found> found = AskTools::find(tool, custom, true, context);
    // A tool can be found and still give no version: the text then says "unknown" and the JSON
    // leaves the key out.
    const std::optional<QString> version = found ? AskTools::readVersion(found->path, context) : std::nullopt;
    QJsonObject entry{{QStringLiteral("tool"), name}};
    if (custom) entry.insert(QStringLiteral("customPath"), *custom);
    if (found) {
      entry.insert(QStringLiteral("path"), found->path);
      entry.insert(QStringLiteral("source"), AskTools::sourceName(found->source));
    }
    if (version) entry.insert(QStringLiteral("version"), *version);
    tools.append(entry);
    // Names are padded to six characters so the columns line up. The arg() call with several
    // strings fills its places in one go, so a percent sign in a path is not taken for a later
    // placeholder.
    text += found ? QStringLiteral("%1  %2  (%3)  version %4\n")
                        .arg(name.leftJustified(6), found->path, AskTools::sourceName(found->source),
                             version.value_or(QStringLiteral("unknown")))
                  : QStringLiteral("%1  not found\n").arg(name.leftJustified(6));
  }
  const qint64 elapsed = clock.elapsed();
  if (options.json) {
    QJsonArray folders;
    for (const QString& folder : context.searchDirectories) folders.append(folder);
    probeOut(QJsonDocument(QJsonObject{{QStringLiteral("tools"), tools},
                                       {QStringLiteral("searchDirectories"), folders},
                                       {QStringLiteral("loginShell"), context.loginShell},
                                       {QStringLiteral("milliseconds"), elapsed}})
                 .toJson());
  } else {
    text += QStringLiteral("searched     %1\ntook         %2 ms\n")
                .arg(context.searchDirectories.join(QStringLiteral(", ")))
                .arg(elapsed);
    probeOut(text.toUtf8());
  }
  return 0;
}

// The usage text names --json alone, in step with what run accepts.
const ProbeRegistration registration{{QStringLiteral("ask-detect"), QStringLiteral("[--json]"), run}};

}  // namespace
