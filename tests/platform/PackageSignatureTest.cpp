/*
 * Checks the verdict CodeSignatureReader gives on a file from a dpkg-style database, first on a
 * canned tree, then on the machine's own packages and running processes. The canned tests pass a
 * Roots pair, one folder for the database and one below which absolute paths are looked up, so
 * they need nothing installed. The tests on replaced tools and on the root listener start a child,
 * wait until it is ready, and go through scan, read and TriageRules::evaluate in that order,
 * because the rules judge the signature the test has stored in the entry. Tests that depend on a
 * real database or on root skip themselves without it.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodeSignatureReader.h"
#include "platform/LibProc.h"
#include "platform/OSRelease.h"
#include "platform/PackageIndex.h"
#include "services/ProcessScanner.h"
#include "services/TriageRules.h"
#include "support/NarrowedProc.h"
#include "support/TestSupport.h"

namespace {

// A path such as /usr/bin/good is looked up below dpkg/root. The pair is returned by value, so a
// test can redirect one root and keep the other.
CodeSignatureReader::Roots cannedRoots() {
  CodeSignatureReader::Roots roots;
  roots.packages = testsupport::fixture("dpkg");
  roots.files = testsupport::fixture("dpkg/root");
  return roots;
}

// Asks for a non-empty index, not just for the folder, so a dpkg folder without packages also
// makes the live tests skip.
bool hasPackageDatabase() { return !PackageIndex::shared(QStringLiteral("/var/lib/dpkg"))->isEmpty(); }

// In these rows apple is the kind of a file that matches its package's record, unsigned_ that of
// an existing file no package lists, and unknown that of a path about which neither can be said.
TEST(PackageSignatureTest, CannedDatabase) {
  struct Case {
    const char* path;
    SigningKind kind;
    std::optional<QString> identifier;
    // Whether an error text is expected. Only the changed file has one: a missing checksum or a
    // missing file gives unknown without an error.
    bool error;
    // nullopt means that the row makes no claim about the version, not that none is expected.
    std::optional<QString> version = std::nullopt;
  };
  // In the two diverted rows one name is claimed by two packages. Each path is credited to the
  // package whose file lies there now: shim at the name itself, tool at diverted.real.
  const Case cases[] = {
      {"/usr/bin/good", SigningKind::apple, QStringLiteral("tool"), false, QStringLiteral("1:2.4-1+deb12u1")},
      {"/bin/good", SigningKind::apple, QStringLiteral("tool"), false},         // through the /bin link
      {"/usr/bin/link", SigningKind::apple, QStringLiteral("tool"), false},     // a link to a package file
      {"/usr/bin/legacy", SigningKind::apple, QStringLiteral("tool"), false},   // recorded as /bin/legacy
      {"/usr/bin/changed", SigningKind::unknown, QStringLiteral("tool"), true,  // checksum differs
       QStringLiteral("1:2.4-1+deb12u1")},
      {"/usr/bin/nosum", SigningKind::unknown, QStringLiteral("tool"), false},  // listed, no checksum
      {"/usr/bin/loose", SigningKind::unsigned_, std::nullopt, false},
      {"/usr/bin/diverted", SigningKind::apple, QStringLiteral("shim"), false,  // the diverting package's
       QStringLiteral("0.9-1")},
      {"/usr/bin/diverted.real", SigningKind::apple, QStringLiteral("tool"), false}, // moved aside for it
      {"/usr/bin/missing", SigningKind::unknown, std::nullopt, false},
      {"/usr/bin", SigningKind::unknown, std::nullopt, false},                  // a folder
      {"usr/bin/good", SigningKind::unknown, std::nullopt, false},              // not absolute
      {"/usr/bin/../../../dpkg/info/tool.list", SigningKind::unknown, std::nullopt, false},  // outside the root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const SignatureInfo info = CodeSignatureReader::read(QString::fromUtf8(c.path), cannedRoots());
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.identifier, c.identifier);
    EXPECT_EQ(info.error.has_value(), c.error);
    if (c.version) {
      EXPECT_EQ(info.packageVersion, c.version);
    }
    // A version belongs to a package, so a verdict that names no package must not carry one.
    if (!info.identifier) {
      EXPECT_FALSE(info.packageVersion.has_value());
    }
    // Platform status and authorities follow from the kind: present for apple, absent for unknown
    // and unsigned_.
    EXPECT_EQ(info.isPlatformBinary, c.kind == SigningKind::apple);
    EXPECT_EQ(info.authorities.isEmpty(), c.kind != SigningKind::apple);
    EXPECT_FALSE(info.teamID.has_value());
  }
  // The table only checks that an error exists, so its exact text is pinned here, as is the single
  // authority. That name depends on the machine running the test, hence the comparison with
  // OSRelease instead of a literal.
  const SignatureInfo changed = CodeSignatureReader::read(QStringLiteral("/usr/bin/changed"), cannedRoots());
  EXPECT_EQ(changed.error, QStringLiteral("The file differs from the one its package tool installed."));
  EXPECT_EQ(CodeSignatureReader::read(QStringLiteral("/usr/bin/good"), cannedRoots()).authorities,
            QStringList{OSRelease::distributionFullName()});
}

// Versions come from the status file's stanzas, by "name:arch" first: a continuation line that
// looks like a field, a stanza without a version and a file without a last blank line change nothing.
TEST(PackageSignatureTest, PackageVersions) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/info"));
  // The only list is for x, while the versions asked for below are of other names, so they can
  // only come from the status file.
  QFile list(dir.path() + "/info/x.list");
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write("/usr/bin/x\n");
  list.close();
  QFile status(dir.path() + "/status");
  ASSERT_TRUE(status.open(QIODevice::WriteOnly));
  // The indented " Version: 7" continues the description of libz; taken as a field it would turn
  // 1.2 into 7. The two libz stanzas differ by architecture, so a lookup by bare name could not
  // tell 1.2 from 1.1.
  status.write("Package: libz\nArchitecture: amd64\nVersion: 1.2\nDescription: d\n Version: 7\n\n"
               "Package: libz\nArchitecture: i386\nVersion: 1.1\n\n"
               "Package: noversion\nArchitecture: all\n\n"
               "Package: last\nVersion: 5");
  status.close();
  const auto index = PackageIndex::build(dir.path());
  EXPECT_EQ(index->version(QStringLiteral("libz:amd64")), QStringLiteral("1.2"));
  EXPECT_EQ(index->version(QStringLiteral("libz:i386")), QStringLiteral("1.1"));
  // This stanza must not borrow a version from a neighbour, neither the 1.1 before it nor the 5
  // after it.
  EXPECT_EQ(index->version(QStringLiteral("noversion")), std::nullopt);
  EXPECT_EQ(index->version(QStringLiteral("last")), QStringLiteral("5"));
  EXPECT_EQ(index->version(QStringLiteral("absent:amd64")), std::nullopt);
  // A database without a status file still builds and merely knows no versions. An index reused
  // from the build above would still answer 5.
  QFile::remove(dir.path() + "/status");
  EXPECT_EQ(PackageIndex::build(dir.path())->version(QStringLiteral("last")), std::nullopt);
}

// The database still lists both paths, so the verdict rests on what kind of file lies there.
// Opening a FIFO to read waits for a writer and /dev/zero has no end, so a reader that went ahead
// would hang instead of failing.
TEST(PackageSignatureTest, AFifoOrDeviceWhereAFileShouldBeIsUnknown) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/usr/bin"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + "/usr/bin/good").constData(), 0600), 0);
  // The device is met only by following the link, so a check of the link alone would miss it.
  ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir.path() + "/usr/bin/changed").constData()), 0);
  CodeSignatureReader::Roots roots = cannedRoots();
  roots.files = dir.path();
  // Compares the whole value, so no package name or error may be left in it. The canned
  // /usr/bin/changed, by contrast, is unknown with both.
  EXPECT_EQ(CodeSignatureReader::read(QStringLiteral("/usr/bin/good"), roots), SignatureInfo::unknown());
  EXPECT_EQ(CodeSignatureReader::read(QStringLiteral("/usr/bin/changed"), roots), SignatureInfo::unknown());
}

// Uses a copy of the database because it adds a package to it; the files themselves still come
// from the fixture.
TEST(PackageSignatureTest, TheIndexFollowsTheDatabase) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/dpkg/info"));
  for (const char* name : {"tool.list", "tool.md5sums"})
    ASSERT_TRUE(QFile::copy(testsupport::fixture(QStringLiteral("dpkg/info/") + name),
                            dir.path() + "/dpkg/info/" + name));
  CodeSignatureReader::Roots roots = cannedRoots();
  roots.packages = dir.path() + "/dpkg";
  // Read once before the change, so that an index kept from this call would be out of date at the
  // next one.
  EXPECT_EQ(CodeSignatureReader::read(QStringLiteral("/usr/bin/loose"), roots).kind, SigningKind::unsigned_);

  // A package that installs the file: the next read sees it without a restart.
  QFile list(dir.path() + "/dpkg/info/loose.list");
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write("/usr/bin/loose\n");
  list.close();
  QFile sums(dir.path() + "/dpkg/info/loose.md5sums");
  ASSERT_TRUE(sums.open(QIODevice::WriteOnly));
  // A checksum line is the digest, two spaces and the path without its leading slash, unlike the
  // list above. The digest has to match the content of the fixture's loose file, or the verdict
  // would be unknown instead of apple.
  sums.write(QCryptographicHash::hash("loose\n", QCryptographicHash::Md5).toHex() + "  usr/bin/loose\n");
  sums.close();
  // The second entry is the modification time. Ten seconds ahead, it differs from the folder's
  // earlier time even if all the writes fell within one clock tick.
  struct timespec later[2] = {{0, UTIME_NOW}, {time(nullptr) + 10, 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(dir.path() + "/dpkg/info").constData(), later, 0);
  const SignatureInfo now = CodeSignatureReader::read(QStringLiteral("/usr/bin/loose"), roots);
  EXPECT_EQ(now.kind, SigningKind::apple);
  EXPECT_EQ(now.identifier, QStringLiteral("loose"));
}

// The short name loses a closing "Linux" or "GNU/Linux", so Fedora Linux gives Fedora, while Linux
// Mint keeps its leading word. The key must be exactly NAME: neither PRETTY_NAME, which comes
// first in the Debian row, nor NAMES is taken for it. A missing or empty name gives System for
// both forms.
TEST(PackageSignatureTest, DistributionNames) {
  struct Case {
    QByteArray text;
    const char* shortName;
    const char* fullName;
  };
  // Bare, single-quoted and double-quoted values are all accepted, and an escaped quote inside
  // double quotes becomes a plain one. The Ubuntu row also ends without a line break.
  const Case cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n", "Debian", "Debian GNU/Linux"},
      {"NAME=Fedora Linux\n", "Fedora", "Fedora Linux"},
      {"NAME='Linux Mint'\n", "Linux Mint", "Linux Mint"},
      {"NAME=\"Ubuntu\"", "Ubuntu", "Ubuntu"},
      {"NAME=\"Say \\\"hi\\\" Linux\"\n", "Say \"hi\"", "Say \"hi\" Linux"},
      {"ID=debian\nNAMES=x\n", "System", "System"},
      {"NAME=\"\"\n", "System", "System"},
      {"", "System", "System"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.constData());
    EXPECT_EQ(OSRelease::shortName(c.text), QString::fromUtf8(c.shortName));
    EXPECT_EQ(OSRelease::fullName(c.text), QString::fromUtf8(c.fullName));
  }
}

TEST(PackageSignatureTest, LiveFiles) {
  if (!hasPackageDatabase()) GTEST_SKIP() << "no package database on this machine";
  // A packaged interpreter, reached through its links.
  QString packaged;
  // The first candidate present is enough, as python3 is not installed everywhere.
  for (const char* candidate : {"/usr/bin/python3", "/bin/sh", "/usr/bin/env"})
    if (QFile::exists(QString::fromLatin1(candidate))) {
      packaged = QString::fromLatin1(candidate);
      break;
    }
  ASSERT_FALSE(packaged.isEmpty());
  const SignatureInfo vendor = CodeSignatureReader::read(packaged);
  EXPECT_EQ(vendor.kind, SigningKind::apple) << packaged.toStdString();
  EXPECT_TRUE(vendor.isPlatformBinary);
  EXPECT_TRUE(vendor.identifier.has_value());
  EXPECT_FALSE(vendor.error.has_value());

  // The same bytes in a folder of no package are nobody's.
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  // A folder of its own: another copy of the suite may run beside this one.
  QTemporaryDir folder(testsupport::folderOutsideTemporaryLocations() + QStringLiteral("/package-XXXXXX"));
  ASSERT_TRUE(folder.isValid());
  const QString copy = folder.filePath(QStringLiteral("copied-tool"));
  ASSERT_TRUE(QFile::copy(QFileInfo(packaged).canonicalFilePath(), copy));
  // The verdict is unsigned_ and not unknown: the file can be read, but no package lists its path,
  // and matching content earns no credit.
  EXPECT_EQ(CodeSignatureReader::read(copy).kind, SigningKind::unsigned_);
}

// Whether a process maps a file yet: an exec names its file before it maps it, and the verdict is
// of the code once mapped.
bool maps(qint32 pid, const QString& file) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  // A failed open, as for a process that has ended, counts as not mapped yet, so a waiting caller
  // simply asks again.
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(file));
}

// A running copy of a tool whose file is replaced, then one whose file is deleted.
TEST(PackageSignatureTest, ReplacedAndDeletedRunningExecutables) {
  QTemporaryDir dir;
  const QString sleeper = dir.path() + QStringLiteral("/sleeper");
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), sleeper));
  QFile::setPermissions(sleeper, QFile::permissions(sleeper) | QFile::ExeOwner);

  // The replaced round goes first because it leaves a tool at the path for the next one to start;
  // the deleted round leaves none.
  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replaced" : "deleted");
    QProcess child;
    child.start(sleeper, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint32 pid = qint32(child.processId());
    // Between fork and exec the child still runs this test's own image, and its exe link names
    // that.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == sleeper; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return maps(pid, sleeper); }));
    // The baseline: while the running file is still in place there is no error, so the verdict
    // further down must come from the change made in between.
    EXPECT_FALSE(CodeSignatureReader::read(pid, sleeper).error.has_value());

    const auto started = ProcessScanner::startTime(pid);
    ASSERT_TRUE(started.has_value());
    if (replace) {
      // An update written beside it and renamed over it, two seconds after the start.
      const QString next = sleeper + QStringLiteral(".new");
      ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), next));
      // Whole seconds are used, so a start at 100.7 gives 102, still later than the start. Left
      // alone, the new file could bear a time within the second of the start.
      const qint64 written = started->toSecsSinceEpoch() + 2;
      struct timespec times[2] = {{written, 0}, {written, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(next).constData(), times, 0), 0);
      // The rename leaves the running file without a name, so /proc marks it as deleted although
      // the path is occupied again. Writing into the file in place would be refused while it runs.
      ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(sleeper).constData()), 0);
    } else {
      ASSERT_TRUE(QFile::remove(sleeper));
    }

    // The scan narrowed to the child, so a busy machine does not slow it.
    testsupport::NarrowedProc narrowed;
    ASSERT_TRUE(narrowed.ok());
    narrowed.follow({pid});
    PSSampler::History history;
    const ProcessScanner::Result scan = ProcessScanner::scan(narrowed.root(), history);
    // Holds in both rounds: what counts is that the running file lost its name, not whether
    // another one has taken it.
    EXPECT_TRUE(scan.deletedExecutables.contains(pid));
    ProcessEntry entry;
    for (const ProcessEntry& e : scan.processes)
      if (e.pid == pid) entry = e;
    // If the scan did not return the child, entry is still default-built; stop here instead of
    // judging a blank one.
    ASSERT_EQ(entry.pid, pid);
    EXPECT_EQ(entry.path, sleeper);  // the suffix is gone from the shown path

    // The pid has to be passed along. In the replaced round an intact file lies at the path, and a
    // read by path alone would judge that one and not the running code.
    entry.signature = CodeSignatureReader::read(pid, entry.path);
    EXPECT_EQ(entry.signature, CodeSignatureReader::replacedImage());
    QList<FindingRule> rules;
    for (const Finding& f : TriageRules::evaluate({entry}, {}, {}, QDateTime::currentDateTimeUtc(), -1))
      rules.append(f.rule);
    // The signature is the same in both rounds, so only the rule tells them apart: a newer file at
    // the path means replaced, an empty path means unverified.
    EXPECT_TRUE(rules.contains(replace ? FindingRule::binaryReplacedWhileRunning : FindingRule::signatureUnverified));
    child.kill();
    child.waitForFinished();
    if (replace) QFile::copy(QStringLiteral("/bin/sleep"), sleeper);  // ready for the deleted case
    QFile::setPermissions(sleeper, QFile::permissions(sleeper) | QFile::ExeOwner);
  }
}

// A file really named "x (deleted)" keeps its name and is not taken for a replaced image.
TEST(PackageSignatureTest, AFileNamedLikeTheDeletedMarkKeepsItsName) {
  QTemporaryDir dir;
  // The kernel adds " (deleted)" to the exe link of a removed file, so the link of this intact
  // file reads just like that of a removed "tool".
  const QString odd = dir.path() + QStringLiteral("/tool (deleted)");
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), odd));
  QFile::setPermissions(odd, QFile::permissions(odd) | QFile::ExeOwner);
  QProcess child;
  child.start(odd, {QStringLiteral("30")});
  ASSERT_TRUE(child.waitForStarted());
  const qint32 pid = qint32(child.processId());
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == odd; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return maps(pid, odd); }));
  const auto path = LibProc::executablePath(pid);
  ASSERT_TRUE(path.has_value());
  // Cutting the suffix would name a path where nothing lies, and the read below would then report
  // an error for an intact file.
  EXPECT_EQ(path->path, odd);
  EXPECT_FALSE(path->deleted);
  EXPECT_FALSE(CodeSignatureReader::read(pid, path->path).error.has_value());
  child.kill();
  child.waitForFinished();
}

// A root listener on every interface: the distribution's interpreter is left alone, a copy of it
// in a temporary folder is nobody's code.
TEST(PackageSignatureTest, TriageOfARootListener) {
  // The child inherits this test's user, and rootInbound needs a listener that runs as root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  if (!hasPackageDatabase() || !QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "no packaged python3";
  QTemporaryDir dir;
  const QString copy = dir.path() + QStringLiteral("/python3");
  ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/usr/bin/python3")).canonicalFilePath(), copy));
  QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
  // Port 0 lets the kernel choose a free port. The port is printed after listen(), so the first
  // output shows that the socket is ready to be scanned, and the sleep keeps it open meanwhile.
  const QString script = QStringLiteral(
      "import socket,sys,time\ns=socket.socket()\ns.bind(('0.0.0.0',0))\ns.listen()\n"
      "print(s.getsockname()[1],flush=True)\ntime.sleep(30)\n");

  struct Case {
    QString program;
    // Findings in neither of the two lists are not checked.
    QList<FindingRule> raised;
    QList<FindingRule> absent;
  };
  // Same bytes and same script, so only the origin of the file differs. The copy raises
  // unsignedExposed in place of exposedListener, and it is not signatureUnverified, because
  // belonging to no package is a settled verdict.
  const Case cases[] = {
      {QStringLiteral("/usr/bin/python3"), {}, {FindingRule::rootInbound, FindingRule::exposedListener,
                                                FindingRule::unsignedExposed, FindingRule::signatureUnverified}},
      {copy, {FindingRule::unsignedExposed, FindingRule::rootInbound, FindingRule::volatileLocation},
       {FindingRule::exposedListener, FindingRule::signatureUnverified}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    QProcess child;
    child.start(c.program, {QStringLiteral("-c"), script});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForReadyRead(10000));
    testsupport::NarrowedProc narrowed;
    ASSERT_TRUE(narrowed.ok());
    narrowed.follow({qint32(child.processId())});
    PSSampler::History history;
    const ProcessScanner::Result scan = ProcessScanner::scan(narrowed.root(), history);
    ProcessEntry entry;
    for (const ProcessEntry& e : scan.processes)
      if (e.pid == qint32(child.processId())) entry = e;
    ASSERT_EQ(entry.pid, qint32(child.processId()));
    entry.signature = CodeSignatureReader::read(entry.pid, entry.path);
    const QList<PortEntry> ports = PortEntry::rows(entry, scan.sockets.value(entry.pid));
    // Without a port row no listener rule could fire, and the packaged case would pass without
    // testing anything.
    ASSERT_FALSE(ports.isEmpty());
    QList<FindingRule> rules;
    for (const Finding& f : TriageRules::evaluate({entry}, ports, {}, QDateTime::currentDateTimeUtc(), -1))
      rules.append(f.rule);
    for (const FindingRule rule : c.raised) EXPECT_TRUE(rules.contains(rule)) << toRaw(rule).toStdString();
    for (const FindingRule rule : c.absent) EXPECT_FALSE(rules.contains(rule)) << toRaw(rule).toStdString();
    child.kill();
    child.waitForFinished();
  }
}

}  // namespace

// A file judged as the one found earlier: a name that leads elsewhere by now is judged as nothing.
TEST(PackageSignatureTest, AFileReadAsTheOneFoundIsJudgedOnlyWhileItIsThatFile) {
  if (!hasPackageDatabase()) GTEST_SKIP() << "no package database on this machine";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString found = dir.filePath(QStringLiteral("found"));
  const QString other = dir.filePath(QStringLiteral("other"));
  // Both files have the same content, so only their identity can tell them apart.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), found));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), other));
  const std::optional<FileIdentity> foundId = FileIdentity::of(found);
  const std::optional<FileIdentity> otherId = FileIdentity::of(other);
  ASSERT_TRUE(foundId && otherId);
  struct Case {
    const char* what;
    FileIdentity expected;
    bool judged;
  };
  // The second row keeps the name and passes the identity of the other file, which has the same
  // effect as a swap at the name.
  const Case cases[] = {{"still the file found", *foundId, true}, {"another file at its name", *otherId, false}};
  for (const Case& c : cases) {
    const SignatureInfo info = CodeSignatureReader::read(found, CodeSignatureReader::Roots{}, c.expected);
    const SignatureInfo plain = CodeSignatureReader::read(found);
    // The second row needs a plain verdict other than unknown, or the two would be equal; hence
    // the skip without a database.
    EXPECT_EQ(info == plain, c.judged) << c.what;
    if (!c.judged) {
      EXPECT_EQ(info, SignatureInfo::unknown()) << c.what;
    }
  }
}
