/*
 * Turns autostart entries on and off by editing desktop-entry text, and drives the matching units
 * through systemctl --user. run() handles unload and load and passes removal to remove(); all
 * three read or change the entry file, then reload so the manager sees the new state. Edits go
 * through writeUserEntry, which reads the item's current file, applies withKey for each key and
 * writes the user's copy. A failed stop is held back until the file change is done, so the entry
 * is still turned off or removed and the message tells both facts.
 */
#include "services/AutostartActions.h"

#include <QFile>

#include <sys/stat.h>

#include "platform/PrivateFiles.h"
#include "platform/Trash.h"
#include "services/AutostartState.h"
#include "services/DefinitionFiles.h"
#include "services/DesktopEntryText.h"
#include "services/LaunchItemScanner.h"
#include "services/PackagedDefinition.h"

namespace AutostartActions {

namespace {

QStringList user(const QStringList& words) { return QStringList{QStringLiteral("--user")} + words; }

// systemctl's own words are the better message; the exit status stands in when it printed nothing.
QString outputOf(const LaunchItemScanner::RunResult& run) {
  const QString text = run.output.trimmed();
  return text.isEmpty() ? QStringLiteral("systemctl exited with status %1.").arg(run.status) : text;
}

// Whether the user's manager knows the generator's unit for the entry.
bool generated(const LaunchItem& item) {
  // "show" also exits with 0 for a unit the manager does not know and prints LoadState=not-found,
  // so the text decides and not the status alone.
  const auto run = LaunchItemScanner::run(
      user({QStringLiteral("show"), QStringLiteral("--property=LoadState"), QStringLiteral("--"), item.unitName()}));
  return run.status == 0 && run.output.trimmed() == QLatin1String("LoadState=loaded");
}

// The result is dropped; a load finds out afterwards through generated() whether the unit exists.
void reload() { LaunchItemScanner::run(user({QStringLiteral("daemon-reload")})); }

// Stops the generator's unit, or the scope or service the desktop started the program in.
std::optional<QString> stop(const LaunchItem& item) {
  // An item that is not loaded has nothing to stop, which counts as success: none means no failure
  // here.
  if (!item.isLoaded) return std::nullopt;
  QString unit = item.unitName();
  // The generator's unit when the manager runs it (a copy of the program the user started by hand shares the
  // entry's id); else the unit the desktop started the program in.
  if (item.activeState != QLatin1String("active") && item.activeState != QLatin1String("activating")) {
    const auto apps = DesktopApps::running(KernelRoot(), LaunchItemScanner::environment().uid);
    if (const auto app = apps.constFind(AutostartState::entryId(item)); app != apps.cend()) unit = app->unit;
  }
  // "--" ends the options, so a unit name that starts with a dash is not taken for one.
  const auto run = LaunchItemScanner::run(user({QStringLiteral("stop"), QStringLiteral("--"), unit}));
  if (run.status != 0) return outputOf(run);
  return std::nullopt;
}

// Sets *error only when it returns none. The native path is the one opened; plistPath appears just
// in the message.
std::optional<QByteArray> read(const LaunchItem& item, QString* error) {
  const auto read = DefinitionFiles::read(item.nativePlistPath());
  if (!read.bytes) {
    *error = QStringLiteral("%1 could not be read.").arg(item.plistPath);
    return std::nullopt;
  }
  return *read.bytes;
}

// Writes the user's entry: the item's own text (the user's or the machine-wide one it overrides)
// with the keys set.
std::optional<QString> writeUserEntry(const LaunchItem& item, const QList<std::pair<QString, QString>>& keys) {
  QString error;
  const auto text = read(item, &error);
  if (!text) return error;
  QByteArray bytes = *text;
  for (const auto& [key, value] : keys) bytes = withKey(bytes, key, value);
  // The target may differ from the file just read: for a machine-wide entry the text comes from
  // the system's file and goes to the user's folder, leaving the original untouched.
  const QString path = userEntryPath(item);
  PrivateFiles::ensureDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))), PrivateFiles::Folder::shared);
  if (!PrivateFiles::writeAtomically(path, bytes, &error, PrivateFiles::Folder::shared)) return error;
  return std::nullopt;
}

}  // namespace

// The scanner's first user-scope autostart folder wins; the configuration folder of the home is
// the fallback when the scanner lists none.
QString userEntryPath(const LaunchItem& item) {
  for (const LaunchFolder& folder : LaunchItemScanner::directories())
    if (folder.autostart && folder.scope == LaunchItemScope::user) return folder.path + QLatin1Char('/') + item.label;
  return LaunchFolders::configHome(LaunchItemScanner::environment().home) + QStringLiteral("/autostart/") + item.label;
}

