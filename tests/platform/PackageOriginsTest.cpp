// Who packaged a verified file, from apt's own data: a fixture root with a local repository of a
// vendor, one of the distribution, and packages installed from each and from a file.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <elf.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/CodeSignatureReader.h"
#include "platform/PackageOrigins.h"
#include "services/TriageRules.h"
#include "support/TestSupport.h"

namespace {

bool write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A minimal ELF file of this machine's kind, never run: position-independent with full RELRO and
// a non-executable stack, or an executable with an executable stack and no RELRO.
QByteArray elf(bool hardened) {
  QList<Elf64_Phdr> programs;
  const auto header = [&](Elf64_Word type, Elf64_Word flags) {
    Elf64_Phdr p{};
    p.p_type = type;
    p.p_flags = flags;
    programs.append(p);
  };
  if (hardened) {
    header(PT_INTERP, PF_R);
    header(PT_GNU_RELRO, PF_R);
  }
  header(PT_GNU_STACK, PF_R | PF_W | (hardened ? 0 : PF_X));
  header(PT_DYNAMIC, PF_R | PF_W);
  QList<Elf64_Dyn> entries;
  if (hardened) entries.append(Elf64_Dyn{DT_FLAGS, {DF_BIND_NOW}});
  entries.append(Elf64_Dyn{DT_NULL, {0}});

  Elf64_Ehdr header64{};
  std::memcpy(header64.e_ident, ELFMAG, SELFMAG);
  header64.e_ident[EI_CLASS] = ELFCLASS64;
  header64.e_ident[EI_DATA] = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
  header64.e_ident[EI_VERSION] = EV_CURRENT;
  header64.e_type = hardened ? ET_DYN : ET_EXEC;
  header64.e_machine = EM_X86_64;
  header64.e_version = EV_CURRENT;
  header64.e_phoff = sizeof(Elf64_Ehdr);
  header64.e_ehsize = sizeof(Elf64_Ehdr);
  header64.e_phentsize = sizeof(Elf64_Phdr);
  header64.e_phnum = Elf64_Half(programs.size());
  Elf64_Phdr& dynamic = programs.last();
  dynamic.p_offset = sizeof(Elf64_Ehdr) + programs.size() * sizeof(Elf64_Phdr);
  dynamic.p_filesz = entries.size() * sizeof(Elf64_Dyn);
  QByteArray out(reinterpret_cast<const char*>(&header64), sizeof header64);
  out.append(reinterpret_cast<const char*>(programs.constData()), programs.size() * sizeof(Elf64_Phdr));
  out.append(reinterpret_cast<const char*>(entries.constData()), entries.size() * sizeof(Elf64_Dyn));
  return out;
}

struct Package {
  const char* name;
  const char* version;
  const char* repository;  // "" when installed from a file
  QByteArray contents;
  const char* archived = nullptr;  // the version the repository carries, when not the installed one
};

// A root with apt's configuration, two local repositories and a dpkg database, fetched with
// apt-get pointed at the root: the machine's own apt state is never touched.
class AptRoot {
 public:
  explicit AptRoot(const QList<Package>& packages) {
    const QString root = m_dir.filePath(QStringLiteral("root"));
    m_root = root;
    write(root + QStringLiteral("/etc/os-release"), "ID=debian\nNAME=\"Debian GNU/Linux\"\n");
    for (const char* folder : {"/etc/apt/apt.conf.d", "/etc/apt/preferences.d", "/etc/apt/sources.list.d",
                               "/var/lib/apt/lists/partial", "/var/cache/apt/archives/partial", "/var/lib/dpkg/info",
                               "/var/lib/dpkg/updates"})
      QDir().mkpath(root + QLatin1String(folder));
    QByteArray sources, status;
    for (const auto& [repository, origin] :
         {std::pair{"vendor", "Example Vendor"}, std::pair{"distribution", "Debian"}}) {
      const QString folder = m_dir.filePath(QLatin1String(repository));
      QByteArray index;
      for (const Package& p : packages)
        if (qstrcmp(p.repository, repository) == 0)
          index += QByteArray("Package: ") + p.name + "\nVersion: " + (p.archived ? p.archived : p.version) +
                   "\nArchitecture: all\nMaintainer: Someone <someone@example.com>\nFilename: ./" + p.name +
                   ".deb\nSize: 1\nDescription: a tool\n\n";
      write(folder + QStringLiteral("/Packages"), index);
      write(folder + QStringLiteral("/Release"),
            QByteArray("Origin: ") + origin + "\nLabel: " + origin + "\nSuite: stable\nCodename: stable\n");
      sources += "deb [trusted=yes] file:" + QFile::encodeName(folder) + " ./\n";
    }
    write(root + QStringLiteral("/etc/apt/sources.list"), sources);
    for (const Package& p : packages) {
      const QByteArray path = QByteArray("/usr/bin/") + p.name;
      write(root + QString::fromUtf8(path), p.contents);
      write(root + QStringLiteral("/var/lib/dpkg/info/%1.list").arg(QLatin1String(p.name)), path + '\n');
      write(root + QStringLiteral("/var/lib/dpkg/info/%1.md5sums").arg(QLatin1String(p.name)),
            QCryptographicHash::hash(p.contents, QCryptographicHash::Md5).toHex() + "  " + path.sliced(1) + '\n');
      status += QByteArray("Package: ") + p.name + "\nStatus: install ok installed\nVersion: " + p.version +
                "\nArchitecture: all\nMaintainer: Someone <someone@example.com>\nDescription: a tool\n\n";
    }
    write(root + QStringLiteral("/var/lib/dpkg/status"), status);

    QStringList arguments{QStringLiteral("-qq"), QStringLiteral("update"), QStringLiteral("-o"),
                          QStringLiteral("Dir=") + root, QStringLiteral("-o"),
                          QStringLiteral("Dir::State::status=") + root + QStringLiteral("/var/lib/dpkg/status"),
                          QStringLiteral("-o"), QStringLiteral("Debug::NoLocking=1")};
    // As root apt fetches as its own account, which may not enter a private temporary folder.
    if (::geteuid() == 0) arguments << QStringLiteral("-o") << QStringLiteral("APT::Sandbox::User=root");
    QProcess update;
    update.setProcessChannelMode(QProcess::MergedChannels);
    update.start(QStringLiteral("apt-get"), arguments);
    m_ok = update.waitForFinished(60000) && update.exitStatus() == QProcess::NormalExit && update.exitCode() == 0;
    m_output = update.readAll();
  }
  bool ok() const { return m_ok; }
  const QByteArray& output() const { return m_output; }
  const QString& root() const { return m_root; }
  CodeSignatureReader::Roots roots() const {
    CodeSignatureReader::Roots roots;
    roots.packages = m_root + QStringLiteral("/var/lib/dpkg");
    roots.files = m_root;
    roots.apt = m_root;
    return roots;
  }

