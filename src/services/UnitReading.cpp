/*
 * Fills a LaunchItem from systemd unit text, without the manager's answer. withDropIns() merges a
 * unit and its drop-ins into text of the kind fill() takes; fill() lets commands() split and
 * expand the Exec lines, looks for reasons the manager would refuse the unit, then resolves
 * programs through the search path and adds the timer's schedule. item.label must be set before
 * fill(), as it is both the unit name for specifiers and the key of the timer lookup.
 */
#include "services/UnitReading.h"

#include <QFile>

#include "services/LaunchUnitCode.h"

namespace UnitReading {

namespace {

const QString kService = QStringLiteral("Service");
const QString kInstall = QStringLiteral("Install");

// What the manager checks of a service's commands once it is read: one of ExecStart=, ExecStop= or
// SuccessAction=, and exactly one ExecStart= unless it is a oneshot.
QString refusedCommands(const SystemdUnitText& unit, qsizetype starts) {
  // An empty `Type=` counts as unset. The default then hangs on the other keys: BusName= gives
  // dbus, else an ExecStart= gives simple, else oneshot, so a unit with only ExecStop= ends as
  // oneshot and is accepted.
  QString type = unit.value(kService, QStringLiteral("Type")).value_or(QString());
  if (type.isEmpty())
    type = unit.value(kService, QStringLiteral("BusName")) ? QStringLiteral("dbus")
           : starts > 0                                     ? QStringLiteral("simple")
                                                            : QStringLiteral("oneshot");
  const bool oneshot = type == QLatin1String("oneshot");
  if (starts == 0 && unit.values(kService, QStringLiteral("ExecStop")).isEmpty() &&
      !unit.value(QStringLiteral("Unit"), QStringLiteral("SuccessAction")))
    return QStringLiteral("no ExecStart=, ExecStop= or SuccessAction=");
  if (!oneshot && starts == 0) return QStringLiteral("no ExecStart= for Type=") + type;
  if (!oneshot && starts > 1) return QStringLiteral("more than one ExecStart= for Type=") + type;
  return {};
}

}  // namespace

// words[i] and programs[i] belong to the same command: both are appended together, and only after
// the program and all its arguments have expanded.
Commands commands(const SystemdUnitText& unit, const QString& key, const QString& unitName, const QString& fragment,
                  const UnitSpecifiers::Manager& manager) {
  Commands out;
  for (const QString& line : unit.values(kService, key)) {
    const QStringList raw = SystemdUnitText::splitCommand(line);
    // "-" before the program: a command that cannot be made is skipped rather than refusing the unit.
    const QString first = raw.value(0);
    // Only the leading run of prefix characters counts: `-@/bin/sh` has a prefix of two and
    // ignores errors, `/bin/a-b` has none.
    qsizetype prefix = 0;
    while (prefix < first.size() && QStringLiteral("-@:+!|").contains(first[prefix])) ++prefix;
    const bool ignoreErrors = first.left(prefix).contains(QLatin1Char('-'));
    const auto command = SystemdUnitText::command(line);
    if (!command) continue;
    const auto expanded = [&](const QString& word) {
      const UnitSpecifiers::Expansion e = UnitSpecifiers::expand(word, unitName, fragment, manager);
      // The first refusal is kept and later ones are dropped; after a `-` prefix a refusal leaves
      // no message.
      if (!e.text && !ignoreErrors && out.refused.isEmpty())
        out.refused = e.refused + QStringLiteral(" in ") + key + QLatin1Char('=');
      return e.text;
    };
    const auto program = expanded(command->program);
    if (!program) continue;
    QStringList words;
    bool refused = false;
    for (const QString& word : command->argv) {
      const auto text = expanded(word);
      if (!text) {
        refused = true;
        break;
      }
      words << *text;
    }
    if (refused) continue;
    out.words << words;
    out.programs << *program;
  }
  return out;
}

std::optional<QString> timerSummary(const DefinitionFiles::Timer& timer, const UnitSpecifiers::Manager& manager) {
  QStringList calendar, boot, startup, every, after;
  for (const auto& [key, value] : timer.text.entries(QStringLiteral("Timer"))) {
    // Stays null for OnActiveSec=, whose value is not shown but whose empty assignment still
    // resets the rest. Keys not named here go to the next entry before that check, so an empty one
    // resets nothing.
    QStringList* list = nullptr;
    if (key == QLatin1String("OnCalendar")) list = &calendar;
    else if (key == QLatin1String("OnBootSec")) list = &boot;
    else if (key == QLatin1String("OnStartupSec")) list = &startup;
    else if (key == QLatin1String("OnUnitActiveSec")) list = &every;
    else if (key == QLatin1String("OnUnitInactiveSec")) list = &after;
    else if (key != QLatin1String("OnActiveSec")) continue;
    if (value.isEmpty()) {  // one empty assignment resets every trigger of the timer
      for (QStringList* l : {&calendar, &boot, &startup, &every, &after}) l->clear();
      continue;
    }
    const auto expanded = UnitSpecifiers::expand(value, timer.name, QFile::decodeName(timer.path), manager).text;
    if (list && expanded) *list << *expanded;
  }
  // Grouped by kind, not in file order: OnUnitActiveSec=1h followed by OnBootSec=5min reads `5min
  // after boot · Every 1h`.
  QStringList parts;
  if (!calendar.isEmpty()) parts << calendar.join(QStringLiteral("; "));
  for (const QString& v : boot) parts << v + QStringLiteral(" after boot");
  for (const QString& v : startup) parts << v + QStringLiteral(" after start-up");
  for (const QString& v : every) parts << QStringLiteral("Every ") + v;
  for (const QString& v : after) parts << v + QStringLiteral(" after it stops");
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" \u00B7 "));
}

