/*
 * Turns a LaunchItem's stored fields into raw values, state text, unit names and sort keys. The
 * enum conversions go through paired tables that are read in both directions. State has two views:
 * status() reduces the item to four values, while stateText() tests the file and manager fields in
 * a fixed order and hands over to unansweredText when no manager answered. Whether an item is a
 * desktop entry is derived from its label, and that steers its unit name, kind word and template
 * test.
 */
#include "models/LaunchItem.h"

#include <QFile>
#include <QHashFunctions>
#include <array>

#include <unistd.h>

namespace {

// Linear search by enum value; a value without a table row gives an empty string.
template <typename E, size_t N>
QString rawOf(const std::array<std::pair<E, const char*>, N>& table, E value) {
  for (const auto& [e, raw] : table)
    if (e == value) return QString::fromLatin1(raw);
  return {};
}

// The reverse search is exact and case-sensitive: "User" is found, "user" gives none.
template <typename E, size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char*>, N>& table, const QString& raw) {
  for (const auto& [e, text] : table)
    if (raw == QLatin1String(text)) return e;
  return std::nullopt;
}

// Each table serves both toRaw and fromRaw, so a written value reads back as the same enum value.
// A new enum value needs a row here and a larger array size.
constexpr std::array<std::pair<LaunchItemKind, const char*>, 2> kKinds{{
    {LaunchItemKind::agent, "Agent"},
    {LaunchItemKind::daemon, "Daemon"},
}};
constexpr std::array<std::pair<LaunchItemScope, const char*>, 3> kScopes{{
    {LaunchItemScope::user, "User"},
    {LaunchItemScope::global, "Global"},
    {LaunchItemScope::apple, "Apple"},
}};
constexpr std::array<std::pair<LaunchItemStatus, const char*>, 4> kStatuses{{
    {LaunchItemStatus::running, "Running"},
    {LaunchItemStatus::loaded, "Loaded"},
    {LaunchItemStatus::unloaded, "Unloaded"},
    {LaunchItemStatus::disabled, "Disabled"},
}};

// The last component of a path, trailing slashes ignored.
QString lastPathComponent(const QString& path) {
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
  // The root path keeps its one slash; without this the cut below would leave an empty name.
  if (trimmed == QLatin1String("/")) return trimmed;
  // With no slash, lastIndexOf gives -1 and the cut starts at 0, so a bare name is returned whole.
  return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// systemd's escaping of a name into a unit name: "/" becomes "-", anything outside
// [A-Za-z0-9:_.] and a leading "." become \xNN.
QString escapeUnitName(const QString& name) {
  QString out;
  // Escaping works on UTF-8 bytes, so one non-ASCII character becomes several escapes: "é" gives
  // \xc3\xa9. A literal "-" becomes \x2d, which keeps it distinct from a converted "/".
  const QByteArray bytes = name.toUtf8();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
                       c == '_' || (c == '.' && i > 0);
    if (c == '/')
      out += QLatin1Char('-');
    else if (plain)
      out += QLatin1Char(c);
    else
      out += QStringLiteral("\\x") + QString::number(static_cast<uchar>(c), 16).rightJustified(2, QLatin1Char('0'));
  }
  return out;
}

}  // namespace

QString toRaw(LaunchItemKind kind) { return rawOf(kKinds, kind); }
template <>
std::optional<LaunchItemKind> fromRaw<LaunchItemKind, QString>(const QString& raw) {
  return valueOf(kKinds, raw);
}

QString toRaw(LaunchItemScope scope) { return rawOf(kScopes, scope); }
template <>
std::optional<LaunchItemScope> fromRaw<LaunchItemScope, QString>(const QString& raw) {
  return valueOf(kScopes, raw);
}

QString toRaw(LaunchItemStatus status) { return rawOf(kStatuses, status); }
template <>
std::optional<LaunchItemStatus> fromRaw<LaunchItemStatus, QString>(const QString& raw) {
  return valueOf(kStatuses, raw);
}

// The first match wins: a pid outranks the loaded flag, and that outranks the disabled one, so an
// item that is both loaded and disabled counts as loaded.
LaunchItemStatus LaunchItem::status() const {
  if (pid) return LaunchItemStatus::running;
  if (isLoaded) return LaunchItemStatus::loaded;
  if (isDisabled) return LaunchItemStatus::disabled;
  return LaunchItemStatus::unloaded;
}

