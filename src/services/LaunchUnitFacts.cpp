/*
 * Collects the manager's view of one unit and of the units that trigger it. ask() runs systemctl
 * show for the unit together with the triggers its name suggests, parse() picks the unit's block
 * and the real triggers out of the reply, and a second run covers triggers with other names. Names
 * whose drop-ins would block systemctl are sorted out before each run. Whenever the manager cannot
 * be asked or gives no usable answer, fromItem() supplies what the scan already knew.
 */
#include "services/LaunchUnitFacts.h"

#include <QHash>

#include "services/BlockingDropIns.h"
#include "services/LaunchItemScanner.h"

namespace {

// Id has to stay in this list: blocks() drops a block without it, and parse() finds the unit by
// it. The other names are the keys that stateOf() reads.
const QStringList kProperties{QStringLiteral("Id"),          QStringLiteral("LoadState"),
                              QStringLiteral("ActiveState"), QStringLiteral("UnitFileState"),
                              QStringLiteral("FragmentPath"), QStringLiteral("DropInPaths"),
                              QStringLiteral("Triggers"),    QStringLiteral("TriggeredBy")};

// Skipping empty parts makes an empty property an empty list and not a list with one empty name.
QStringList words(const QString& value) { return value.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

LaunchUnitState stateOf(const QHash<QString, QString>& block) {
  LaunchUnitState s;
  s.id = block.value(QStringLiteral("Id"));
  s.loadState = block.value(QStringLiteral("LoadState"));
  s.activeState = block.value(QStringLiteral("ActiveState"));
  s.unitFileState = block.value(QStringLiteral("UnitFileState"));
  s.fragmentPath = block.value(QStringLiteral("FragmentPath"));
  s.dropInPaths = words(block.value(QStringLiteral("DropInPaths")));
  s.triggers = words(block.value(QStringLiteral("Triggers")));
  s.triggeredBy = words(block.value(QStringLiteral("TriggeredBy")));
  return s;
}

// Units in the reply are separated by blank lines. Repeated blank lines add nothing, as an empty
// block has no Id, and the last call to finish() takes in a final block with no blank line after
// it.
QList<LaunchUnitState> blocks(const QString& text) {
  QList<LaunchUnitState> out;
  QHash<QString, QString> block;
  const auto finish = [&] {
    if (!block.value(QStringLiteral("Id")).isEmpty()) out << stateOf(block);
    block.clear();
  };
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (line.trimmed().isEmpty()) {
      finish();
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Split at the first = only, so a value may contain more of them.
    if (eq > 0) block.insert(line.left(eq), line.mid(eq + 1));
  }
  finish();
  return out;
}

std::optional<QString> show(const LaunchItem& item, const QStringList& units) {
  QStringList arguments;
  if (item.kind != LaunchItemKind::daemon) arguments << QStringLiteral("--user");
  arguments << QStringLiteral("show") << QStringLiteral("--no-pager")
            << QStringLiteral("--property=") + kProperties.join(QLatin1Char(',')) << QStringLiteral("--") << units;
  const auto run = LaunchItemScanner::run(arguments);
  if (run.status != 0) return std::nullopt;
  return run.output;
}

}  // namespace

bool LaunchUnitState::isMasked() const {
  // The prefix test also covers masked-runtime; isEnabled() and isLinked() use prefixes for their
  // -runtime forms in the same way.
  return loadState == QLatin1String("masked") || unitFileState.startsWith(QLatin1String("masked"));
}

// Units on their way up or down count as active too, not just those that have settled.
bool LaunchUnitState::isActive() const {
  return activeState == QLatin1String("active") || activeState == QLatin1String("activating") ||
         activeState == QLatin1String("reloading") || activeState == QLatin1String("deactivating");
}

bool LaunchUnitState::isEnabled() const { return unitFileState.startsWith(QLatin1String("enabled")); }
bool LaunchUnitState::isStatic() const { return unitFileState == QLatin1String("static"); }
bool LaunchUnitState::isLinked() const { return unitFileState.startsWith(QLatin1String("linked")); }

// Triggers come before the unit they start, for example a.timer and then a.service.
QStringList LaunchUnitFacts::names() const {
  QStringList out;
  for (const LaunchUnitState& trigger : triggers) out << trigger.id;
  out << unit.id;
  return out;
}

QStringList LaunchUnitFacts::triggerCandidates(const QString& unit) {
  if (!unit.endsWith(QLatin1String(".service"))) return {};
  // Eight is the length of ".service": backup.service gives backup.timer, backup.socket and
  // backup.path. These are guesses from the name, which parse() checks against the reply.
  const QString stem = unit.chopped(8);
  return {stem + QStringLiteral(".timer"), stem + QStringLiteral(".socket"), stem + QStringLiteral(".path")};
}

LaunchUnitFacts LaunchUnitFacts::parse(const QString& unit, const QString& showOutput) {
  LaunchUnitFacts facts;
  const QList<LaunchUnitState> all = blocks(showOutput);
  for (const LaunchUnitState& s : all) {
    // The Id must equal the name asked for. If the manager reports another one, as it does for an
    // alias, answered stays unset and ask() falls back to the item.
    if (s.id != unit) continue;
    facts.unit = s;
    facts.answered = true;
  }
  if (!facts.answered) return facts;
  // A second pass, because the unit's own TriggeredBy must be known before the others can be
  // judged. A link stated from either side is enough.
  for (const LaunchUnitState& s : all) {
    if (s.id == unit || !s.exists() || s.isMasked()) continue;
    if (s.triggers.contains(unit) || facts.unit.triggeredBy.contains(s.id)) facts.triggers << s;
  }
  return facts;
}

// Built from the scan alone: there are no triggers or drop-ins, the states are reduced to a few
// values, and answered is not set.
LaunchUnitFacts LaunchUnitFacts::fromItem(const LaunchItem& item) {
  LaunchUnitFacts facts;
  facts.unit.id = item.unitName();
  facts.unit.loadState = !item.isAutostart() && item.disabledInPlist ? QStringLiteral("masked") : QStringLiteral("loaded");
  facts.unit.activeState = item.isLoaded ? QStringLiteral("active") : QStringLiteral("inactive");
  facts.unit.unitFileState = item.runAtLoad ? QStringLiteral("enabled") : QString();
  facts.unit.fragmentPath = item.plistPath;
  return facts;
}

std::optional<QString> LaunchUnitFacts::blocking(const LaunchItem& item, const QString& unit) {
  if (item.isAutostart()) return std::nullopt;
  const auto entry = BlockingDropIns::blockingEntry(unit, LaunchItemScanner::directories(), item.kind);
  if (!entry) return std::nullopt;
  return BlockingDropIns::refusal(*entry);
}

LaunchUnitFacts LaunchUnitFacts::ask(const LaunchItem& item) {
  const QString unit = item.unitName();
  if (item.isAutostart() || item.isTemplate() || !LaunchItemScanner::isValidUnitName(unit)) return fromItem(item);
  // Must come before any systemctl run that names the unit, since that run would hang. The reason
  // is kept in notAsked beside the scanned facts.
  if (const auto why = blocking(item, unit)) {
    LaunchUnitFacts facts = fromItem(item);
    facts.notAsked = *why;
    return facts;
  }
  QStringList units{unit};
  // A trigger that systemctl would wait on is left out: it is not stopped or disabled with the unit.
  for (const QString& candidate : triggerCandidates(unit))
    if (!blocking(item, candidate)) units << candidate;
  const auto output = show(item, units);
  if (!output) return fromItem(item);
  LaunchUnitFacts facts = parse(unit, *output);
  if (!facts.answered) return fromItem(item);
  // Triggers of another name: asked once more, now that the unit named them.
  QStringList others;
  // Names already asked about are skipped. A candidate left out above for its drop-ins is not in
  // units, so blocking() has to turn it away again here.
  for (const QString& by : facts.unit.triggeredBy)
    if (!units.contains(by) && LaunchItemScanner::isValidUnitName(by) && !blocking(item, by)) others << by;
  if (!others.isEmpty()) {
    // If this second run fails, the facts from the first one are still returned, without these
    // triggers.
    if (const auto more = show(item, others)) {
      for (const LaunchUnitState& s : blocks(*more))
        if (s.exists() && !s.isMasked()) facts.triggers << s;
    }
  }
  return facts;
}
