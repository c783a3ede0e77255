/*
 * Turns a signature verdict into words: the raw kind name, a short label, a long name and the
 * package text. Whether a verdict came from a package check is read off which fields are filled,
 * and the label and name functions ask that test so one kind can be worded in two ways. The
 * distribution name is shared mutable state without a lock, so it has to be set before other
 * threads ask for labels.
 */
#include "models/SignatureInfo.h"

#include <QHashFunctions>
#include <array>


namespace {
// The name lives in a function so that it is built at first use, whatever the order of static
// initialisation. The setter assigns through the returned reference.
QString& distribution() {
  static QString name = QStringLiteral("System");
  return name;
}

struct KindName {
  SigningKind kind;
  const char* raw;
};
// One table serves both directions. A new kind needs a row here and a larger count; without the
// row toRaw falls back to "unknown" and the kind is lost on the way back.
constexpr std::array<KindName, 7> kKindNames{{
    {SigningKind::apple, "apple"},
    {SigningKind::appStore, "appStore"},
    {SigningKind::developerID, "developerID"},
    {SigningKind::development, "development"},
    {SigningKind::adhoc, "adhoc"},
    {SigningKind::unsigned_, "unsigned"},
    {SigningKind::unknown, "unknown"},
}};
}  // namespace

QString toRaw(SigningKind kind) {
  for (const auto& entry : kKindNames)
    if (entry.kind == kind) return QString::fromLatin1(entry.raw);
  return QStringLiteral("unknown");
}

template <>
std::optional<SigningKind> fromRaw<SigningKind, QString>(const QString& raw) {
  // The comparison is exact, case included: "appStore" is found, "appstore" gives none.
  for (const auto& entry : kKindNames)
    if (raw == QLatin1String(entry.raw)) return entry.kind;
  return std::nullopt;
}

size_t qHash(const SignatureInfo& info, size_t seed) {
  // Each optional of the signature goes in as its text plus its presence, so absent and empty hash
  // apart. The code notes go in by content, not by pointer, because equality compares them by
  // value and equal signatures must hash alike.
  return qHashMulti(seed, static_cast<int>(info.kind), info.identifier.value_or(QString()),
                    info.identifier.has_value(), info.teamID.value_or(QString()), info.teamID.has_value(),
                    info.authorities, info.hardenedRuntime, info.missingProtections, info.isPlatformBinary,
                    info.error.value_or(QString()), info.error.has_value(), info.packageVersion.value_or(QString()),
                    info.packageVersion.has_value(), info.store.value_or(QString()), info.store.has_value(),
                    info.code ? info.code->image.value_or(QString()) : QString(),
                    info.code ? info.code->loader.value_or(QString()) : QString(),
                    info.code ? info.code->foreignCode : QStringList());
}

const QString& distributionName() { return distribution(); }

void setDistributionName(const QString& name) { distribution() = name; }

QString signingLabel(const SignatureInfo& signature) {
  switch (signature.kind) {
    case SigningKind::apple: return distributionName();  // the system vendor here
    case SigningKind::appStore: return signature.store.value_or(QStringLiteral("App Store"));
    case SigningKind::developerID: return signature.teamID.value_or(QStringLiteral("Developer ID"));
    case SigningKind::development:
      return isPackageVerdict(signature) ? QStringLiteral("Local package") : QStringLiteral("Development");
    case SigningKind::adhoc: return QStringLiteral("Ad-hoc");
    case SigningKind::unsigned_: return QStringLiteral("No package");  // nothing here is signed
    case SigningKind::unknown: return QStringLiteral("Unknown");
  }
  // Reached only by a value that is no enumerator. Without a default case the compiler can warn
  // when a new kind is not handled.
  return QStringLiteral("Unknown");
}

QString signingName(const SignatureInfo& signature) {
  // Only package verdicts are renamed. The kinds left to the default case keep their long name,
  // which already speaks of packages or says unknown.
  if (isPackageVerdict(signature)) {
    switch (signature.kind) {
      case SigningKind::appStore: return signature.store.value_or(QStringLiteral("App Store"));
      case SigningKind::developerID: return QStringLiteral("Third-party package");
      case SigningKind::development: return QStringLiteral("Local package");
      default: break;
    }
  }
  return signingLongName(signature.kind);
}

QString signingLongName(SigningKind kind) {
  switch (kind) {
    case SigningKind::apple: return QStringLiteral("Distribution package");
    case SigningKind::appStore: return QStringLiteral("App Store");
    case SigningKind::developerID: return QStringLiteral("Developer ID");
    case SigningKind::development: return QStringLiteral("Development");
    case SigningKind::adhoc: return QStringLiteral("Ad-hoc");
    case SigningKind::unsigned_: return QStringLiteral("No package");  // nothing here is signed
    case SigningKind::unknown: return QStringLiteral("Unknown");
  }
  return QStringLiteral("Unknown");
}

bool isPackageVerdict(const SignatureInfo& signature) {
  switch (signature.kind) {
    case SigningKind::apple:
    case SigningKind::unsigned_:
    case SigningKind::unknown: return !signature.teamID;
    // A third-party archive's origin stands as its only authority; a local package has none.
    case SigningKind::developerID:
      // Team "Example" with the authorities {"Example"} passes; with no authority or a second one
      // it fails. The team is tested first because reading an empty optional is undefined.
      return signature.teamID && signature.authorities == QStringList{*signature.teamID};
    // An identifier only has to be present here; an empty one still counts.
    case SigningKind::development: return !signature.teamID && signature.authorities.isEmpty() && signature.identifier;
    case SigningKind::appStore: return signature.store.has_value();
    case SigningKind::adhoc: break;
  }
  return false;
}

std::optional<QString> packageText(const SignatureInfo& signature) {
  // An unsigned verdict has no package text even when an identifier is set.
  if (signature.kind == SigningKind::unsigned_ || !signature.identifier || signature.identifier->isEmpty())
    return std::nullopt;
  // Identifier "foo" with version "1.2" gives "foo 1.2"; an absent or empty version leaves no
  // trailing space.
  if (!signature.packageVersion || signature.packageVersion->isEmpty()) return *signature.identifier;
  return *signature.identifier + QLatin1Char(' ') + *signature.packageVersion;
}

QString packageEvidence(const SignatureInfo& signature) {
  // Asked first because packageText gives none both for unsigned files and for a missing
  // identifier, and only the latter may read "Unknown".
  if (signature.kind == SigningKind::unsigned_) return QStringLiteral("Not from a package");
  return packageText(signature).value_or(QStringLiteral("Unknown"));
}