namespace {

// What the item's own files say when no service manager said anything of it: how it is set up to start,
// and that whether it runs is not known.
QString unansweredText(const LaunchItem& item) {
  // Masking is tested as a prefix so that "masked-runtime" counts too. It is worked out first
  // because it takes precedence over a bad setting and over being a template.
  const bool masked =
      !item.isAutostart() && (item.disabledInPlist || item.unitFileState.startsWith(QLatin1String("masked")));
  // Our reading found a setting the manager would refuse (loadError says which).
  if (!masked && !item.loadError.isEmpty()) return QStringLiteral("broken (bad setting)");
  // A template has no running state of its own, so the "state unknown" part is left off.
  if (!masked && item.isTemplate()) return QStringLiteral("template");
  QString known;
  if (item.isAutostart())
    known = item.runAtLoad ? QStringLiteral("enabled") : QStringLiteral("disabled");
  else if (masked)
    known = QStringLiteral("masked");
  else if (!item.unitFileState.isEmpty())
    known = item.unitFileState;
  else if (item.runAtLoad)
    known = QStringLiteral("enabled");
  const QString unknown = QStringLiteral("state unknown: no service manager answered");
  // A unit with neither a unit file state nor runAtLoad has nothing known, and then only the
  // unknown part is shown.
  return known.isEmpty() ? unknown : known + QStringLiteral(", ") + unknown;
}

}  // namespace

// Where no manager said anything of the item: what its files say and that the rest is unknown ("enabled, state
// unknown: no service manager answered").
QString LaunchItem::stateText() const {
  // Reading failures come first because the remaining fields of such an item may be mere defaults.
  if (!unreadable.isEmpty()) return QStringLiteral("unreadable (%1)").arg(unreadable);
  if (tooLargeToRead) return QStringLiteral("too large");
  // A pid alone is enough to skip this branch, even when both manager states are empty.
  if (loadState.isEmpty() && activeState.isEmpty() && !pid) return unansweredText(*this);
  if (loadState == QLatin1String("masked") || unitFileState.startsWith(QLatin1String("masked")))
    return QStringLiteral("masked");
  // Our reading found a setting the manager would refuse; it has not loaded the unit to say so itself.
  if (loadState.isEmpty() && !loadError.isEmpty()) return QStringLiteral("broken (bad setting)");
  // "not-found" and "stub" are not treated as broken; they fall through to the tests on the live
  // state below.
  if (!loadState.isEmpty() && loadState != QLatin1String("loaded") && loadState != QLatin1String("not-found") &&
      loadState != QLatin1String("stub")) {
    QString why = loadError.isEmpty() ? loadState : loadError;
    // Turns a manager word into readable text: "bad-setting" is shown as "broken (bad setting)".
    why.replace(QLatin1Char('-'), QLatin1Char(' '));
    return QStringLiteral("broken (%1)").arg(why);
  }
  // The result and exit status are joined when present: "exit-code" with "3" gives "failed
  // (exit-code, status 3)". A status that starts with "signal" already explains itself and gets no
  // "status " prefix.
  if (activeState == QLatin1String("failed")) {
    QStringList parts;
    if (!result.isEmpty() && result != QLatin1String("success")) parts << result;
    if (lastExitStatus) parts << (lastExitStatus->startsWith(QLatin1String("signal")) ? *lastExitStatus
                                                                                       : QStringLiteral("status ") + *lastExitStatus);
    return parts.isEmpty() ? QStringLiteral("failed") : QStringLiteral("failed (%1)").arg(parts.join(QStringLiteral(", ")));
  }
  // Tested before the pid, so a unit that has a process but is still starting or stopping shows
  // the transition, such as "activating (auto-restart)".
  if (activeState == QLatin1String("activating") || activeState == QLatin1String("deactivating") ||
      activeState == QLatin1String("reloading"))
    return subState.isEmpty() ? activeState : QStringLiteral("%1 (%2)").arg(activeState, subState);
  if (pid) return QStringLiteral("running (pid %1)").arg(*pid);
  // Active without a pid: a telling sub-state such as "exited" is shown instead, while "running"
  // or none gives plain "active".
  if (activeState == QLatin1String("active"))
    return subState.isEmpty() || subState == QLatin1String("running") ? QStringLiteral("active") : subState;
  if (isTemplate()) return QStringLiteral("template");
  if (unitFileState == QLatin1String("transient") || unitFileState == QLatin1String("generated") ||
      unitFileState == QLatin1String("static"))
    return unitFileState;
  return QStringLiteral("inactive");
}

