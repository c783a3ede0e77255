// Flatpak and Snap apps are told by the files of their own root, read only when they are regular
// files inside it, and the whole verdict reaches a real process in its own mount namespace.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodeSignatureReader.h"
#include "platform/StoreApp.h"
#include "support/TestSupport.h"

namespace {

// Makes the parent folders first. True only when every byte was taken, so a case that could not be
// built fails its ASSERT instead of testing an incomplete root.
bool write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The target is stored as plain text and need not exist, which lets a case build links that lead
// nowhere or out of the root.
bool link(const QString& target, const QString& at) {
  QDir().mkpath(QFileInfo(at).path());
  return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

bool fifo(const QString& at) {
  QDir().mkpath(QFileInfo(at).path());
  return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
}

// In the verdict the name becomes the identifier, the branch the package version and the origin
// the remote.
const QByteArray kInfo = "[Application]\nname=org.example.App\nruntime=org.example.Platform/x86_64/24\n\n"
                         "[Instance]\norigin=flathub\nbranch=stable\n";
// The path as seen inside the root. Its first three parts, /snap/hello/42, lead to the folder
// where meta/snap.yaml is looked for.
const QString kSnapCode = QStringLiteral("/snap/hello/42/bin/hello");

// An empty optional here means the reader must leave that field unset. A case with no Expected at
// all means the root must give no verdict.
struct Expected {
  QString store;
  std::optional<QString> identifier, version, remote;
};

// A table of sandbox roots: what each holds (built in an empty folder) and what the reader makes of it.
TEST(StoreAppTest, SandboxRootsTable) {
  // Valid descriptions outside every root. If a link could lead out, the reader would find these
  // and report an app where the case expects nothing.
  QTemporaryDir outside;
  ASSERT_TRUE(write(outside.filePath(QStringLiteral("flatpak-info")), kInfo));
  ASSERT_TRUE(write(outside.filePath(QStringLiteral("snap/hello/42/meta/snap.yaml")), "name: hello\nversion: '9'\n"));
  const QString out = outside.path();
  const QString markedRemote = QStringLiteral("<b>flat</b>\u202Ebuh\u2066");
  // 307200 bytes of filler behind a valid description. As the start is well formed, reading just a
  // part of it would yield a name, and the case expects none.
  QByteArray huge(300 * 1024, 'x');
  huge.prepend(kInfo);

  struct Case {
    const char* what;
    // Fills the empty root and reports whether that worked; inside is the path of the running code
    // as the sandboxed process sees it.
    std::function<bool(const QString& root)> make;
    QString inside;
    std::optional<Expected> expected;
  };
  const Case cases[] = {
      {"a Flatpak's sandbox", [&](const QString& r) { return write(r + "/.flatpak-info", kInfo); },
       QStringLiteral("/app/bin/tool"),
       Expected{"Flatpak", QStringLiteral("org.example.App"), QStringLiteral("stable"), QStringLiteral("flathub")}},
      {"a runtime run on its own",
       [&](const QString& r) { return write(r + "/.flatpak-info", "[Runtime]\nname=org.example.Sdk\n"); },
       QStringLiteral("/usr/bin/bash"), Expected{"Flatpak", QStringLiteral("org.example.Sdk"), {}, {}}},
      {"markup and bidi controls in the remote stay the remote's own text",
       [&](const QString& r) {
         return write(r + "/.flatpak-info", "[Application]\nname=a\n[Instance]\norigin=" + markedRemote.toUtf8() + "\n");
       },
       QStringLiteral("/app/bin/a"), Expected{"Flatpak", QStringLiteral("a"), {}, markedRemote}},
      {"too large to read: a Flatpak all the same, nothing more known",
       [&](const QString& r) { return write(r + "/.flatpak-info", huge); }, QStringLiteral("/app/bin/a"),
       Expected{"Flatpak", {}, {}, {}}},
      {"a FIFO is never opened", [&](const QString& r) { return fifo(r + "/.flatpak-info"); },
       QStringLiteral("/app/bin/a"), std::nullopt},
      {"a folder is no description", [&](const QString& r) { return QDir().mkpath(r + "/.flatpak-info"); },
       QStringLiteral("/app/bin/a"), std::nullopt},
      {"an absolute link resolves inside the root, where nothing is",
       [&](const QString& r) { return link(out + "/flatpak-info", r + "/.flatpak-info"); },
       QStringLiteral("/app/bin/a"), std::nullopt},
      {"a relative link climbs no higher than the root",
       [&](const QString& r) { return link("../../../../../../../../" + out + "/flatpak-info", r + "/.flatpak-info"); },
       QStringLiteral("/app/bin/a"), std::nullopt},
      {"a link inside the root is followed there",
       [&](const QString& r) { return write(r + "/run/info", kInfo) && link("/run/info", r + "/.flatpak-info"); },
       QStringLiteral("/app/bin/a"),
       Expected{"Flatpak", QStringLiteral("org.example.App"), QStringLiteral("stable"), QStringLiteral("flathub")}},
      {"a Snap: its snap.yaml names no publisher that counts",
       [&](const QString& r) {
         // The version is kept as text without its quotes, so 2.10 does not shrink to 2.1. The
         // publisher line must leave the remote unset.
         return write(r + "/snap/hello/42/meta/snap.yaml", "name: hello\nversion: '2.10'\npublisher: Example Corp\n");
       },
       kSnapCode, Expected{"Snap", QStringLiteral("hello"), QStringLiteral("2.10"), {}}},
      {"a malformed snap.yaml", [&](const QString& r) {
         // The length is given because the bytes contain a NUL, at which the array would otherwise
         // end after three. The indented version is not a top-level key and must not count. No
         // name is given either, so hello can only come from the path.
         return write(r + "/snap/hello/42/meta/snap.yaml", QByteArray("\xff\xfe:\0version\n  version: 3\n[", 26));
       },
       kSnapCode, Expected{"Snap", QStringLiteral("hello"), {}, {}}},
      {"a huge snap.yaml", [&](const QString& r) { return write(r + "/snap/hello/42/meta/snap.yaml", "version: 1\n" + huge); },
       kSnapCode, Expected{"Snap", QStringLiteral("hello"), {}, {}}},
      {"a snap.yaml that is a FIFO", [&](const QString& r) { return fifo(r + "/snap/hello/42/meta/snap.yaml"); },
       kSnapCode, std::nullopt},
      {"a revision folder linked out of the root",
       [&](const QString& r) { return link(out + "/snap/hello/42", r + "/snap/hello/42"); }, kSnapCode, std::nullopt},
      {"no snap.yaml", [&](const QString& r) { return QDir().mkpath(r + "/snap/hello/42/bin"); }, kSnapCode,
       std::nullopt},
      {"not a revision's folder",
       [&](const QString& r) { return write(r + "/snap/hello/current/meta/snap.yaml", "version: 1\n"); },
       QStringLiteral("/snap/hello/current/bin/hello"), std::nullopt},
      {"neither", [&](const QString& r) { return QDir().mkpath(r + "/usr/bin"); }, QStringLiteral("/usr/bin/tool"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir root;
    ASSERT_TRUE(c.make(root.path()));
    const std::optional<SignatureInfo> app = StoreApp::read(root.path(), c.inside);
    // Past this check the verdict and the expectation are both present or both absent, so
    // c.expected can be dereferenced below.
    ASSERT_EQ(app.has_value(), c.expected.has_value());
    if (!app) continue;
    EXPECT_EQ(app->kind, SigningKind::appStore);
    EXPECT_EQ(app->store, c.expected->store);
    EXPECT_EQ(app->identifier, c.expected->identifier);
    EXPECT_EQ(app->packageVersion, c.expected->version);
    EXPECT_EQ(app->teamID, c.expected->remote);
    // The remote is the only authority when there is one; otherwise the list is empty.
    EXPECT_EQ(app->authorities, c.expected->remote ? QStringList{*c.expected->remote} : QStringList());
    EXPECT_FALSE(app->error.has_value());
    EXPECT_TRUE(isPackageVerdict(*app));
    // The name is the store and not the remote, so the markup in the remote of one case above does
    // not reach it.
    EXPECT_EQ(signingName(*app), c.expected->store);
  }
}

// A FIFO with a writer holding it open still has every byte after a read: it was never read from.
TEST(StoreAppTest, AFifoIsNeitherReadNorWaitedFor) {
  QTemporaryDir root;
  const QString path = root.filePath(QStringLiteral(".flatpak-info"));
  ASSERT_TRUE(fifo(path));
  // On Linux, opening a FIFO for reading and writing does not wait for another end, and it keeps
  // the written bytes in the pipe while the reader under test runs.
  const int writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, kInfo.constData(), size_t(kInfo.size())), ssize_t(kInfo.size()));
  // O_PATH gives a descriptor that only marks the folder: files can be looked up from it, but the
  // folder cannot be listed through it.
  const int rootFd = ::open(QFile::encodeName(root.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const StoreApp::RootedFile file = StoreApp::readInRoot(rootFd, ".flatpak-info", 1024);
  EXPECT_FALSE(file.regular);
  EXPECT_FALSE(file.text.has_value());
  EXPECT_FALSE(StoreApp::read(rootFd, QStringLiteral("/app/bin/a")).has_value());
  ::close(rootFd);
  // One byte more than was written, so anything extra would show in the count. Had the FIFO been
  // drained, the non-blocking read would fail at once instead of hanging.
  QByteArray left(kInfo.size() + 1, '\0');
  EXPECT_EQ(::read(writer, left.data(), size_t(left.size())), ssize_t(kInfo.size()));
  ::close(writer);
}

// A real process whose root is a sandbox holding /.flatpak-info: a mount namespace with the
// machine's /usr bound into a folder it is shut into.
TEST(StoreAppTest, AProcessInAFlatpakStyleSandboxIsAFlatpak) {
  QTemporaryDir dir;
  const QString root = dir.filePath(QStringLiteral("sandbox"));
  ASSERT_TRUE(write(root + QStringLiteral("/.flatpak-info"), kInfo));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/usr")));
  // The links are relative, so they point into the sandbox's own usr both before and after chroot.
  // Programs there need them to find the shell, the loader and the libraries; names this machine
  // lacks are left out.
  for (const char* name : {"bin", "lib", "lib64", "sbin"}) {
    if (QFileInfo::exists(QStringLiteral("/usr/") + QLatin1String(name))) {
      ASSERT_TRUE(link(QStringLiteral("usr/") + QLatin1String(name), root + QLatin1Char('/') + QLatin1String(name)));
    }
  }
  // Links are resolved first, because only /usr is bound into the sandbox and a program elsewhere
  // would be missing there. A missing sleep gives an empty path and so skips as well.
  const QString sleep = QFileInfo(QStringLiteral("/usr/bin/sleep")).canonicalFilePath();
  if (!sleep.startsWith(QLatin1String("/usr/"))) GTEST_SKIP() << "no /usr/bin/sleep on this machine";

  // As root a mount namespace alone; otherwise one inside a user namespace of our own.
  QStringList arguments = ::geteuid() == 0 ? QStringList{QStringLiteral("-m")} : QStringList{QStringLiteral("-rm")};
  // Private propagation keeps the bind mount out of the machine's own mount table. After sh -c the
  // first extra argument is $0, the root, and the next is $1, the sleep program. Each step
  // replaces the one before by exec, so the pid QProcess knows ends up being that of sleep.
  arguments << QStringLiteral("--propagation") << QStringLiteral("private") << QStringLiteral("/bin/sh")
            << QStringLiteral("-c") << QStringLiteral("mount --rbind /usr \"$0/usr\" && exec chroot \"$0\" \"$1\" 30")
            << root << sleep;
  QProcess child;
  // Brings the error text of unshare, mount or chroot into the skip message below.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("unshare"), arguments);
  if (!child.waitForStarted()) GTEST_SKIP() << "unshare cannot start here: " << child.errorString().toStdString();
  const qint32 pid = qint32(child.processId());
  // Shut in once its root is no longer ours.
  const bool shut = testsupport::waitUntil([&] {
    struct stat theirs{};
    // A child that has exited also ends the wait, so a refused unshare does not run into the
    // timeout. The exe link is checked too, because the root changes while chroot is still the
    // running program, before sleep takes over.
    return child.state() != QProcess::Running ||
           (::stat(QStringLiteral("/proc/%1/root/.flatpak-info").arg(pid).toUtf8().constData(), &theirs) == 0 &&
            QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(QLatin1String("/sleep")));
  });
  // Comes before the check of shut, which is true for an exited child as well.
  if (child.state() != QProcess::Running) {
    child.waitForFinished();
    GTEST_SKIP() << "unshare -m is not allowed here: " << child.readAll().trimmed().toStdString();
  }
  ASSERT_TRUE(shut);

  // The same path serves inside and outside the sandbox, since /usr is bound at the same place in
  // both.
  const SignatureInfo signature = CodeSignatureReader::read(pid, sleep);
  if (::geteuid() != 0) {
    // A sandbox its own user set up, of no root-owned installation: its /.flatpak-info is no evidence.
    EXPECT_EQ(signature.kind, SigningKind::unknown);
    EXPECT_EQ(signature.error,
              QStringLiteral("runs in a namespace its own user set up; its packages cannot be vouched for"));
    child.kill();
    child.waitForFinished();
    return;
  }
  EXPECT_EQ(signature.kind, SigningKind::appStore);
  EXPECT_EQ(signature.store, QStringLiteral("Flatpak"));
  EXPECT_EQ(signature.identifier, QStringLiteral("org.example.App"));
  EXPECT_EQ(signature.teamID, QStringLiteral("flathub"));
  EXPECT_EQ(signingName(signature), QStringLiteral("Flatpak"));
  EXPECT_EQ(signingLabel(signature), QStringLiteral("Flatpak"));

  // The bind mount exists only in the child's namespace, so the temporary folder is removed with
  // an empty usr and the machine's files are not reached through it.
  child.kill();
  child.waitForFinished();
}

}  // namespace
