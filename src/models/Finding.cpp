/*
 * Builds the identity, texts and hash of a finding from its rule, key and optional title override.
 */
#include "models/Finding.h"

#include <QHashFunctions>

// A rootInbound finding with key "name:foo" gets the id "rootInbound#name:foo", so a change to the
// rule's raw text or the key gives a new identity.
QString Finding::id() const { return toRaw(rule) + QLatin1Char('#') + key; }

QString Finding::title() const { return titleOverride.value_or(::title(rule)); }

// The memory-only case is recognised by its exact title, so the override has to come from
// memoryOnlyTitle().
QString Finding::body() const {
  // The rule's text speaks of a file that changed; code run from memory never was one.
  if (rule == FindingRule::signatureUnverified && titleOverride == memoryOnlyTitle())
    return QStringLiteral(
        "This program runs from memory (a memfd or an unlinked file in memory): no file on disk holds its code, so no "
        "package can vouch for it. Some programs start themselves this way; so does code that wants to leave "
        "nothing on disk to scan. Find out what started it before trusting it.");
  return ::body(rule);
}

QString memoryOnlyTitle() { return QStringLiteral("Executable running from memory only"); }

// Each optional adds has_value() beside its value, so that an absent text and an empty one feed
// the hash differently.
size_t qHash(const Finding& f, size_t seed) {
  seed = qHashMulti(seed, static_cast<int>(f.rule), f.key, f.processName, f.path.value_or(QString()),
                    f.path.has_value(), f.pids, f.subtitle, f.titleOverride.value_or(QString()),
                    f.titleOverride.has_value());
  seed = qHashMulti(seed, f.evidence, f.timestamp.value_or(QDateTime()), f.timestamp.has_value(),
                    f.timestampLabel.value_or(QString()), f.timestampLabel.has_value(),
                    f.firstSeen.value_or(QDateTime()), f.firstSeen.has_value());
  return seed;
}
