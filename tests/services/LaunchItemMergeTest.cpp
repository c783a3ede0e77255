// The program of a launch item is what the manager executes; the main process's current image goes beside it.
#include <gtest/gtest.h>

#include "services/LaunchItemScanner.h"

namespace {
namespace launchmerge {

using LaunchItemScanner::LiveJob;
using LaunchItemScanner::LiveState;

LiveJob runningJob(const QString& program, const QString& image) {
  LiveJob job;
  job.loadState = QStringLiteral("loaded");
  job.activeState = QStringLiteral("active");
  job.subState = QStringLiteral("running");
  job.pid = 4242;
  job.program = program;
  job.runningProgram = image;
  job.starts = {{program}};
  return job;
}

TEST(LaunchItemMerge, TheProgramIsWhatTheManagerExecutesAndTheRunningImageGoesBesideIt) {
  const QString script = QStringLiteral("/home/u/payload/evil.sh");
  const QString sleep = QStringLiteral("/usr/bin/sleep");
  const QString tool = QStringLiteral("/home/u/bin/sync");
  struct Case {
    const char* what;
    bool autostart;
    std::optional<QString> readProgram;  // what our reading of the file found
    std::optional<LiveJob> job;          // what the manager says of its unit
    std::optional<QString> desktopImage; // the image of a program the desktop started from the entry
    std::optional<QString> program;
    std::optional<QString> nowRunning;
  };
  LiveJob stopped = runningJob(script, QString());
  stopped.activeState = QStringLiteral("inactive");
  stopped.subState = QStringLiteral("dead");
  stopped.pid.reset();
  const Case cases[] = {
      {"a script that exec'd a packaged program", false, script, runningJob(script, sleep), {}, script, sleep},
      {"a program running as itself", false, sleep, runningJob(sleep, sleep), {}, sleep, std::nullopt},
      {"a stopped unit", false, script, stopped, {}, script, std::nullopt},
      {"the manager's path over our reading", false, QStringLiteral("evil.sh"), runningJob(script, sleep), {}, script, sleep},
      {"an image the manager could not read", false, script, runningJob(script, QString()), {}, script, std::nullopt},
      // The generator's unit: its program is what its argv starts, through env and the like (read with the state).
      {"an entry the generator's unit runs", true, tool, runningJob(tool, tool), {}, tool, std::nullopt},
      {"an entry whose program exec'd another", true, tool, runningJob(tool, sleep), {}, tool, sleep},
      {"a generated unit that runs another program than its entry names", true, tool, runningJob(script, script), {},
       script, std::nullopt},
      {"an entry the desktop started itself", true, tool, std::nullopt, QStringLiteral("/usr/bin/python3"), tool,
       QStringLiteral("/usr/bin/python3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchItem item;
    item.label = c.autostart ? QStringLiteral("sync.desktop") : QStringLiteral("evil.service");
    item.plistPath = c.autostart ? QStringLiteral("/home/u/.config/autostart/sync.desktop")
                                 : QStringLiteral("/home/u/.config/systemd/user/evil.service");
    item.program = c.readProgram;
    // What an earlier merge left is never carried over.
    item.nowRunning = LaunchCode{QStringLiteral("/stale"), QStringLiteral("Now running"), std::nullopt};
    LiveState state;
    state.userAnswered = true;
    if (c.job) state.user.insert(item.unitName(), *c.job);
    if (c.desktopImage) {
      state.desktopApps.insert(QStringLiteral("sync"), {QStringLiteral("app-gnome-sync-77.scope"), 77});
      state.desktopAppImages.insert(77, *c.desktopImage);
    }
    LaunchItemScanner::MergeContext context;
    context.env.home = QStringLiteral("/home/u");
    context.generator = true;
    const LaunchItem merged = LaunchItemScanner::mergeItem(item, state, context);
    EXPECT_EQ(merged.program, c.program);
    EXPECT_EQ(merged.nowRunning ? std::optional(merged.nowRunning->path) : std::nullopt, c.nowRunning);
  }
}

}  // namespace launchmerge
}  // namespace
