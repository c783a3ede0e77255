// The definitions as found in the unit and autostart folders, and the text shown for one.
#include <QFile>
#include <QSet>

#include <sys/stat.h>

#include "services/DesktopEntryText.h"
#include "services/LaunchScannerParts.h"
#include "services/LaunchUnitCode.h"
#include "services/SystemdUnitText.h"
#include "services/UnitReading.h"

namespace LaunchItemScanner {

namespace {

// What every definition takes from where its file was found.
LaunchItem itemAt(const DefinitionFiles::Unit& found) {
  LaunchItem item;
  item.label = found.name;
  item.kind = found.folder.kind;
  item.scope = found.folder.scope;
  item.plistPath = QFile::decodeName(found.native);
  item.nativePath = found.native;
  item.tooLargeToRead = found.read.tooLarge;
  if (!found.masked) item.unreadable = DefinitionFiles::unreadableReason(found.read);
  return item;
}

}  // namespace

UnitSpecifiers::Manager managerOf(LaunchItemKind kind, const Environment& env) {
  return kind == LaunchItemKind::daemon ? UnitSpecifiers::Manager::forSystem()
                                        : UnitSpecifiers::Manager::forUser(env.home, env.uid);
}

namespace {

LaunchItem itemFromUnit(const DefinitionFiles::Unit& found, const DefinitionFiles::Tree& tree, const Environment& env) {
  LaunchItem item = itemAt(found);
  item.disabledInPlist = found.masked;
  item.isDisabled = found.masked;
  item.runAtLoad = tree.enabled.contains(found.name);
  if (found.masked) item.unitFileState = QStringLiteral("masked");
  if (!found.read.bytes) return item;
  const SystemdUnitText unit = UnitReading::withDropIns(*found.read.bytes, tree.dropInsOf(found.name));
  item.unitFileState = UnitReading::fileState(unit, found, tree);
  UnitReading::fill(item, unit, item.plistPath, tree, managerOf(item.kind, env));
  return item;
}

}  // namespace

LaunchItem itemFromEntry(const DefinitionFiles::Unit& found, const Environment& env) {
  LaunchItem item = itemAt(found);
  item.unreadable = DefinitionFiles::unreadableReason(found.read);
  if (!found.read.bytes) return item;
  const DesktopEntryText entry = DesktopEntryText::parse(QString::fromUtf8(*found.read.bytes));
  if (const auto exec = entry.value(QStringLiteral("Exec"))) {
    item.arguments = DesktopEntryText::execWords(*exec);
    // What ends up running, not the env, shell or flatpak that starts it.
    if (!item.arguments.isEmpty())
      item.program = LaunchUnitCode::startedProgram(
          item.arguments, qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts),
          LaunchUnitCode::flatpakInstallations(env.home));
  }
  const QStringList& desktops = env.desktops;
  item.runAtLoad = entry.hasGroup() && entry.startsAtLogin(desktops);
  item.disabledInPlist = entry.boolean(QStringLiteral("Hidden"), false) ||
                         !entry.boolean(QStringLiteral("X-GNOME-Autostart-enabled"), true);
  item.isDisabled = item.disabledInPlist;
  return item;
}

bool isGeneratedEntryName(const QString& name) {
  return name.startsWith(QLatin1String("app-")) && name.endsWith(QLatin1String("@autostart.service"));
}

std::optional<LaunchItem> entryFromSource(const QString& path, const Environment& env) {
  if (!path.startsWith(QLatin1Char('/')) || !path.endsWith(QLatin1String(".desktop"))) return std::nullopt;
  DefinitionFiles::Unit found;
  found.native = QFile::encodeName(path);
  found.name = QFile::decodeName(found.native.mid(found.native.lastIndexOf('/') + 1));
  found.folder = {path.left(path.lastIndexOf(QLatin1Char('/'))), LaunchItemKind::agent,
                  scopeOfPath(path, env.home, env.uid), true};
  found.read = DefinitionFiles::read(found.native);
  LaunchItem item = itemFromEntry(found, env);
  if (env.home.isEmpty() || !path.startsWith(env.home + QLatin1Char('/')))
    item.definitionPackage = DefinitionFiles::owningPackage(found.native, env.packages);
  return item;
}

namespace {

// The entry file a unit of the autostart generator's folder was made from (its SourcePath=); none for other units.
std::optional<QString> generatedFrom(const DefinitionFiles::Unit& found) {
  if (found.folder.autostart || !found.folder.path.contains(QLatin1String("/systemd/generator")) ||
      !isGeneratedEntryName(found.name) || !found.read.bytes)
    return std::nullopt;
  return SystemdUnitText::parse(QString::fromUtf8(*found.read.bytes))
      .value(QStringLiteral("Unit"), QStringLiteral("SourcePath"));
}

}  // namespace

