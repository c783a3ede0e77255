/*
 * Tests how AskStore finds the command-line tools, reports whether the chosen one can be used, and
 * settles the model argument. Small shell scripts stand in for the tools and for the login shell,
 * so detection runs real processes with known output. Availability is checked right after a store
 * is made or a path is set, while the results of detection are read only after waitUntil() sees
 * isDetecting() turn false.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "viewmodels/AskFixture.h"

using namespace asktest;
using testsupport::waitUntil;

namespace {

void writeTool(const QString& path, const QByteArray& script) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(script);
  // Closed before anyone runs it: Linux refuses to execute a file that is still open for writing.
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(AskStoreBackendsTest, AvailabilityOfEachChoice) {
  struct Case {
    const char* name;
    std::function<void(AskHarness&)> arrange;
    AskAvailability::Kind kind;
    const char* provider;  // nullptr: none
  };
  const Case cases[] = {
      {"a tool in a search folder", [](AskHarness&) {}, AskAvailability::Kind::ready, "claude CLI"},
      {"no tool", [](AskHarness& h) { QFile::remove(h.tools + QStringLiteral("/claude")); },
       AskAvailability::Kind::missing, nullptr},
      {"administrator mode", [](AskHarness& h) { h.uid = 0; }, AskAvailability::Kind::unavailable, nullptr},
      {"codex", [](AskHarness& h) { h.defaults->setObject(QStringLiteral("codex"), QStringLiteral("AskBackend")); },
       AskAvailability::Kind::ready, "codex CLI"},
  };
  // Each case gets its own harness, so a removed file or a changed setting does not reach the next
  // one. arrange() comes before make() because services() copies the uid.
  for (const Case& c : cases) {
    AskHarness h;
    c.arrange(h);
    AskStore& store = h.make();
    EXPECT_EQ(store.availability().kind, c.kind) << c.name;
    EXPECT_EQ(store.providerLabel(), c.provider ? std::optional<QString>(QString::fromUtf8(c.provider)) : std::nullopt)
        << c.name;
  }
  AskHarness root;
  root.uid = 0;
  AskStore& store = root.make();
  EXPECT_EQ(store.availability().title, QStringLiteral("Not available in administrator mode"));
  // As administrator the request is expected to start nothing, so there is no detection to wait
  // for.
  store.detectProviders();
  EXPECT_FALSE(store.isDetecting());
}

TEST(AskStoreBackendsTest, ACustomPathComesFirstAndANotExecutableOneIsPassedOver) {
  AskHarness h;
  const QString custom = h.dir.path() + QStringLiteral("/mine/claude");
  writeTool(custom, "#!/bin/sh\necho 'claude 2.0.14 (Claude Code)'\n");
  AskStore& store = h.make();
  // The new path counts for availability at once; the version is known only after the detection
  // this call starts.
  store.setCustomPath(custom, AskBackend::claude);
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskCustomPath.claude")), QVariant(custom));
  EXPECT_EQ(store.availability(), AskAvailability::ready(AskBackend::claude, custom));
  ASSERT_TRUE(waitUntil([&] { return !store.isDetecting(); }));
  // The version is picked out of the tool's whole output line: "claude 2.0.14 (Claude Code)" gives
  // "2.0.14".
  EXPECT_EQ(store.detected().value(AskBackend::claude), (AskDetectedCLI{custom, QStringLiteral("2.0.14")}));
  EXPECT_EQ(store.detected().value(AskBackend::codex).path, h.tools + QStringLiteral("/codex"));

  // The file still exists but can no longer be executed. That path, an empty path and no path must
  // all fall back to the tool in the search folder, and after the last one the setting is gone
  // from the defaults.
  QFile(custom).setPermissions(QFileDevice::ReadOwner);
  for (const std::optional<QString>& path : {std::optional<QString>(custom), std::optional<QString>(QString()),
                                             std::optional<QString>()}) {
    store.setCustomPath(path, AskBackend::claude);
    ASSERT_TRUE(waitUntil([&] { return !store.isDetecting(); }));
    EXPECT_EQ(store.availability(), AskAvailability::ready(AskBackend::claude, h.tools + QStringLiteral("/claude")));
  }
  EXPECT_FALSE(h.defaults->contains(QStringLiteral("AskCustomPath.claude")));
}

TEST(AskStoreBackendsTest, AToolFoundOnlyByTheLoginShellIsReadyAfterDetection) {
  AskHarness h;
  QFile::remove(h.tools + QStringLiteral("/claude"));
  const QString hidden = h.dir.path() + QStringLiteral("/hidden/claude");
  writeTool(hidden, "#!/bin/sh\necho 0.46.0\n");
  const QString shell = h.dir.path() + QStringLiteral("/shell");
  writeTool(shell, QStringLiteral("#!/bin/sh\necho '%1'\n").arg(hidden).toUtf8());
  AskStore& store = h.make();
  AskServices services = h.services();
  services.tools.loginShell = shell;
  AskStore other(services);
  // Before detection only the search folder counts, and its claude was removed above.
  EXPECT_EQ(other.availability().kind, AskAvailability::Kind::missing);
  QSignalSpy detected(&other, &AskStore::detectedChanged);
  other.detectProviders();
  EXPECT_TRUE(other.isDetecting());
  other.detectProviders();  // ignored while one runs
  ASSERT_TRUE(waitUntil([&] { return !other.isDetecting(); }));
  // Two requests, but one detection and so one signal.
  EXPECT_EQ(detected.count(), 1);
  EXPECT_EQ(other.detected().value(AskBackend::claude), (AskDetectedCLI{hidden, QStringLiteral("0.46.0")}));
  EXPECT_EQ(other.availability(), AskAvailability::ready(AskBackend::claude, hidden));
  // The same result again notifies nobody.
  other.detectProviders();
  ASSERT_TRUE(waitUntil([&] { return !other.isDetecting(); }));
  EXPECT_EQ(detected.count(), 1);
  EXPECT_EQ(store.availability().kind, AskAvailability::Kind::missing);
}

TEST(AskStoreBackendsTest, ModelArguments) {
  AskHarness h;
  AskStore& store = h.make();
  EXPECT_EQ(store.model(AskBackend::claude), std::nullopt);
  store.setClaudeModel(ClaudeModel::opus);
  EXPECT_EQ(store.model(AskBackend::claude), QStringLiteral("opus"));
  // Blanks alone count as no model, and blanks around a name are cut: " o4 \n" becomes "o4".
  store.setCodexModel(QStringLiteral("   "));
  EXPECT_EQ(store.model(AskBackend::codex), std::nullopt);
  store.setCodexModel(QStringLiteral(" o4 \n"));
  EXPECT_EQ(store.model(AskBackend::codex), QStringLiteral("o4"));
  EXPECT_EQ(store.searchedLocations(), QStringList{h.tools});
}

}  // namespace
