/*
 * Finds an icon for an executable through the installed .desktop files and the icon theme.
 * buildIndex() reads the application folders into lookup tables, and desktopIconName() keeps them
 * per folder list in a cache shared by the whole process. iconForFile() turns the name found there
 * into an icon and otherwise falls back to the theme. An index is not rebuilt once made, so
 * desktop files added later are not seen until the program restarts.
 */
#include "views/kit/WorkspaceIcons.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QDir>
#include <QStandardPaths>

#include "platform/DesktopEntry.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

// The values are raw Icon= entries, either a theme icon name or an absolute path; iconNamed()
// tells them apart. In each table the first entry for a key wins.
struct DesktopIndex {
  QHash<QString, QString> byProgramPath;  // absolute Exec/TryExec program → icon
  QHash<QString, QString> byProgramName;  // its file name → icon
  QHash<QString, QString> byDesktopId;    // desktop file name without ".desktop" → icon
};

// Splits an Exec value into arguments: spaces separate, double quotes group,
// a backslash inside quotes escapes the next character.
QStringList execArguments(const QString& exec) {
  QStringList arguments;
  QString current;
  bool quoted = false;
  // Kept apart from `current` being empty, so that "" still counts as an argument: `"/opt/My
  // App/run" ""` gives /opt/My App/run and an empty string.
  bool inArgument = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
        current += exec.at(++i);
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
      inArgument = true;
    } else if (c.isSpace()) {
      if (inArgument) arguments << current;
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  // Ends the last argument, also when its closing quote is missing.
  if (inArgument) arguments << current;
  return arguments;
}

// The program an Exec line starts, looking through a leading "env VAR=value …".
QString execProgram(const QString& exec) {
  const QStringList arguments = execArguments(exec);
  // For "/usr/bin/env LANG=C -i foo %u" the file name of the first argument is "env", LANG=C and
  // -i are skipped, and the result is "foo".
  qsizetype at = 0;
  if (!arguments.isEmpty() && QFileInfo(arguments.first()).fileName() == QLatin1String("env")) {
    at = 1;
    while (at < arguments.size() &&
           (arguments.at(at).contains(QLatin1Char('=')) || arguments.at(at).startsWith(QLatin1Char('-')))) {
      ++at;
    }
  }
  return at < arguments.size() ? arguments.at(at) : QString();
}

// The keys of the [Desktop Entry] group.
QHash<QString, QString> desktopEntry(const QString& file) {
  QFile input(file);
  // A file that cannot be opened gives no keys, and addEntry() then drops it for having no Icon.
  if (!input.open(QIODevice::ReadOnly)) return {};
  return DesktopEntry::readMainGroup(input.read(256 * 1024));
}

// Shells run other programs: an entry started through one says nothing about the shell.
bool isShell(const QString& name) {
  static const QStringList shells = {QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"),
                                     QStringLiteral("zsh"), QStringLiteral("ksh"), QStringLiteral("fish")};
  return shells.contains(name);
}

// Files the entry's icon under its programs and its desktop id. Entries that are hidden, have no
// icon or are not applications add nothing; a missing Type counts as Application.
void addEntry(DesktopIndex& index, const QString& file) {
  const QHash<QString, QString> entry = desktopEntry(file);
  const QString icon = entry.value(QStringLiteral("Icon"));
  if (icon.isEmpty()) return;
  if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) return;
  const QString type = entry.value(QStringLiteral("Type"), QStringLiteral("Application"));
  if (type != QLatin1String("Application")) return;

  for (const QString& key : {QStringLiteral("Exec"), QStringLiteral("TryExec")}) {
    const QString program = execProgram(entry.value(key));
    const QString name = QFileInfo(program).fileName();
    // A missing key ends up here with an empty name. A shell skips only the program tables; the
    // entry can still be found by its desktop id.
    if (name.isEmpty() || isShell(name)) continue;
    // A program given without an absolute path is filed by name only.
    if (program.startsWith(QLatin1Char('/')) && !index.byProgramPath.contains(program)) {
      index.byProgramPath.insert(program, icon);
    }
    if (!index.byProgramName.contains(name)) index.byProgramName.insert(name, icon);
  }
  // Only the last suffix is cut: org.example.App.desktop becomes org.example.App.
  const QString id = QFileInfo(file).completeBaseName();
  if (!index.byDesktopId.contains(id)) index.byDesktopId.insert(id, icon);
}

