#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/Evidence.h"
#include "models/Finding.h"
#include "models/LaunchJobInfo.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"

// Turns one refresh's processes, port rows and launch jobs into findings. Pure apart from one
// modification-date read per process with a signature error and the home folder.
namespace TriageRules {

const QSet<quint16>& debugPorts();
// A listener on one of these counts as exposed only when it is not UDP.
const QSet<quint16>& discoveryPorts();
// Tried in order: ~/Downloads/, the temporary folders. The home folder is read once, on first use.
QStringList volatilePrefixes();
const QStringList& toolchainMarkers();

// Replaces the real user's home folder in volatilePrefixes() (tests); nullopt goes back to it.
void setHomeDirectory(const std::optional<QString>& home);

// The findings of every process but `skipping`, collapsed and in display order.
QList<Finding> evaluate(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports,
                        const QHash<qint32, LaunchJobInfo>& jobs, const QDateTime& now, qint32 skipping);

// True when the path contains one of toolchainMarkers() (case-sensitive); false without a path.
bool isToolchain(const std::optional<QString>& path);

// Display order: severity, later timestamp first, lower-case name, first pid. Stable.
QList<Finding> sorted(QList<Finding> findings);

// Building blocks of evaluate(), visible for tests.
QString signingEvidence(SigningKind kind);
QString subtitle(const ProcessEntry& process, const std::optional<QString>& detail);
QString list(const QList<PortEntry>& rows);
std::optional<QDateTime> executableModified(const std::optional<QString>& path);
QList<Finding> collapse(const QList<Finding>& findings);
QList<Evidence> mergeEvidence(const QList<Finding>& members);
QString summary(const QString& name, const QList<qint32>& pids);

}  // namespace TriageRules
