/*
 * Reduces a process, port, finding or launch item to one common description, and derives a cache
 * key from it. The factories pass names and paths through the one-line cleaner and shorten the
 * home folder in paths. The keys are built from these cleaned fields, so a change to the cleaning
 * changes the keys too.
 */
#include "models/ExplainSubject.h"

#include <QStringList>

#include "models/HomePath.h"
#include "models/OneLineText.h"

namespace {

// Keeps an absent text absent instead of turning it into an empty one.
std::optional<QString> cleaned(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return OneLineText::cleaned(*text);
}

// The home folder is replaced before cleaning, while the path still has its original characters to
// compare.
std::optional<QString> shortened(const std::optional<QString>& path, const QString& home) {
  if (!path) return std::nullopt;
  return OneLineText::cleaned(abbreviatingHome(*path, home));
}

// Without a signature the subject's three signing fields stay as they were.
void takeSignature(ExplainSubject& subject, const std::optional<SignatureInfo>& signature) {
  if (!signature) return;
  subject.signatureKind = signingName(*signature);
  subject.teamID = cleaned(signature->teamID);
  subject.identifier = cleaned(signature->identifier);
}

// An empty text counts as missing, so it adds no blank part to a key.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

ExplainSubject ExplainSubject::process(const ProcessEntry& entry, const QString& home) {
  ExplainSubject s;
  s.kind.type = Kind::Type::process;
  s.name = OneLineText::cleaned(entry.name);
  s.path = shortened(entry.path, home);
  takeSignature(s, entry.signature);
  return s;
}

ExplainSubject ExplainSubject::port(const PortEntry& port, const std::optional<ProcessEntry>& owner,
                                    const QString& home) {
  ExplainSubject s;
  s.kind.type = Kind::Type::port;
  s.kind.number = port.localPort;
  s.kind.proto = OneLineText::cleaned(port.proto);
  s.name = OneLineText::cleaned(port.processName);
  // The port row supplies the name; path and signature come from the owner and stay unset without
  // one.
  if (owner) {
    s.path = shortened(owner->path, home);
    takeSignature(s, owner->signature);
  }
  return s;
}

ExplainSubject ExplainSubject::finding(const Finding& finding, const std::optional<ProcessEntry>& owner,
                                       const QString& home) {
  ExplainSubject s;
  s.kind.type = Kind::Type::finding;
  s.kind.rule = OneLineText::cleaned(finding.title());
  s.name = OneLineText::cleaned(finding.processName);
  // The path is the finding's own, even when an owner is given; the owner adds only the signature.
  s.path = shortened(finding.path, home);
  if (owner) takeSignature(s, owner->signature);
  return s;
}

ExplainSubject ExplainSubject::launchItem(const LaunchItem& item, const QString& home) {
  ExplainSubject s;
  s.kind.type = Kind::Type::launchItem;
  s.kind.isDaemon = item.kind == LaunchItemKind::daemon;
  s.name = OneLineText::cleaned(item.label);
  s.path = shortened(item.program, home);
  takeSignature(s, item.signature);
  return s;
}

// The protocol is lower-cased, so TCP on 443 gives "port-tcp-443" however the row spells it.
QString ExplainSubject::kindKey() const {
  switch (kind.type) {
    case Kind::Type::port:
      return QStringLiteral("port-") + kind.proto.toLower() + QLatin1Char('-') + QString::number(kind.number);
    case Kind::Type::finding: return QStringLiteral("finding");
    case Kind::Type::launchItem: return kind.isDaemon ? QStringLiteral("launch-daemon") : QStringLiteral("launch-agent");
    case Kind::Type::process: break;
  }
  return QStringLiteral("process");
}

// Joins the kind, the signing identity and the name. Identifier "org.demo", team "T1" and name
// "demo" give "process|org.demo|T1|demo". With neither identifier nor team, the path takes their
// place, or the name if there is no path.
QString ExplainSubject::cacheKey() const {
  QStringList parts{kindKey()};
  bool identified = false;
  for (const auto& field : {identifier, teamID})
    if (present(field)) {
      parts.append(*field);
      identified = true;
    }
  // A signed subject is keyed without its path, so moving the program keeps its key; an unsigned
  // one has only its location to tell it from a namesake.
  if (identified)
    parts.append(name);
  else
    parts.append(present(path) ? *path : name);
  return parts.join(QLatin1Char('|'));
}
