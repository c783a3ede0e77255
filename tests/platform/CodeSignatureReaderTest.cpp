/*
 * Checks how raw signing facts become a SignatureInfo, and what reading a file or process gives
 * when no package database is there. The first three tests fill a SigningInformation by hand and
 * pass it to CodeSignatureReader::info, so they touch no files. They cover the choice of kind, the
 * fields carried over, and the statuses that make the other fields irrelevant. The last test goes
 * through both forms of read with its own Roots.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "platform/CodeSignatureReader.h"

namespace {

using Info = CodeSignatureReader::SigningInformation;

// The status is left at its default, which info() must treat as a signed file for the kind cases
// to hold. A test that needs another status sets it afterwards.
Info signedWith(std::optional<QString> identifier, quint32 flags, QList<std::optional<QString>> chain,
                qint64 platform = 0) {
  Info info;
  info.identifier = std::move(identifier);
  info.flags = flags;
  info.certificateSummaries = std::move(chain);
  info.platformIdentifier = platform;
  return info;
}

// The rows fix an order of precedence. The ad hoc flag and a platform identifier each beat the
// certificate chain, the chain beats a bare identifier, and with none of these the code is
// unsigned. Within the chain, the first certificate that has a summary decides: {none, "Developer
// ID Application: X"} gives developerID, but {"Example Leaf", "Developer ID Application: X"} gives
// unknown.
TEST(CodeSignatureReaderTest, KindTable) {
  const QString id = QStringLiteral("com.example.tool");
  struct Case {
    const char* what;
    Info info;
    SigningKind kind;
  };
  const Case cases[] = {
      {"nothing at all", signedWith({}, 0, {}), SigningKind::unsigned_},
      {"absent flags count as 0", Info{}, SigningKind::unsigned_},
      {"ad hoc by flag", signedWith(id, 0x2, {}), SigningKind::adhoc},
      {"ad hoc flag wins over a chain", signedWith(id, 0x2, {QStringLiteral("Developer ID Application: X")}),
       SigningKind::adhoc},
      {"identifier only", signedWith(id, 0, {}), SigningKind::adhoc},
      {"flags only", signedWith({}, 0x10000, {}), SigningKind::unsigned_},
      {"platform identifier wins over the chain",
       signedWith(id, 0, {QStringLiteral("Developer ID Application: X (ABCDE12345)")}, 14), SigningKind::apple},
      {"software signing leaf", signedWith(id, 0, {QStringLiteral("Software Signing"), QStringLiteral("Apple Root CA")}),
       SigningKind::apple},
      {"code signing leaf", signedWith(id, 0, {QStringLiteral("Apple Code Signing Certification Authority")}),
       SigningKind::apple},
      {"store leaf", signedWith(id, 0, {QStringLiteral("Apple Mac OS Application Signing")}), SigningKind::appStore},
      {"developer id leaf", signedWith(id, 0, {QStringLiteral("Developer ID Application: Example Corp (ABCDE12345)")}),
       SigningKind::developerID},
      {"development leaf", signedWith(id, 0, {QStringLiteral("Apple Development: Someone (XYZ)")}),
       SigningKind::development},
      {"older development leaf", signedWith(id, 0, {QStringLiteral("Mac Developer: Example (XYZ)")}),
       SigningKind::development},
      {"another authority", signedWith(id, 0, {QStringLiteral("Example Corp Code Signing CA")}), SigningKind::unknown},
      {"comparison is case-sensitive", signedWith(id, 0, {QStringLiteral("developer id application: x")}),
       SigningKind::unknown},
      {"only the leaf is compared",
       signedWith(id, 0, {QStringLiteral("Example Leaf"), QStringLiteral("Developer ID Application: X")}),
       SigningKind::unknown},
      {"a leaf without summary is skipped",
       signedWith(id, 0, {std::nullopt, QStringLiteral("Developer ID Application: X")}), SigningKind::developerID},
      {"every summary missing leaves the identifier", signedWith(id, 0, {std::nullopt}), SigningKind::adhoc},
  };
  for (const auto& c : cases) {
    const SignatureInfo info = CodeSignatureReader::info(c.info);
    EXPECT_EQ(info.kind, c.kind) << c.what;
    // An unknown signer is a result, not a failure, so no row may set an error.
    EXPECT_FALSE(info.error.has_value()) << c.what;
  }
}

TEST(CodeSignatureReaderTest, FieldsAndFlags) {
  // The middle certificate has no summary, so the chain has a gap between two named authorities.
  Info in = signedWith(QStringLiteral("com.example.app"), 0x10000,
                       {QStringLiteral("Developer ID Application: Example Corp (ABCDE12345)"), std::nullopt,
                        QStringLiteral("Developer ID Certification Authority")});
  in.teamID = QStringLiteral("ABCDE12345");
  SignatureInfo info = CodeSignatureReader::info(in);
  EXPECT_EQ(info.kind, SigningKind::developerID);
  EXPECT_EQ(info.identifier, QStringLiteral("com.example.app"));
  EXPECT_EQ(info.teamID, QStringLiteral("ABCDE12345"));
  // Three certificates give two authorities: the one without a summary is left out and the order
  // from the leaf upwards is kept.
  EXPECT_EQ(info.authorities, (QStringList{QStringLiteral("Developer ID Application: Example Corp (ABCDE12345)"),
                                           QStringLiteral("Developer ID Certification Authority")}));
  EXPECT_TRUE(info.hardenedRuntime);
  EXPECT_FALSE(info.isPlatformBinary);

  // The runtime flag is reported whatever the kind.
  for (const quint32 flags : {0x10002u, 0x10000u}) {
    // 0x10002 holds both the runtime bit 0x10000 and the ad hoc bit 0x2, so the runtime bit has to
    // be tested by mask and not by comparing the whole value. The platform identifier 1 is what
    // makes isPlatformBinary true.
    info = CodeSignatureReader::info(signedWith(QStringLiteral("x"), flags, {}, 1));
    EXPECT_TRUE(info.hardenedRuntime);
    EXPECT_TRUE(info.isPlatformBinary);
  }
  info = CodeSignatureReader::info(signedWith(QStringLiteral("x"), 0x2, {}, 0));
  EXPECT_FALSE(info.hardenedRuntime);
  EXPECT_FALSE(info.isPlatformBinary);
}

TEST(CodeSignatureReaderTest, StatusesOtherThanSigned) {
  // Every field is filled so that a value leaking into the result would show. Even the ad hoc and
  // runtime bits and platform identifier 3 must count for nothing once the status says unsigned.
  Info unsignedFile = signedWith(QStringLiteral("ignored"), 0x10002, {QStringLiteral("ignored")}, 3);
  unsignedFile.status = Info::Status::unsigned_;
  SignatureInfo expected;
  expected.kind = SigningKind::unsigned_;
  EXPECT_EQ(CodeSignatureReader::info(unsignedFile), expected);

  // The copy keeps the filled fields. A failed check must therefore give the unknown value with an
  // error text and nothing else.
  Info failed = unsignedFile;
  failed.status = Info::Status::failed;
  failed.failureCode = -67061;
  failed.failureMessage = QStringLiteral("invalid signature (code or signature have been modified)");
  expected = SignatureInfo::unknown();
  expected.error = failed.failureMessage;
  EXPECT_EQ(CodeSignatureReader::info(failed), expected);

  // Without a message the error text is built from the failure code, so a failure still carries an
  // error.
  failed.failureMessage.reset();
  expected.error = QStringLiteral("OSStatus -67061");
  EXPECT_EQ(CodeSignatureReader::info(failed), expected);
}

// Without a package database nothing is verifiable: every read is unknown and, crucially, carries
// no error text, which would otherwise raise a critical finding for every process.
TEST(CodeSignatureReaderTest, ReadsWithoutAPackageDatabaseAreUnknownWithoutError) {
  QTemporaryDir dir;
  const QString text = dir.path() + QStringLiteral("/notes.txt");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not code\n");
  file.close();
  // The running test program serves as a real executable, beside a text file and a path that does
  // not exist.
  const QString elf = QCoreApplication::applicationFilePath();
  const QString missing = dir.path() + QStringLiteral("/missing");
  CodeSignatureReader::Roots roots;
  // Nothing creates this folder, which is how the package database is made absent.
  roots.packages = dir.path() + QStringLiteral("/no-dpkg");

  for (const QString& path : {elf, text, missing}) {
    EXPECT_EQ(CodeSignatureReader::read(path, roots), SignatureInfo::unknown()) << path.toStdString();
    EXPECT_EQ(CodeSignatureReader::read(getpid(), path, roots), SignatureInfo::unknown()) << path.toStdString();
  }
  // The process form must also cope with having no path, both for a live process and for pid 0.
  EXPECT_EQ(CodeSignatureReader::read(getpid(), std::nullopt, roots), SignatureInfo::unknown());
  EXPECT_EQ(CodeSignatureReader::read(0, std::nullopt, roots), SignatureInfo::unknown());
}

}  // namespace
