/*
 * Turns one report of a code-signing service into a SignatureInfo. The status is settled first: an
 * unsigned or failed report returns early, while a successful one has its fields copied and is
 * then classified by an ordered chain in which the first matching rule wins. Nothing is kept
 * between calls.
 */
#include "platform/CodeSignatureReader.h"

namespace CodeSignatureReader {

namespace {
constexpr quint32 kAdhocFlag = 0x2;
constexpr quint32 kRuntimeFlag = 0x10000;
}  // namespace

SignatureInfo info(const SigningInformation& information) {
  SignatureInfo result;
  switch (information.status) {
    case SigningInformation::Status::unsigned_:
      result.kind = SigningKind::unsigned_;
      return result;
    case SigningInformation::Status::failed:
      // Without a message the number itself is shown: a failureCode of -50 gives "OSStatus -50".
      // The kind stays at SignatureInfo's default.
      result.error = information.failureMessage.value_or(QStringLiteral("OSStatus ") +
                                                         QString::number(information.failureCode));
      return result;
    case SigningInformation::Status::ok:
      break;
  }

  const quint32 flags = information.flags.value_or(0);
  const qint64 platform = information.platformIdentifier.value_or(0);
  result.identifier = information.identifier;
  result.teamID = information.teamID;
  // Absent summaries are skipped, so the leaf below is the first summary present, not necessarily
  // the first entry of the chain.
  for (const auto& summary : information.certificateSummaries)
    if (summary) result.authorities.append(*summary);
  result.hardenedRuntime = (flags & kRuntimeFlag) != 0;
  result.isPlatformBinary = platform != 0;

  const QString leaf = result.authorities.isEmpty() ? QString() : result.authorities.first();
  // Order decides here: flags 0x10002 with a non-zero platform give adhoc, though hardenedRuntime
  // is set too. An identifier alone, with zero flags and platform, falls through to the adhoc rule
  // near the end.
  if (!result.identifier && result.authorities.isEmpty() && flags == 0)
    result.kind = SigningKind::unsigned_;
  else if (flags & kAdhocFlag)
    result.kind = SigningKind::adhoc;
  else if (platform != 0)
    result.kind = SigningKind::apple;
  else if (leaf.endsWith(QLatin1String("Software Signing")))
    result.kind = SigningKind::apple;
  else if (leaf.startsWith(QLatin1String("Apple Code Signing")))
    result.kind = SigningKind::apple;
  else if (leaf.startsWith(QLatin1String("Apple Mac OS Application Signing")))
    result.kind = SigningKind::appStore;
  else if (leaf.startsWith(QLatin1String("Developer ID Application")))
    result.kind = SigningKind::developerID;
  else if (leaf.startsWith(QLatin1String("Apple Development")) || leaf.startsWith(QLatin1String("Mac Developer")))
    result.kind = SigningKind::development;
  else if (!result.authorities.isEmpty())
    result.kind = SigningKind::unknown;
  else if (result.identifier)
    result.kind = SigningKind::adhoc;
  else
    result.kind = SigningKind::unsigned_;
  return result;
}

}  // namespace CodeSignatureReader
