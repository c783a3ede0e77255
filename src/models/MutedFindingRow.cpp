/*
 * Builds the settings rows for muted finding ids. A row takes its text from the live finding with
 * the same id when there is one; otherwise split() recovers the rule and subject from the id
 * itself, so a mute stays listed after its finding is gone. The finished rows are then ordered by
 * severity and title.
 */
#include "models/MutedFindingRow.h"

#include <algorithm>

#include "models/HomePath.h"

namespace {

struct IdParts {
  std::optional<FindingRule> rule;
  QString subject;
  QString ruleText;  // the rule piece as stored, known or not
};

// "rule#key": leading "#" skipped, the rule up to the next "#", the key after it (which may hold
// "#" itself). One piece: the rule alone, the subject the whole id.
IdParts split(const QString& id) {
  // For "##r#path:/a#b" start is 2 and hash is 3, giving rule text "r" and key "path:/a#b". An id
  // that is empty or all "#" has no rule piece.
  qsizetype start = 0;
  while (start < id.size() && id.at(start) == QLatin1Char('#')) ++start;
  if (start == id.size()) return {std::nullopt, id, {}};
  const qsizetype hash = id.indexOf(QLatin1Char('#'), start);
  const QString first = id.mid(start, hash < 0 ? -1 : hash - start);
  const QString second = hash < 0 ? QString() : id.mid(hash + 1);
  const std::optional<FindingRule> rule = fromRaw<FindingRule>(first);
  // An id like "r#" has an empty key, so the whole id serves as the subject rather than a blank.
  if (!second.isEmpty()) return {rule, second, first};
  return {rule, id, first};
}

QString subjectText(const QString& subject, const QString& home) {
  // Both prefixes are five characters long, which is what mid(5) drops.
  if (subject.startsWith(QLatin1String("path:"))) return abbreviatingHome(subject.mid(5), home);
  if (subject.startsWith(QLatin1String("name:"))) return subject.mid(5);
  return subject;
}

MutedFindingRow rowOf(const QString& id, const QList<Finding>& findings, const QString& home) {
  const auto live = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.id() == id; });
  const IdParts parts = split(id);
  MutedFindingRow row;
  row.id = id;
  if (live != findings.end()) {
    // An empty pid list takes this branch too and shows PID 0, because first() must not be called
    // on an empty list.
    if (live->pids.size() < 2) {
      row.detail = live->processName + QStringLiteral(" \u00B7 PID ") +
                   QString::number(live->pids.isEmpty() ? 0 : live->pids.first());
    } else {
      row.detail = live->processName + QStringLiteral(" \u00B7 ") + QString::number(live->pids.size()) +
                   QStringLiteral(" processes");
    }
    row.title = live->title();
    row.severity = severity(live->rule);
    return row;
  }
  row.detail = subjectText(parts.subject, home);
  // A rule this version does not know (retired, or from a newer one) is named as such, never shown
  // as a raw id.
  if (parts.rule)
    row.title = title(*parts.rule);
  else if (parts.ruleText.isEmpty() || parts.ruleText == id)
    row.title = QStringLiteral("Unknown rule");
  else
    row.title = QStringLiteral("Unknown rule \u201C") + parts.ruleText + QStringLiteral("\u201D");
  if (parts.rule) row.severity = severity(*parts.rule);
  return row;
}

// 9 must stay above every raw severity value for rows without a severity to sort last.
int rank(const std::optional<Severity>& severity) { return severity ? toRaw(*severity) : 9; }

}  // namespace

QList<MutedFindingRow> mutedFindingRows(const QSet<QString>& muted, const QList<Finding>& findings,
                                        const QString& home) {
  QStringList ids(muted.begin(), muted.end());
  // A QSet has no fixed iteration order. Sorting the ids first lets the stable sort below keep id
  // order for rows with equal severity and title, so the list comes out the same each time.
  std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  QList<MutedFindingRow> rows;
  rows.reserve(ids.size());
  for (const QString& id : ids) rows.append(rowOf(id, findings, home));
  std::stable_sort(rows.begin(), rows.end(), [](const MutedFindingRow& a, const MutedFindingRow& b) {
    const int ra = rank(a.severity);
    const int rb = rank(b.severity);
    if (ra != rb) return ra < rb;
    return a.title.compare(b.title) < 0;
  });
  return rows;
}

QString mutedFindingsTitle(qsizetype count) {
  if (count == 0) return QStringLiteral("No findings muted");
  return QString::number(count) + (count == 1 ? QStringLiteral(" finding muted") : QStringLiteral(" findings muted"));
}
