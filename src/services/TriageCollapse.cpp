// Findings about the same program merged into one, and the order they are shown in.
#include <QHash>
#include <QSet>

#include <algorithm>

#include "services/TriageRules.h"

namespace TriageRules {

namespace {

constexpr int kListedEvidenceValues = 4;
constexpr int kListedPids = 3;
const QString kSummarySeparator = QStringLiteral(" \u00B7 ");

}  // namespace

// Groups findings by id and keeps the groups in the order their first member appeared. The hash
// holds indexes into groups, which stay valid while that list grows.
QList<Finding> collapse(const QList<Finding>& findings) {
  QHash<QString, qsizetype> groupOf;
  QList<QList<Finding>> groups;
  for (const auto& finding : findings) {
    const QString id = finding.id();
    const auto found = groupOf.constFind(id);
    if (found == groupOf.constEnd()) {
      groupOf.insert(id, groups.size());
      groups.append({finding});
    } else {
      groups[*found] << finding;
    }
  }

  QList<Finding> result;
  result.reserve(groups.size());
  for (const auto& members : groups) {
    // A finding that stands alone keeps its own subtitle and its evidence in full, without the cap
    // on listed values.
    if (members.size() == 1) {
      result << members.first();
      continue;
    }
    // Fields not rebuilt below, such as the rule and the process name, come from the first member.
    Finding merged = members.first();
    merged.pids.clear();
    std::optional<QDateTime> earliest;
    for (const auto& member : members) {
      merged.pids << member.pids;
      // Members without a timestamp are passed over; the merged one has none only if no member
      // has.
      if (member.timestamp && (!earliest || *member.timestamp < *earliest)) earliest = member.timestamp;
    }
    // Sorted before summary, which lists the first few, and so that sorted later breaks ties by
    // the lowest PID.
    std::sort(merged.pids.begin(), merged.pids.end());
    merged.timestamp = earliest;
    merged.evidence = mergeEvidence(members);
    merged.subtitle = summary(merged.processName, merged.pids);
    result << merged;
  }
  return result;
}

QList<Evidence> mergeEvidence(const QList<Finding>& members) {
  // Keeps labels in the order first met, which the hash would lose.
  QStringList labels;
  QHash<QString, QStringList> values;
  QSet<Evidence> seen;  // a program with many processes repeats most values
  for (const auto& member : members) {
    for (const auto& evidence : member.evidence) {
      auto found = values.find(evidence.label);
      if (found == values.end()) {
        labels << evidence.label;
        found = values.insert(evidence.label, {});
      }
      if (!seen.contains(evidence)) {
        seen.insert(evidence);
        *found << evidence.value;
      }
    }
  }

  QList<Evidence> result;
  result.reserve(labels.size());
  for (const auto& label : labels) {
    const QStringList& all = values[label];
    QString value;
    // Four values are listed in full; of six, the first four are followed by "+2 more".
    if (all.size() <= kListedEvidenceValues)
      value = all.join(QStringLiteral(", "));
    else
      value = all.first(kListedEvidenceValues).join(QStringLiteral(", ")) + QStringLiteral(" +") +
              QString::number(all.size() - kListedEvidenceValues) + QStringLiteral(" more");
    result << Evidence{label, value};
  }
  return result;
}

QString summary(const QString& name, const QList<qint32>& pids) {
  QStringList shown;
  // Five PIDs from 10 to 14 are shown as "10, 11, 12, …", while the count still says 5.
  for (qsizetype i = 0; i < pids.size() && i < kListedPids; ++i) shown << QString::number(pids[i]);
  QString listed = shown.join(QStringLiteral(", "));
  if (pids.size() > kListedPids) listed += QStringLiteral(", \u2026");
  return name + kSummarySeparator + QString::number(pids.size()) + QStringLiteral(" processes \u00B7 PIDs ") + listed;
}

QList<Finding> sorted(QList<Finding> findings) {
  // Stable, so findings equal in every key keep their input order. The keys are severity, time,
  // name without regard to case, then first PID.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    const Severity sa = severity(a.rule);
    const Severity sb = severity(b.rule);
    if (sa != sb) return sa < sb;
    // Later first; no timestamp counts as the most distant past.
    if (a.timestamp != b.timestamp) {
      // One side without a timestamp goes after the other. The two tests give opposite answers
      // when a and b are swapped, as the sort requires.
      if (!a.timestamp) return false;
      if (!b.timestamp) return true;
      if (*a.timestamp != *b.timestamp) return *a.timestamp > *b.timestamp;
    }
    const QString na = a.processName.toLower();
    const QString nb = b.processName.toLower();
    if (na != nb) return na < nb;
    // An empty PID list counts as 0 and needs no check of its own.
    return a.pids.value(0, 0) < b.pids.value(0, 0);
  });
  return findings;
}

}  // namespace TriageRules
