#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// The distribution this machine runs, from os-release (/etc/os-release, else /usr/lib/os-release).
namespace OSRelease {

// The unquoted value of one KEY=value line; absent when the key is missing.
std::optional<QString> field(QByteArrayView text, QByteArrayView key);
// NAME without a trailing " GNU/Linux" or " Linux" ("Debian GNU/Linux" -> "Debian"); "System" when absent.
QString shortName(QByteArrayView text);
// NAME as it stands; "System" when absent.
QString fullName(QByteArrayView text);

// This machine's, read once.
QString distributionName();
QString distributionFullName();

}  // namespace OSRelease
