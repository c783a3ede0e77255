// The rules about the code a process runs and who may reach it: unpackaged or unverified code,
// debugger ports, root listeners, missing hardening.
#include <QString>

#include "models/Loopback.h"
#include "platform/CodeSignatureReader.h"
#include "services/Format.h"
#include "services/TriageJudged.h"
#include "services/TriageRules.h"

namespace TriageRules::detail {

namespace {

QString orNone(const std::optional<QString>& text) { return text.value_or(QStringLiteral("None")); }

bool isUnsignedOrAdhoc(SigningKind kind) { return kind == SigningKind::adhoc || kind == SigningKind::unsigned_; }

// Not the system's own code: neither from its packages (kind apple) nor a platform binary.
bool isThirdParty(const SignatureInfo& signature) {
  return signature.kind != SigningKind::apple && !signature.isPlatformBinary;
}

}  // namespace

void evaluateProcess(const ProcessEntry& p, const QList<PortEntry>& listening, const QHash<qint32, LaunchJobInfo>& jobs,
                     const QDateTime& now, const QStringList& prefixes,
                     const QHash<QString, std::optional<QDateTime>>& executableDates, QList<Finding>& out) {
  QList<PortEntry> offHost;
  QList<PortEntry> exposed;
  for (const auto& row : listening) {
    if (isLoopback(row.localAddress)) continue;
    offHost << row;
    if (row.proto == QLatin1String("UDP") && discoveryPorts().contains(row.localPort)) continue;
    exposed << row;
  }

  // A packaged interpreter is judged by what it runs: its script, or its inline code.
  const Judged code = judged(p);
  Builder make(p, code, out);
  const std::optional<SignatureInfo>& sig = code.signature;
  const QList<Evidence> script = scriptRows(code);
  const QString user = p.user;
  bool raisedUnsignedExposed = false;
  bool raisedDebugPort = false;

  // 1. Unsigned or ad-hoc code reachable from the network. Code no package vouches for, whatever
  // packaged file its process names, is reachable unpackaged code as much as a program built here.
  if (sig && (isUnsignedOrAdhoc(sig->kind) || CodeSignatureReader::unvouched(*sig)) && !exposed.isEmpty()) {
    raisedUnsignedExposed = true;
    QList<Evidence> evidence{signatureRow(code)};
    evidence << script;
    evidence << Evidence{QStringLiteral("Listening on"), list(exposed)} << Evidence{QStringLiteral("User"), user};
    make.add(FindingRule::unsignedExposed, endpoint(exposed.first()), evidence);
  }

  // 2. A signature that could not be read; a file written after the start means it was replaced. A
  // container whose packages cannot be read is no sign of tampering: its code stays third-party.
  if (sig && sig->error && *sig->error != *CodeSignatureReader::unreadableRoot().error) {
    std::optional<QDateTime> replaced;
    const std::optional<QString> dated = datedPath(p);
    const std::optional<QDateTime> modified = dated ? executableDates.value(*dated) : std::nullopt;
    if (modified && *modified > p.startTime) replaced = modified;
    QList<Evidence> evidence{{QStringLiteral("Reported"), *sig->error}};
    if (replaced) evidence << Evidence{QStringLiteral("Executable Written"), Format::dateTime(*replaced)};
    evidence << script << signatureRow(*sig) << Evidence{QStringLiteral("User"), user};
    if (replaced)
      make.add(FindingRule::binaryReplacedWhileRunning, std::nullopt, evidence, replaced,
               QStringLiteral("Executable written"));
    else if (*sig->error == *CodeSignatureReader::memoryImage().error)
      make.add(FindingRule::signatureUnverified, std::nullopt, evidence, std::nullopt, std::nullopt,
               memoryOnlyTitle());
    else
      make.add(FindingRule::signatureUnverified, std::nullopt, evidence);
  }

  // 3. A debugger port off the loopback interface.
  for (const auto& row : exposed) {
    if (!debugPorts().contains(row.localPort)) continue;
    raisedDebugPort = true;
    make.add(FindingRule::debugPortExposed, endpoint(row),
             {{QStringLiteral("Debug port"), QString::number(row.localPort)},
              {QStringLiteral("Bound to"), endpoint(row)},
              {QStringLiteral("Protocol"), row.proto},
              {QStringLiteral("User"), user}});
    break;
  }

  // 4. Third-party code running as root with off-host listeners (discovery ports included).
  if (p.uid == 0 && sig && isThirdParty(*sig) && !offHost.isEmpty()) {
    QList<Evidence> evidence{{QStringLiteral("User"), user + QStringLiteral(" (0)")},
                             {QStringLiteral("Listening on"), list(offHost)},
                             signatureRow(code)};
    evidence << script;
    make.add(FindingRule::rootInbound, endpoint(offHost.first()), evidence);
  }

  // 5 and 6: the unit that started it, and where its code lies.
  evaluateOrigin(p, code, jobs, now, prefixes, make);

  // 7. Unsigned or ad-hoc code that is not a developer's own toolchain. A script is left to the
  // rules about where it lies and who may reach it: most scripts come from no package.
  if (!code.script && sig && isUnsignedOrAdhoc(sig->kind) && exposed.isEmpty() && !isToolchain(p.path)) {
    if (isPackageVerdict(*sig))
      make.add(FindingRule::adhocSigned, std::nullopt, {signatureRow(*sig), {QStringLiteral("User"), user}});
    else
      make.add(FindingRule::adhocSigned, std::nullopt,
               {signatureRow(*sig), {QStringLiteral("Identifier"), orNone(sig->identifier)}});
  }

  // 8. A third party's package (Developer ID's counterpart) built without full hardening.
  // A package's file is judged by its ELF headers: one without them (a script) lacks nothing.
  if (sig && sig->kind == SigningKind::developerID && !sig->hardenedRuntime &&
      (!isPackageVerdict(*sig) || !sig->missingProtections.isEmpty())) {
    make.add(FindingRule::noHardenedRuntime, std::nullopt,
             {signatureRow(*sig), sig->missingProtections.isEmpty()
                                      ? Evidence{QStringLiteral("Hardening"), QStringLiteral("No")}
                                      : Evidence{QStringLiteral("Missing"), sig->missingProtections.join(QStringLiteral(", "))}});
  }

  // 9. Any other third-party listener on every interface.
  if (!raisedUnsignedExposed && !raisedDebugPort && sig && isThirdParty(*sig) && !exposed.isEmpty()) {
    QList<Evidence> evidence{{QStringLiteral("Listening on"), list(exposed)}, signatureRow(code)};
    evidence << script << Evidence{QStringLiteral("User"), user};
    make.add(FindingRule::exposedListener, endpoint(exposed.first()), evidence);
  }
}

}  // namespace TriageRules::detail