DesktopIndex buildIndex(const QStringList& folders) {
  DesktopIndex index;
  QSet<QString> seenIds;
  for (const QString& folder : folders) {
    // Folders come most important first: an entry with the same desktop id in a later
    // folder is shadowed, and an earlier entry is never replaced.
    const QDir root(folder);
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    // Directory iteration has no guaranteed order, and the first entry for a program wins; sorting
    // makes the choice repeatable.
    files.sort();
    for (const QString& file : files) {
      // The id includes subfolders: "kde/foo.desktop" becomes "kde-foo.desktop".
      const QString id = root.relativeFilePath(file).replace(QLatin1Char('/'), QLatin1Char('-'));
      if (seenIds.contains(id)) continue;
      // Recorded before the content is looked at, so an entry marked Hidden in an earlier folder
      // also suppresses its namesake in a later one.
      seenIds.insert(id);
      addEntry(index, file);
    }
  }
  return index;
}

// Guards `indexes`. It is held while an index is built, so threads asking at the same time do not
// build it twice.
QMutex indexMutex;
QHash<QString, DesktopIndex> indexes;  // by joined folder list; built once

// Returns a null icon for an absolute path that is not a file, which sends iconForFile() on to its
// fallbacks.
QIcon iconNamed(const QString& icon) {
  if (icon.startsWith(QLatin1Char('/'))) return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
  return QIcon::fromTheme(icon);
}

}  // namespace

QStringList WorkspaceIcons::applicationFolders() {
  return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

std::optional<QString> WorkspaceIcons::desktopIconName(const QString& path, const QStringList& applicationFolders) {
  QMutexLocker lock(&indexMutex);
  // The order of the folders is part of the key, because it decides which entries win.
  const QString indexKey = applicationFolders.join(QLatin1Char('\n'));
  auto found = indexes.find(indexKey);
  if (found == indexes.end()) found = indexes.insert(indexKey, buildIndex(applicationFolders));
  // Refers into `indexes`, where a later insert may move entries, so it must not be used after the
  // lock is released.
  const DesktopIndex& index = *found;

  const QString name = QFileInfo(path).fileName();
  // The lookups go from exact to loose, so /opt/a/tool and /usr/bin/tool can have different icons
  // even though they share a file name.
  if (const auto i = index.byProgramPath.constFind(path); i != index.byProgramPath.constEnd()) return *i;
  if (name.isEmpty()) return std::nullopt;
  if (const auto i = index.byProgramName.constFind(name); i != index.byProgramName.constEnd()) return *i;
  if (const auto i = index.byDesktopId.constFind(name); i != index.byDesktopId.constEnd()) return *i;
  return std::nullopt;
}

QIcon WorkspaceIcons::executableIcon() {
  Symbols::ensureIconTheme();
  QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
  // Themes may lack this icon; the symbol stands in for it.
  if (icon.isNull()) icon = Symbols::icon(QStringLiteral("cpu"), Theme::textSecondary(), 15);
  return icon;
}

QIcon WorkspaceIcons::iconForFile(const QString& path) {
  Symbols::ensureIconTheme();
  if (const auto name = desktopIconName(path, applicationFolders())) {
    if (QIcon icon = iconNamed(*name); !icon.isNull()) return icon;
  }
  const QString fileName = QFileInfo(path).fileName();
  // Also reached when a desktop entry was found but its icon could not be loaded.
  if (!fileName.isEmpty() && QIcon::hasThemeIcon(fileName)) return QIcon::fromTheme(fileName);
  return executableIcon();
}