 private:
  // apt reads a source's path up to the first space, and TMPDIR may hold one.
  QTemporaryDir m_dir{QStringLiteral("/tmp/qv-apt-XXXXXX")};
  QString m_root;
  QByteArray m_output;
  bool m_ok = false;
};

TEST(PackageOriginsTest, ArchivesSayWhoPackagedAFile) {
  AptRoot apt({{"vendortool", "1.0", "vendor", elf(false)},
               {"vendorhard", "2.0", "vendor", elf(true)},
               {"basetool", "3.0", "distribution", elf(false) + "base"},
               {"localtool", "4.0", "", elf(false) + "local"},
               {"oldtool", "0.9", "vendor", elf(false) + "old", "1.0"}});
  ASSERT_TRUE(apt.ok()) << apt.output().toStdString();

  const auto origins = PackageOrigins::read(apt.root());
  ASSERT_FALSE(origins->error()) << origins->error()->toStdString();
  const auto vendor = origins->installed(QStringLiteral("vendortool"));
  ASSERT_TRUE(vendor.has_value());
  EXPECT_EQ(vendor->version, QStringLiteral("1.0"));
  ASSERT_EQ(vendor->archives.size(), 1);
  EXPECT_EQ(vendor->archives[0].origin, QStringLiteral("Example Vendor"));
  EXPECT_TRUE(origins->installed(QStringLiteral("localtool"))->archives.isEmpty());

  struct Case {
    const char* path;
    SigningKind kind;
    std::optional<QString> team;
    QString shown;
    bool hardened;
  };
  const Case cases[] = {
      {"/usr/bin/vendortool", SigningKind::developerID, QStringLiteral("Example Vendor"),
       QStringLiteral("Third-party package"), false},
      {"/usr/bin/vendorhard", SigningKind::developerID, QStringLiteral("Example Vendor"),
       QStringLiteral("Third-party package"), true},
      {"/usr/bin/basetool", SigningKind::apple, std::nullopt, QStringLiteral("Distribution package"), false},
      {"/usr/bin/localtool", SigningKind::development, std::nullopt, QStringLiteral("Local package"), false},
      // Installed from the vendor's archive, which has moved on to a newer version since.
      {"/usr/bin/oldtool", SigningKind::developerID, QStringLiteral("Example Vendor"),
       QStringLiteral("Third-party package"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const SignatureInfo signature = CodeSignatureReader::read(QString::fromUtf8(c.path), apt.roots());
    EXPECT_EQ(signature.kind, c.kind);
    EXPECT_EQ(signature.teamID, c.team);
    EXPECT_FALSE(signature.error.has_value());
    EXPECT_TRUE(isPackageVerdict(signature));
    EXPECT_EQ(signingName(signature), c.shown);
    EXPECT_EQ(signature.hardenedRuntime, c.hardened);
    const QStringList lacking{QStringLiteral("PIE"), QStringLiteral("full RELRO"), QStringLiteral("non-executable stack")};
    EXPECT_EQ(signature.missingProtections, c.hardened ? QStringList() : lacking);
    EXPECT_EQ(signature.isPlatformBinary, c.kind == SigningKind::apple);
    if (c.kind == SigningKind::apple) {
      EXPECT_EQ(signature.authorities, QStringList{QStringLiteral("Debian GNU/Linux")});
    }

    // Rule 8 for a third party's binary built without hardening, and only for that.
    ProcessEntry entry;
    entry.pid = 4242;
    entry.name = QStringLiteral("tool");
    entry.path = QString::fromUtf8(c.path);
    entry.user = QStringLiteral("someone");
    entry.uid = 1000;
    entry.signature = signature;
    std::optional<Finding> rule8;
    for (const Finding& f : TriageRules::evaluate({entry}, {}, {}, QDateTime::currentDateTimeUtc(), -1))
      if (f.rule == FindingRule::noHardenedRuntime) rule8 = f;
    EXPECT_EQ(rule8.has_value(), c.kind == SigningKind::developerID && !c.hardened);
    if (rule8) {
      EXPECT_EQ(rule8->evidence.last().value, QStringLiteral("PIE, full RELRO, non-executable stack"));
    }
  }

  // A changed file stays unknown with its error, whoever packaged it.
  write(apt.root() + QStringLiteral("/usr/bin/vendortool"), elf(false) + "changed");
  const SignatureInfo changed = CodeSignatureReader::read(QStringLiteral("/usr/bin/vendortool"), apt.roots());
  EXPECT_EQ(changed.kind, SigningKind::unknown);
  EXPECT_TRUE(changed.error.has_value());
}

TEST(PackageOriginsTest, DistributionsOwnTheirOrigins) {
  const Distribution debian{QStringLiteral("debian"), QStringLiteral("Debian GNU/Linux"), {}};
  const Distribution mint{QStringLiteral("linuxmint"), QStringLiteral("Linux Mint"),
                          {QStringLiteral("ubuntu"), QStringLiteral("debian")}};
  EXPECT_TRUE(debian.owns(QStringLiteral("Debian")));
  EXPECT_TRUE(debian.owns(QStringLiteral("debian")));
  EXPECT_FALSE(debian.owns(QStringLiteral("Example Vendor")));
  EXPECT_FALSE(debian.owns(QString()));
  EXPECT_TRUE(mint.owns(QStringLiteral("Ubuntu")));
  EXPECT_TRUE(mint.owns(QStringLiteral("linuxmint")));
  EXPECT_FALSE(mint.owns(QStringLiteral("Google LLC")));
}

std::atomic_int forks{0};
void countFork() { ++forks; }

// libapt would ask dpkg for the foreign architectures by forking from the reading thread (a pool thread) and run
// allocating code in the child before exec, where a child of a threaded program can block for good, its parent
// waiting on it without a limit: a read starts no process, and still knows every architecture dpkg lists.
TEST(PackageOriginsTest, ReadingStartsNoProcess) {
  AptRoot apt({{"vendortool", "1.0", "vendor", elf(false)}});
  ASSERT_TRUE(apt.ok()) << apt.output().toStdString();
  ASSERT_TRUE(write(apt.root() + QStringLiteral("/var/lib/dpkg/arch"), "amd64\ni386\narm64\n"));
  static const bool counting = ::pthread_atfork(countFork, nullptr, nullptr) == 0;
  ASSERT_TRUE(counting);
  const int before = forks;
  for (const QString& root : {apt.root(), QStringLiteral("/")}) {
    SCOPED_TRACE(root.toStdString());
    const auto origins = PackageOrigins::read(root);
    EXPECT_FALSE(origins->error()) << origins->error().value_or(QString()).toStdString();
  }
  EXPECT_TRUE(PackageOrigins::read(apt.root())->installed(QStringLiteral("vendortool")).has_value());
  EXPECT_EQ(forks - before, 0);
  // A FIFO standing for dpkg's list is not opened: the read ends, with the native architecture alone.
  ASSERT_TRUE(QFile::remove(apt.root() + QStringLiteral("/var/lib/dpkg/arch")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(apt.root() + QStringLiteral("/var/lib/dpkg/arch")).constData(), 0600), 0);
  EXPECT_TRUE(PackageOrigins::read(apt.root())->installed(QStringLiteral("vendortool")).has_value());
}

// A root without apt data: no origins, and dpkg's own verdict stands.
TEST(PackageOriginsTest, NoAptDataLeavesDpkgsVerdict) {
  QTemporaryDir dir;
  const auto origins = PackageOrigins::read(dir.path());
  EXPECT_EQ(origins->size(), 0);
  CodeSignatureReader::Roots roots;
  roots.packages = testsupport::fixture(QStringLiteral("dpkg"));
  roots.files = testsupport::fixture(QStringLiteral("dpkg/root"));
  roots.apt = dir.path();
  EXPECT_EQ(CodeSignatureReader::read(QStringLiteral("/usr/bin/good"), roots).kind, SigningKind::apple);
}

}  // namespace
