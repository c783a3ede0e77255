#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "models/Finding.h"
#include "models/Severity.h"

// One muted finding as the settings list shows it: from the live finding when the store has it,
// else from the text of its id.
struct MutedFindingRow {
  QString id;
  QString title;
  QString detail;
  std::optional<Severity> severity;  // none: the id names no known rule

  bool operator==(const MutedFindingRow&) const = default;
};

// The rows of the muted ids: sorted by id (plain comparison), then stably by severity
// (critical, medium, low, none) and title. A home folder leading a path is written "~".
QList<MutedFindingRow> mutedFindingRows(const QSet<QString>& muted, const QList<Finding>& findings,
                                        const QString& home);

// The header of the muted list: "No findings muted", "1 finding muted", "3 findings muted".
QString mutedFindingsTitle(qsizetype count);