// The order of the checks decides: a masked unit is masked even if enabled, and enabled wins over
// linked. With none of these, WantedBy= in [Install] gives disabled, Also= alone gives indirect,
// and neither gives static.
QString fileState(const SystemdUnitText& unit, const DefinitionFiles::Unit& found, const DefinitionFiles::Tree& tree) {
  if (found.masked) return QStringLiteral("masked");
  if (tree.enabled.contains(found.name)) return QStringLiteral("enabled");
  if (found.linked) return QStringLiteral("linked");
  for (const char* rule : {"WantedBy", "RequiredBy", "UpheldBy", "Alias"})
    if (!unit.values(kInstall, QString::fromLatin1(rule)).isEmpty()) return QStringLiteral("disabled");
  if (!unit.values(kInstall, QStringLiteral("Also")).isEmpty()) return QStringLiteral("indirect");
  return QStringLiteral("static");
}

SystemdUnitText withDropIns(const QByteArray& bytes, const QList<QByteArray>& dropIns) {
  SystemdUnitText unit = SystemdUnitText::parse(QString::fromUtf8(bytes));
  // Applied in list order, so the caller decides which drop-in comes last; one that cannot be read
  // is skipped.
  for (const QByteArray& dropIn : dropIns)
    if (const auto conf = DefinitionFiles::read(dropIn).bytes) unit.apply(QString::fromUtf8(*conf));
  return unit;
}

void fill(LaunchItem& item, const SystemdUnitText& unit, const QString& fragment, const DefinitionFiles::Tree& tree,
          const UnitSpecifiers::Manager& manager) {
  // Every ExecStart= runs, one after the other: the first is the program shown, all are listed.
  const Commands starts = commands(unit, QStringLiteral("ExecStart"), item.label, fragment, manager);
  const Commands pre = commands(unit, QStringLiteral("ExecStartPre"), item.label, fragment, manager);
  item.starts = starts.words;
  // Not the manager's word: its LoadState stays empty, and an answer replaces this.
  item.loadError = !pre.refused.isEmpty() ? pre.refused : starts.refused;
  // Asked only when no refusal was found, since commands() drops a refused ExecStart= and the unit
  // would then seem to have none.
  if (item.loadError.isEmpty()) item.loadError = refusedCommands(unit, item.starts.size());
  // ExecSearchPath= as the manager reads it: each assignment adds its folders, an empty one clears them.
  QStringList searchPath;
  // `/a:/b`, then an empty value, then `/c` leaves just `/c`. The list must be complete before
  // executable() is called below.
  for (const QString& value : unit.values(kService, QStringLiteral("ExecSearchPath"))) {
    if (value.trimmed().isEmpty()) searchPath.clear();
    searchPath << value.trimmed().split(QLatin1Char(':'), Qt::SkipEmptyParts);
  }
  // With no usable start command, the item's program and arguments stay as they were.
  if (!item.starts.isEmpty()) {
    item.arguments = item.starts.first();
    // The program after the prefixes is what runs; with "@" the first word of the arguments is only its name.
    item.program = LaunchUnitCode::executable(starts.programs.first(), searchPath);
  }
  item.startPre.clear();
  for (const QStringList& words : pre.words) item.startPre << words.join(QLatin1Char(' '));
  item.startPost.clear();
  const Commands post = commands(unit, QStringLiteral("ExecStartPost"), item.label, fragment, manager);
  for (const QStringList& words : post.words) item.startPost << words.join(QLatin1Char(' '));
  // Every command's program is the unit's code, judged like the main one.
  item.otherCode.clear();
  const auto addCode = [&](const QStringList& programs, const QString& role, qsizetype from) {
    for (qsizetype i = from; i < programs.size(); ++i)
      item.otherCode.append({LaunchUnitCode::executable(programs[i], searchPath), role, std::nullopt});
  };
  addCode(pre.programs, QStringLiteral("ExecStartPre"), 0);
  // Starts at 1 because the first program is already item.program; with one command or none,
  // nothing is added.
  addCode(starts.programs, QStringLiteral("ExecStart"), 1);
  addCode(post.programs, QStringLiteral("ExecStartPost"), 0);
  const QString restart = unit.value(kService, QStringLiteral("Restart")).value_or(QString());
  // `no` or an unset value leaves keepAlive untouched.
  if (!restart.isEmpty() && restart != QLatin1String("no")) item.keepAlive = restart;
  // Without a timer the schedule is left as it was; a timer with no trigger to show sets it to
  // nullopt.
  if (const auto timer = tree.timers.constFind(item.label); timer != tree.timers.cend())
    item.schedule = timerSummary(*timer, manager);
}

}  // namespace UnitReading
