#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <optional>
#include <utility>

#include "models/ProcessEntry.h"
#include "models/ProcessFilter.h"
#include "models/SearchContext.h"
#include "models/SearchQuery.h"
#include "models/SearchTerm.h"

// A process that matches every term but is hidden by at least one filter.
struct HiddenMatch {
  ProcessEntry entry;
  QList<ProcessFilter> reasons;  // onlyMine before onlyListening

  qint32 id() const { return entry.pid; }
  bool operator==(const HiddenMatch&) const = default;
};

// Why a process search shows nothing: what the filters hide, which term excludes most, and
// whether the port a port: term names is listening at all.
struct ProcessSearchDiagnosis {
  struct TermStat {
    SearchTerm term;
    int matches = 0;  // visible processes that fail the query but satisfy this term
    int matchesWithout = 0;  // visible processes that fail only this term
    bool operator==(const TermStat&) const = default;
  };
  struct PortStatus {
    quint16 port = 0;
    bool isListening = false;
    bool operator==(const PortStatus&) const = default;
  };

  int hiddenCount = 0;
  QMap<ProcessFilter, int> hiddenByFilter;  // a process hidden by both counts under both
  QList<HiddenMatch> hiddenPreview;  // in process order, at most the preview limit
  QList<TermStat> termStats;  // one per term when the query has two or more, else empty
  std::optional<PortStatus> portStatus;  // of the first non-negated port: term

  // One pass over all processes, each term tested once per process.
  static ProcessSearchDiagnosis diagnose(const QList<ProcessEntry>& processes, const SearchQuery& query,
                                         const SearchContext& context, const ProcessFilters& filters,
                                         const QSet<quint16>& listeningPorts, int previewLimit);

  // The term whose removal would show the most processes: (index, count), only when the count is
  // above 0; the earliest on ties.
  std::optional<std::pair<int, int>> bestRemoval() const;

  bool operator==(const ProcessSearchDiagnosis&) const = default;
};
