#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "models/RawValue.h"
#include "models/SharedValue.h"

enum class SigningKind { apple, appStore, developerID, development, adhoc, unsigned_, unknown };

QString toRaw(SigningKind kind);
template <>
std::optional<SigningKind> fromRaw<SigningKind, QString>(const QString& raw);

// The program judged when it is not the file the process's exe link names: one started through the
// dynamic loader (`loader` names that), or one whose link is too long to read. Executable files the
// process maps besides its program that no package installed, from places its user can write (a
// preload, a plugin): a verdict that vouches for the program does not vouch for them, so it
// carries kind unknown with the reason.
struct RunningCodeNotes {
  std::optional<QString> image;
  std::optional<QString> loader;
  QStringList foreignCode;
  bool operator==(const RunningCodeNotes&) const = default;
};

struct SignatureInfo {
  SigningKind kind = SigningKind::unknown;
  std::optional<QString> identifier;
  std::optional<QString> teamID;
  QStringList authorities;  // leaf first
  bool hardenedRuntime = false;
  bool isPlatformBinary = false;
  std::optional<QString> error;  // only with kind unknown
  std::optional<QString> packageVersion;  // the version of the package named by identifier, when one is
  std::optional<QString> store;  // "Flatpak" or "Snap": the store an appStore verdict's app came from
  // With hardenedRuntime off, the protections an ELF image lacks ("PIE", "full RELRO",
  // "non-executable stack"); empty when its headers could not be read.
  QStringList missingProtections;
  // What the running code was found to be beside the program's own verdict; none for a file on disk
  // and for most processes.
  SharedValue<RunningCodeNotes> code;

  static SignatureInfo unknown() { return {}; }

  bool operator==(const SignatureInfo&) const = default;
};

size_t qHash(const SignatureInfo& info, size_t seed = 0);

// The distribution whose packages the package verdicts name ("Debian"); "System" until the
// program sets it, once at start before any thread reads it.
const QString& distributionName();
void setDistributionName(const QString& name);

// The short word of a signature: the distribution ("Debian"), "App Store", the team id (or "Developer ID"),
// "Development", "Ad-hoc", "Unsigned", "Unknown". Badges, sort keys and finding evidence share it.
QString signingLabel(const SignatureInfo& signature);
// The long name of a kind: "Distribution package", "App Store", "Developer ID", "Development", …
QString signingLongName(SigningKind kind);
// The long name of a verdict: what this system's packagers make of the kinds ("Third-party package",
// "Local package", "Flatpak", "Snap"), else the kind's long name.
QString signingName(const SignatureInfo& signature);

// A verdict this system gives: a file checked against the package that installed it, with apt's word
// on who packaged it (apple: the distribution; developerID: a third party's archive, its origin as
// team; development: no archive), a Flatpak or Snap app (appStore with its store), a file of no
// package (unsigned) or one that could not be checked (unknown).
bool isPackageVerdict(const SignatureInfo& signature);
// The package as "name version" (the name alone without a version); absent without a package.
std::optional<QString> packageText(const SignatureInfo& signature);
// What a package verdict says of the file's package: "name version", "Not from a package" or "Unknown".
QString packageEvidence(const SignatureInfo& signature);
