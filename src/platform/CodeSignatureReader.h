#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "models/SignatureInfo.h"

// Who signed a running process or an executable on disk, condensed into a SignatureInfo.
// Failures are values, never errors; safe on any thread.
namespace CodeSignatureReader {

// What a code-signing service reports about one piece of code.
struct SigningInformation {
  enum class Status { ok, unsigned_, failed };
  Status status = Status::ok;
  qint32 failureCode = 0;                 // the service's status when failed
  std::optional<QString> failureMessage;  // its message for that status, when it has one
  std::optional<QString> identifier;
  std::optional<QString> teamID;
  std::optional<quint32> flags;
  std::optional<qint64> platformIdentifier;
  QList<std::optional<QString>> certificateSummaries;  // chain order, leaf first
};

// Signature of the running code, else of the file at path, else unknown.
SignatureInfo read(qint32 pid, const std::optional<QString>& path);
// Signature of the file on disk; unknown when it cannot be opened.
SignatureInfo read(const QString& path);
// Condenses what the service reported.
SignatureInfo info(const SigningInformation& information);

}  // namespace CodeSignatureReader
