/*
 * Holds the fixed table of triage rules and answers every lookup about them from it. Going from a
 * rule to its raw name, severity, title or body is a direct index by enum value, while going from
 * a raw name back to a rule is a search through the rows. The list of all rules is copied from the
 * same table, so its order is the table's order.
 */
#include "models/FindingRule.h"

#include <array>

namespace {

// One row of the table. Rows must stand in the order of the FindingRule enumerators, because
// entry() uses the enum value as the index and never compares the rule field: rootInbound is 4, so
// it reads the fifth row. A new enumerator needs its row at the same place and a larger array
// size, or the lookup reads another rule's texts or runs past the end.
struct RuleText {
  FindingRule rule;
  const char* raw;
  Severity severity;
  const char* title;
  const char* body;
};

// clang-format off
const std::array<RuleText, 10> kRules{{
    {FindingRule::unsignedExposed, "unsignedExposed", Severity::critical,
     "Unpackaged binary listening on all interfaces",
     "This binary comes from none of the distribution's packages and it accepts connections on every network "
     "interface. Unpackaged code is normal for tools you built yourself; confirm you installed this one "
     "deliberately before leaving it reachable."},
    {FindingRule::signatureUnverified, "signatureUnverified", Severity::critical,
     "Executable could not be verified",
     "The file differs from the one its package installed, or the running image is no longer the file on disk. "
     "A local edit, a partial upgrade and a tampered binary all look the same from here, so treat the "
     "provenance as unknown rather than proven either way."},
    {FindingRule::binaryReplacedWhileRunning, "binaryReplacedWhileRunning", Severity::medium,
     "Executable changed while the process was running",
     "The file backing this running process was written after the process started, and it no longer matches "
     "the running image or its package. A package upgrade that replaced it in place looks exactly like this, "
     "so restart the program: if the finding returns, the binary is worth a closer look."},
    {FindingRule::debugPortExposed, "debugPortExposed", Severity::medium,
     "Debug port exposed to local network",
     "A debugger listening on this port accepts commands that run code inside the process. Bound to a public "
     "interface, anyone on the same network can attach to it. Bind the debugger to 127.0.0.1 instead."},
    {FindingRule::rootInbound, "rootInbound", Severity::medium,
     "Root process with inbound sockets",
     "This process runs as root and accepts connections from outside the machine. Anything it mishandles on "
     "that socket is handled with full system privileges."},
    {FindingRule::newLaunchJob, "newLaunchJob", Severity::medium,
     "Service added recently",
     "A unit or autostart entry that starts this process was written recently, so the process starts again on "
     "its own after a reboot. If you did not install or update this software, the file is worth reading."},
    {FindingRule::volatileLocation, "volatileLocation", Severity::medium,
     "Executable running from a temporary location",
     "The executable lives in a downloads or temporary folder instead of an installed location. Code there is "
     "easy to replace and can vanish on reboot; installed software rarely runs from here."},
    {FindingRule::adhocSigned, "adhocSigned", Severity::low,
     "Binary from no package",
     "The binary was installed by none of the distribution's packages, so nothing links it to a known source. "
     "That is expected for locally compiled tools and worth checking for anything you did not build."},
    {FindingRule::noHardenedRuntime, "noHardenedRuntime", Severity::low,
     "Third-party package binary without full hardening",
     "This binary comes from a third party's package archive and was built without position independence, full "
     "RELRO or a non-executable stack, so a memory bug in it is easier to turn into running code. Ask its vendor "
     "for a hardened build."},
    {FindingRule::exposedListener, "exposedListener", Severity::low,
     "Service reachable from your local network",
     "This service is bound to every interface rather than to localhost, so other machines on your network "
     "can reach it. Bind it to 127.0.0.1 if it is only meant for this computer."},
}};
// clang-format on

const RuleText& entry(FindingRule rule) { return kRules[static_cast<size_t>(rule)]; }

}  // namespace

// The raw name is part of Finding::id(), which keys the history records, so renaming one makes
// known findings count as new.
QString toRaw(FindingRule rule) { return QString::fromLatin1(entry(rule).raw); }

template <>
std::optional<FindingRule> fromRaw<FindingRule, QString>(const QString& raw) {
  // The match is exact and case-sensitive: "rootInbound" gives its rule, "RootInbound" gives
  // nullopt.
  for (const auto& rule : kRules)
    if (raw == QLatin1String(rule.raw)) return rule.rule;
  return std::nullopt;
}

const QList<FindingRule>& allFindingRules() {
  // Filled on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const QList<FindingRule> all = [] {
    QList<FindingRule> rules;
    for (const auto& rule : kRules) rules << rule.rule;
    return rules;
  }();
  return all;
}

Severity severity(FindingRule rule) { return entry(rule).severity; }
// Read as UTF-8, unlike the raw names, so the wording may use characters outside Latin-1.
QString title(FindingRule rule) { return QString::fromUtf8(entry(rule).title); }
QString body(FindingRule rule) { return QString::fromUtf8(entry(rule).body); }