// Uses the real user id of this process.
QString LaunchItem::domain() const { return domain(static_cast<quint32>(::getuid())); }

QString LaunchItem::domain(quint32 uid) const {
  if (kind == LaunchItemKind::daemon) return QStringLiteral("system");
  return QStringLiteral("user@") + QString::number(uid);
}

// The label's suffix is the sole test, so a label must keep its file extension; unitName() relies
// on that too.
bool LaunchItem::isAutostart() const { return label.endsWith(QLatin1String(".desktop")); }

QString LaunchItem::unitName() const {
  if (!isAutostart()) return label;
  return QStringLiteral("app-") + escapeUnitName(label.chopped(8)) + QStringLiteral("@autostart.service");
}

bool LaunchItem::isTemplate() const { return !isAutostart() && label.contains(QLatin1String("@.")); }

QString definitionFileTitle(const QString& path) {
  return path.endsWith(QLatin1String(".desktop")) ? QStringLiteral("Desktop Entry") : QStringLiteral("Unit File");
}

// Only the shown word differs; the raw value of this scope stays "Apple", so this result must not
// be passed to fromRaw.
QString scopeWord(LaunchItemScope scope) {
  return scope == LaunchItemScope::apple ? QStringLiteral("System") : toRaw(scope);
}

QString LaunchItem::labelSortKey() const { return label.toLower(); }
QString LaunchItem::kindWord() const {
  if (isAutostart()) return QStringLiteral("Autostart");
  return kind == LaunchItemKind::daemon ? QStringLiteral("System") : QStringLiteral("User");
}

QString LaunchItem::kindSortKey() const { return kindWord(); }
QString LaunchItem::scopeSortKey() const { return scopeWord(scope); }
// Sorts by the declaration order of the enum: running, loaded, unloaded, disabled. Reordering the
// enum changes the sort.
int LaunchItem::statusSortKey() const { return static_cast<int>(status()); }

// Sorts by file name without regard to case, so "/usr/bin/Foo" gives "foo"; an item without a
// program gets an empty key.
QString LaunchItem::programSortKey() const {
  if (!program) return {};
  return lastPathComponent(*program).toLower();
}

QString LaunchItem::signerSortKey() const {
  if (!signature) return {};
  return signingLabel(*signature);
}

// The stored bytes win because a lossily decoded plistPath cannot be encoded back to the real file
// name.
QByteArray LaunchItem::nativePlistPath() const {
  return nativePath.isEmpty() ? QFile::encodeName(plistPath) : nativePath;
}

// Equal items must hash equally, so only fields that operator== compares may go in. Optional
// fields are hashed with their has_value() flag, which tells an absent value from an empty one.
size_t qHash(const LaunchItem& item, size_t seed) {
  seed = qHashMulti(seed, item.label, static_cast<int>(item.kind), static_cast<int>(item.scope), item.plistPath,
                    item.nativePath,
                    item.program.value_or(QString()), item.program.has_value(), item.arguments, item.runAtLoad);
  seed = qHashMulti(seed, item.keepAlive.value_or(QString()), item.keepAlive.has_value(),
                    item.schedule.value_or(QString()), item.schedule.has_value(), item.disabledInPlist, item.isDisabled,
                    item.isLoaded, item.pid.value_or(-1), item.pid.has_value());
  seed = qHashMulti(seed, item.lastExitStatus.value_or(QString()), item.lastExitStatus.has_value(),
                    item.signature.has_value());
  seed = qHashMulti(seed, item.loadState, item.loadError, item.activeState, item.subState, item.result,
                    item.unitFileState, item.unreadable, item.startPre);
  // Only the number of otherCode entries and the path of nowRunning are mixed in; items that
  // differ elsewhere in these may collide, and operator== then separates them.
  seed = qHashMulti(seed, item.startPost, item.dropInPaths, item.needsReload, item.definitionPackage.value_or(QString()),
                    item.otherCode.size(), item.nowRunning ? item.nowRunning->path : QString());
  if (item.signature) seed = qHash(*item.signature, seed);
  return seed;
}

// These are the raw words, distinct from the shown ones: load is "Load" here but "Start" in
// launchActionWord.
QString toRaw(LaunchItemAction action) {
  switch (action) {
    case LaunchItemAction::load: return QStringLiteral("Load");
    case LaunchItemAction::unload: return QStringLiteral("Unload");
    case LaunchItemAction::remove: return QStringLiteral("Remove");
  }
  return {};
}
