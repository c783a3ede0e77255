/*
 * Explains a search result by sorting each process into one of three cases: it matches but a
 * filter hides it, it is visible but fails some terms, or it adds nothing to the diagnosis. The
 * counters gathered in that pass become the term statistics, from which the best term to drop is
 * picked later. The port status is worked out separately from the query alone.
 */
#include "models/ProcessSearchDiagnosis.h"

ProcessSearchDiagnosis ProcessSearchDiagnosis::diagnose(const QList<ProcessEntry>& processes,
                                                        const SearchQuery& query, const SearchContext& context,
                                                        const ProcessFilters& filters,
                                                        const QSet<quint16>& listeningPorts, int previewLimit) {
  ProcessSearchDiagnosis result;
  const qsizetype termCount = query.terms.size();
  QList<int> matched(termCount, 0);
  QList<int> without(termCount, 0);
  QList<bool> holds(termCount, false);

  for (const ProcessEntry& process : processes) {
    QList<ProcessFilter> reasons;
    if (filters.onlyMine && process.uid != filters.myUID) reasons.append(ProcessFilter::onlyMine);
    if (filters.onlyListening && process.listeningPorts.isEmpty()) reasons.append(ProcessFilter::onlyListening);

    int failures = 0;
    // Holds the last failing term, so it names the culprit only when exactly one term failed.
    qsizetype failed = -1;
    for (qsizetype i = 0; i < termCount; ++i) {
      holds[i] = SearchQuery::holds(query.terms[i], process, context);
      if (!holds[i]) {
        ++failures;
        failed = i;
      }
    }

    if (failures == 0) {
      if (reasons.isEmpty()) continue;
      ++result.hiddenCount;
      for (ProcessFilter reason : reasons) ++result.hiddenByFilter[reason];
      // The limit cuts only the preview; the counts above go on.
      if (result.hiddenPreview.size() < previewLimit) result.hiddenPreview.append(HiddenMatch{process, reasons});
    } else if (reasons.isEmpty() && termCount >= 2) {
      // With terms A, B and C, a process failing only B adds one to the matches of A and C and one
      // to the count without B.
      for (qsizetype i = 0; i < termCount; ++i)
        if (holds[i]) ++matched[i];
      if (failures == 1) ++without[failed];
    }
  }

  if (termCount >= 2)
    for (qsizetype i = 0; i < termCount; ++i)
      result.termStats.append(TermStat{query.terms[i], matched[i], without[i]});

  for (const SearchTerm& term : query.terms) {
    if (term.field != SearchField::port || term.negated) continue;
    // Read like the port test reads it, so the status never contradicts the match.
    if (const auto port = SearchQuery::portNumber(term.value))
      result.portStatus = PortStatus{*port, listeningPorts.contains(*port)};
    // Ends at the first such term even if its value is no port number; the status then stays
    // empty.
    break;
  }
  return result;
}

std::optional<std::pair<int, int>> ProcessSearchDiagnosis::bestRemoval() const {
  std::optional<std::pair<int, int>> best;
  // The strict comparison starting from 0 skips zero counts and keeps the earliest on ties: counts
  // 0, 3, 3 give (1, 3).
  for (qsizetype i = 0; i < termStats.size(); ++i)
    if (termStats[i].matchesWithout > (best ? best->second : 0)) best = std::pair{int(i), termStats[i].matchesWithout};
  return best;
}
