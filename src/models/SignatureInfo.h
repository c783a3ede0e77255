#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "models/RawValue.h"

enum class SigningKind { apple, appStore, developerID, development, adhoc, unsigned_, unknown };

QString toRaw(SigningKind kind);
template <>
std::optional<SigningKind> fromRaw<SigningKind, QString>(const QString& raw);

struct SignatureInfo {
  SigningKind kind = SigningKind::unknown;
  std::optional<QString> identifier;
  std::optional<QString> teamID;
  QStringList authorities;  // leaf first
  bool hardenedRuntime = false;
  bool isPlatformBinary = false;
  std::optional<QString> error;  // only with kind unknown

  static SignatureInfo unknown() { return {}; }

  bool operator==(const SignatureInfo&) const = default;
};

size_t qHash(const SignatureInfo& info, size_t seed = 0);

// The short word of a signature: the distribution ("Debian"), "App Store", the team id (or "Developer ID"),
// "Development", "Ad-hoc", "Unsigned", "Unknown". Badges, sort keys and finding evidence share it.
QString signingLabel(const SignatureInfo& signature);
// The long name of a kind: "<distribution> package", "Mac App Store", "Developer ID", "Apple Development", …
QString signingLongName(SigningKind kind);