// A file that cannot be read (a FIFO, a dangling link, no permission) is listed with the reason; each
// unit is read as its manager would load it, drop-ins in systemd's order and specifiers resolved.
QList<LaunchItem> definitions() {
  const Environment env = environment();
  const DefinitionFiles::Scan scan = DefinitionFiles::scan(env.folders.folders);
  QList<LaunchItem> items;
  items.reserve(scan.units.size());  // thousands of large items are not moved again at each growth
  QList<std::pair<QString, QString>> generated;  // unit name and entry file of the generator's units
  for (const DefinitionFiles::Unit& unit : scan.units) {
    if (const auto source = generatedFrom(unit)) {
      generated.append({unit.name, *source});
      continue;
    }
    if (unit.folder.autostart)
      items.append(itemFromEntry(unit, env));
    else
      items.append(itemFromUnit(unit, unit.folder.kind == LaunchItemKind::daemon ? scan.system : scan.user, env));
    // Only a file outside the home can be a package's.
    LaunchItem& item = items.last();
    if (env.home.isEmpty() || !item.plistPath.startsWith(env.home + QLatin1Char('/')))
      item.definitionPackage = DefinitionFiles::owningPackage(item.nativePlistPath(), env.packages);
  }
  // The generator's unit is its entry's live state, shown on the entry's row: an entry the autostart folders did not
  // show (one of the manager's own XDG_CONFIG_DIRS) is read from the file the unit names. A unit whose entry would
  // not be made into it by that name is listed as a unit: nothing vouches for what it claims.
  QSet<QString> entryUnits;
  for (const LaunchItem& item : std::as_const(items))
    if (item.isAutostart()) entryUnits.insert(item.unitName());
  for (const auto& [name, source] : std::as_const(generated)) {
    if (entryUnits.contains(name)) continue;
    const auto entry = entryFromSource(source, env);
    if (entry && entry->unitName() == name) {
      entryUnits.insert(name);
      items.append(*entry);
      continue;
    }
    for (const DefinitionFiles::Unit& unit : scan.units)
      if (unit.name == name && !unit.folder.autostart) {
        items.append(itemFromUnit(unit, scan.user, env));
        break;
      }
  }
  return items;
}

RawPlist rawPlistText(const QString& path) { return rawPlistText(QFile::encodeName(path)); }

namespace {

// One more file of the definition under its path: a drop-in, the timer, the timer's drop-ins.
void appendFile(QString& text, const QByteArray& path) {
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  text += QStringLiteral("\n# ") + QFile::decodeName(path);
  struct stat st {};
  QByteArray target(4096, '\0');
  const ssize_t n = ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)
                        ? ::readlink(path.constData(), target.data(), size_t(target.size()))
                        : -1;
  if (n > 0 && target.left(n) == "/dev/null") {
    text += QStringLiteral(" (a link to /dev/null: it masks this name)\n");
    return;
  }
  const DefinitionFiles::Read read = DefinitionFiles::read(path);
  if (read.tooLarge) {
    text += QStringLiteral(" (too large to show)\n");
    return;
  }
  if (!read.bytes) {
    text += QStringLiteral(" (unreadable: %1)\n").arg(DefinitionFiles::unreadableReason(read));
    return;
  }
  text += QLatin1Char('\n') + QString::fromUtf8(*read.bytes);
}

}  // namespace

RawPlist rawPlistText(const QByteArray& nativePath) { return rawPlistText(nativePath, {}); }

// The unit's drop-ins and the timer that starts it, with the timer's drop-ins, follow the file.
RawPlist rawPlistText(const QByteArray& nativePath, const QStringList& managerDropIns) {
  struct stat st {};
  if (::lstat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const DefinitionFiles::Read read = DefinitionFiles::read(nativePath);
  if (read.tooLarge) return {std::nullopt, true};
  if (!read.bytes) return {};
  QString text = QString::fromUtf8(*read.bytes);
  const QByteArray name = nativePath.mid(nativePath.lastIndexOf('/') + 1);
  if (!name.endsWith(".desktop")) {
    const QList<LaunchFolder> folders = directories();
    const QByteArray folder = nativePath.left(nativePath.lastIndexOf('/'));
    const QString unit = QFile::decodeName(name);
    QList<QByteArray> files;
    for (const QString& dropIn : managerDropIns) files << QFile::encodeName(dropIn);
    for (const LaunchFolder& f : folders) {
      if (QFile::encodeName(f.path) != folder) continue;
      const DefinitionFiles::Tree tree = DefinitionFiles::treeOf(folders, f.kind);
      if (managerDropIns.isEmpty()) files << tree.dropInsOf(unit);
      if (const auto timer = tree.timers.constFind(unit); timer != tree.timers.cend())
        files << timer->path << timer->dropIns;
      break;
    }
    for (const QByteArray& file : std::as_const(files)) {
      appendFile(text, file);
      if (text.size() > kMaxRawBytes) return {std::nullopt, true};
    }
  }
  if (text.toUtf8().size() > kMaxRawBytes) return {std::nullopt, true};
  return {text, false};
}

std::optional<QString> rawPlist(const QString& path) { return rawPlistText(path).text; }

}  // namespace LaunchItemScanner
