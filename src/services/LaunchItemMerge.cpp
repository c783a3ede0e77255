// The definitions with the managers' live state applied.
#include <QFile>

#include "services/AutostartState.h"
#include "services/LaunchScannerParts.h"

namespace LaunchItemScanner {

namespace {

std::optional<LaunchCode> nowRunningCode(const std::optional<QString>& program, const QString& image) {
  if (image.isEmpty() || image == program.value_or(QString())) return std::nullopt;
  return LaunchCode{image, QStringLiteral("Now running"), std::nullopt};
}

}  // namespace

LaunchItem mergeItem(LaunchItem item, const LiveState& state, const MergeContext& context) {
  const Environment& env = context.env;
  const bool generator = context.generator;
  const bool daemon = item.kind == LaunchItemKind::daemon;
  const auto& jobs = daemon ? state.system : state.user;
  const auto job = jobs.constFind(item.unitName());
  const bool known = job != jobs.cend();
  item.isLoaded = known && job->loadState != QLatin1String("not-found") && isActive(*job);
  item.pid = item.isLoaded ? job->pid : std::nullopt;
  item.lastExitStatus = known ? job->lastExitStatus : std::nullopt;
  item.isDisabled = item.disabledInPlist;
  item.nowRunning.reset();
  if (known) {
    // One the manager has not loaded keeps what our reading found wrong with it.
    if (!job->loadState.isEmpty()) {
      item.loadState = job->loadState;
      item.loadError = job->loadError;
    }
    // A unit whose activity the manager left out (a systemctl that printed only the file state) does not run.
    item.activeState = job->activeState.isEmpty() && !job->unitFileState.isEmpty() ? QStringLiteral("inactive")
                                                                                    : job->activeState;
    item.subState = job->subState;
    item.result = job->result;
    if (!item.isAutostart() && !job->unitFileState.isEmpty()) item.unitFileState = job->unitFileState;
    // What the manager runs, not what our reading of the file says.
    if (!job->starts.isEmpty()) {
      item.starts = job->starts;
      item.arguments = job->starts.first();
    }
    if (!job->program.isEmpty()) {
      item.program = job->program;
      item.startPre = job->startPre;
      item.startPost = job->startPost;
    }
    // What the main process runs now goes beside the program, never in its place: a script that exec'd a packaged
    // program is still the script.
    if (item.isLoaded) item.nowRunning = nowRunningCode(item.program, job->runningProgram);
    item.otherCode = job->code;
    // The file, drop-ins and package are those the manager loaded, wherever our reading found the name.
    const bool masked = job->loadState == QLatin1String("masked") || job->fragmentPath == QLatin1String("/dev/null");
    if (!item.isAutostart() && !masked && !job->fragmentPath.isEmpty() && job->fragmentPath != item.plistPath) {
      item.plistPath = job->fragmentPath;
      item.nativePath = QFile::encodeName(job->fragmentPath);
      item.scope = scopeOfPath(job->fragmentPath, env.home, env.uid);
      item.definitionPackage = job->fragmentPackage;
      item.unreadable.clear();
      item.tooLargeToRead = false;
    }
    if (!item.isAutostart() && job->fragmentPath == item.plistPath && job->fragmentPackage)
      item.definitionPackage = job->fragmentPackage;
    if (!item.isAutostart()) {
      item.dropInPaths = job->dropInPaths;
      item.needsReload = job->needsReload;
    }
  }
  // The manager lists what it has loaded: a unit it answered nothing of is one it does not run.
  if (!known && (daemon ? state.systemAnswered : state.userAnswered)) item.activeState = QStringLiteral("inactive");
  if (known && !item.isAutostart() && !job->unitFileState.isEmpty()) {
    const QString& fileState = job->unitFileState;
    item.isDisabled = fileState.startsWith(QLatin1String("masked")) || fileState == QLatin1String("disabled");
    item.runAtLoad = fileState.startsWith(QLatin1String("enabled"));
  }
  item = AutostartState::withRunningApp(AutostartState::withGeneratorState(item, state, generator), state.desktopApps);
  // The image of the program the desktop started, beside what its command names.
  if (item.isAutostart() && item.isLoaded && item.pid && !item.nowRunning)
    if (const auto image = state.desktopAppImages.constFind(*item.pid); image != state.desktopAppImages.cend())
      item.nowRunning = nowRunningCode(item.program, *image);
  return item;
}

MergeContext MergeContext::current() { return MergeContext{environment(), AutostartState::generatorInstalled()}; }

QList<LaunchItem> merge(const QList<LaunchItem>& items, const LiveState& state) {
  const MergeContext context = MergeContext::current();
  QList<LaunchItem> merged;
  merged.reserve(items.size() + state.extra.size());
  for (const LaunchItem& item : items) merged.append(mergeItem(item, state, context));
  for (const LaunchItem& item : state.extra) merged.append(mergeItem(item, state, context));
  return merged;
}

}  // namespace LaunchItemScanner