QByteArray withKey(const QByteArray& text, const QString& key, const QString& value) {
  const QByteArray line = key.toUtf8() + '=' + value.toUtf8();
  QList<QByteArray> lines = text.split('\n');
  // Text ending in a newline splits into one extra empty piece. Dropping it keeps the final join
  // from adding a blank line on each edit.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // The group spans the lines after its header up to end, which is the next header or the end of
  // the text. Keys of later groups, such as an action's, are therefore left alone.
  qsizetype group = -1, end = lines.size();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray t = lines[i].trimmed();
    if (!t.startsWith('[')) continue;
    if (group >= 0) {
      end = i;
      break;
    }
    if (t == "[Desktop Entry]") group = i;
  }
  if (group < 0) {
    // Prepended in reverse, so the result reads header, key line, blank line, then the old text.
    lines.prepend("");
    lines.prepend(line);
    lines.prepend("[Desktop Entry]");
    return lines.join('\n') + '\n';
  }
  bool replaced = false;
  for (qsizetype i = group + 1; i < end; ++i) {
    const QByteArray t = lines[i].trimmed();
    const qsizetype eq = t.indexOf('=');
    // The name is compared trimmed and whole: "Hidden = true" matches Hidden, while "#Hidden=true"
    // does not. Lines without a name before "=" are skipped.
    if (eq <= 0 || t.left(eq).trimmed() != key.toUtf8()) continue;
    // The first match takes the new value and later duplicates go. Stepping i back re-examines the
    // line that moved into the gap, and end shrinks with the list.
    if (replaced) {
      lines.removeAt(i--);
      --end;
      continue;
    }
    lines[i] = line;
    replaced = true;
  }
  if (!replaced) {
    // With the lines "[Desktop Entry]", "Name=A", "", "[Other]", end is 3 and at steps back to 2,
    // so the key lands right after Name=A.
    qsizetype at = end;
    while (at > group + 1 && lines[at - 1].trimmed().isEmpty()) --at;  // before the blank lines
    lines.insert(at, line);
  }
  return lines.join('\n') + '\n';
}

PrivilegedResult run(LaunchItemAction action, const LaunchItem& item) {
  if (action == LaunchItemAction::remove) return remove(item);
  if (action == LaunchItemAction::unload) {
    // Stopped first, while the unit is still known to the manager: after the reload the generator
    // no longer makes it.
    const auto stopped = stop(item);
    if (const auto failure = writeUserEntry(item, {{QStringLiteral("Hidden"), QStringLiteral("true")}}))
      return PrivilegedResult::failed(*failure);
    reload();
    if (stopped) return PrivilegedResult::failed(QStringLiteral("turned off at login, but could not stop it: ") + *stopped);
    return PrivilegedResult::succeeded();
  }

  QString error;
  const auto text = read(item, &error);
  if (!text) return PrivilegedResult::failed(error);
  // Hidden=false is in the list from the start, so a size above 1 below means the GNOME key was
  // false and has to change too.
  QList<std::pair<QString, QString>> keys{{QStringLiteral("Hidden"), QStringLiteral("false")}};
  const DesktopEntryText before = DesktopEntryText::parse(QString::fromUtf8(*text));
  if (!before.boolean(QStringLiteral("X-GNOME-Autostart-enabled"), true))
    keys << std::pair{QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true")};
  // An entry that is already on is neither rewritten nor copied to the user's folder, and no
  // reload is needed.
  const bool changes = before.boolean(QStringLiteral("Hidden"), false) || keys.size() > 1;
  if (changes) {
    if (const auto failure = writeUserEntry(item, keys)) return PrivilegedResult::failed(*failure);
    reload();
  }
  // Asked after the reload, so the answer reflects the text just written.
  if (!generated(item)) {
    // Rebuilds the text as it stands with the keys set, so the reason given is what still blocks
    // the entry and not the Hidden=true that was just cleared.
    QByteArray after = *text;
    for (const auto& [key, value] : keys) after = withKey(after, key, value);
    const auto why = DesktopEntryText::parse(QString::fromUtf8(after)).whyNotGenerated();
    return PrivilegedResult::failed(
        QStringLiteral("systemd makes no unit of this entry, so nothing starts it: ") +
        why.value_or(QStringLiteral("the desktop's systemd generator is not installed or not run.")));
  }
  const auto started =
      LaunchItemScanner::run(user({QStringLiteral("start"), QStringLiteral("--"), item.unitName()}));
  if (started.status != 0) return PrivilegedResult::failed(outputOf(started));
  return PrivilegedResult::succeeded();
}

PrivilegedResult remove(const LaunchItem& item) {
  // Comes before the stop, so a refused removal leaves the program running and the file in place.
  if (const auto why = PackagedDefinition::removalRefusalNow(item)) return PrivilegedResult::failed(*why);
  const auto stopped = stop(item);
  QString error;
  if (!Trash::moveToTrash(item.nativePlistPath(), Trash::userTrash(), &error)) return PrivilegedResult::failed(error);
  reload();  // the generator drops the entry's unit
  if (stopped) return PrivilegedResult::failed(QStringLiteral("moved to the Trash, but could not stop it: ") + *stopped);
  return PrivilegedResult::succeeded();
}

}  // namespace AutostartActions
