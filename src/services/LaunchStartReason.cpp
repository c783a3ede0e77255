/*
 * Turns a launch item into a sentence saying why it will not start by itself, or into nothing. An
 * autostart item has its file read and parsed, then judged by ofEntry under the rules that fit a
 * machine with or without the generator; a static unit is looked up through systemctl and the
 * reply goes to ofStaticUnit. The first reason that applies is the one returned.
 */
#include "services/LaunchStartReason.h"

#include "services/AutostartState.h"
#include "services/DefinitionFiles.h"
#include "services/LaunchItemScanner.h"
#include "services/BlockingDropIns.h"

namespace LaunchStartReason {

namespace {

// Used twice: joined into the --property= argument and matched against the keys of the reply, so a
// property added here is both asked for and judged.
const QStringList kStartedBy{QStringLiteral("WantedBy"),   QStringLiteral("RequiredBy"),
                             QStringLiteral("UpheldBy"),   QStringLiteral("BoundBy"),
                             QStringLiteral("TriggeredBy"), QStringLiteral("OnFailureOf"),
                             QStringLiteral("OnSuccessOf")};

QString desktopsText(const QStringList& desktops) {
  return desktops.isEmpty() ? QStringLiteral("no desktop is named in XDG_CURRENT_DESKTOP")
                            : QStringLiteral("this desktop is ") + desktops.join(QLatin1Char(':'));
}

// OnlyShowIn= or NotShowIn= keeping it off the current desktop.
std::optional<QString> excludedDesktop(const DesktopEntryText& entry, const QStringList& desktops) {
  // One shared name is enough: with OnlyShowIn=A;B and desktops B:C the entry is shown. A key that
  // is present with an empty list matches nothing and so excludes every desktop.
  if (entry.value(QStringLiteral("OnlyShowIn"))) {
    const QStringList only = entry.list(QStringLiteral("OnlyShowIn"));
    bool shown = false;
    for (const QString& desktop : only) shown = shown || desktops.contains(desktop);
    if (!shown)
      return QStringLiteral("OnlyShowIn=%1 leaves this desktop out (%2).")
          .arg(only.join(QLatin1Char(';')), desktopsText(desktops));
  }
  for (const QString& desktop : entry.list(QStringLiteral("NotShowIn")))
    if (desktops.contains(desktop)) return QStringLiteral("NotShowIn=%1 leaves this desktop out.").arg(desktop);
  return std::nullopt;
}

}  // namespace

std::optional<QString> ofEntry(const DesktopEntryText& entry, bool generator, const QStringList& desktops) {
  if (generator) {
    if (const auto why = entry.whyNotGenerated()) return why;
    return excludedDesktop(entry, desktops);
  }
  if (!entry.hasGroup()) return QStringLiteral("It has no [Desktop Entry] group.");
  if (entry.boolean(QStringLiteral("Hidden"), false)) return QStringLiteral("Hidden=true turns it off.");
  if (!entry.boolean(QStringLiteral("X-GNOME-Autostart-enabled"), true))
    return QStringLiteral("X-GNOME-Autostart-enabled=false turns it off.");
  if (const auto why = excludedDesktop(entry, desktops)) return why;
  // The rest of what the generator checks holds for a desktop that starts entries itself too.
  const auto why = entry.whyNotGenerated();
  // Reasons are picked by how their text begins, so rewording these messages in DesktopEntryText
  // would make this branch drop them unnoticed. Other generator reasons are ignored here.
  if (why && (why->startsWith(QLatin1String("TryExec=")) || why->startsWith(QLatin1String("It has no")) ||
              why->startsWith(QLatin1String("Type="))))
    return why;
  return std::nullopt;
}

std::optional<QString> ofStaticUnit(const QString& showOutput) {
  bool answered = false;
  for (const QString& line : showOutput.split(QLatin1Char('\n'))) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0 || !kStartedBy.contains(line.left(eq))) continue;
    answered = true;
    // A single non-empty value settles it: WantedBy=a.target returns nothing, while a bare
    // WantedBy= only counts as an answer and the loop goes on.
    if (!line.mid(eq + 1).trimmed().isEmpty()) return std::nullopt;
  }
  // No known property in the reply means nothing was learnt, which must not pass for a unit that
  // nobody starts.
  if (!answered) return std::nullopt;
  return QStringLiteral("A static unit (no [Install] section) that no unit wants, requires or triggers: only a "
                        "manual start or a program asking for it runs it.");
}

std::optional<QString> of(const LaunchItem& item) {
  if (item.isAutostart()) {
    const auto read = DefinitionFiles::read(item.nativePlistPath());
    if (!read.bytes) return std::nullopt;
    return ofEntry(DesktopEntryText::parse(QString::fromUtf8(*read.bytes)), AutostartState::generatorInstalled(),
                   LaunchItemScanner::environment().desktops);
  }
  if (item.unitFileState != QLatin1String("static") || item.isTemplate() ||
      !LaunchItemScanner::isValidUnitName(item.label))
    return std::nullopt;
  // systemctl and the manager would block for good on a FIFO among the unit's drop-ins.
  if (const auto blocking = BlockingDropIns::blockingEntry(item.label, LaunchItemScanner::directories(), item.kind))
    return BlockingDropIns::refusal(*blocking);
  QStringList arguments;
  if (item.kind != LaunchItemKind::daemon) arguments << QStringLiteral("--user");
  arguments << QStringLiteral("show") << QStringLiteral("--property=") + kStartedBy.join(QLatin1Char(','))
            << QStringLiteral("--") << item.label;
  const auto run = LaunchItemScanner::run(arguments);
  // run() also gives -1 when systemctl is absent, cannot be started or times out, so those cases
  // end here without a reason.
  if (run.status != 0) return std::nullopt;
  return ofStaticUnit(run.output);
}

}  // namespace LaunchStartReason
