#include <gtest/gtest.h>

#include "models/ProcessSearchDiagnosis.h"

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

ProcessEntry process(qint32 pid, quint32 uid, const char* user, const char* name, QList<quint16> tcpPorts = {}) {
  ProcessEntry e;
  e.pid = pid;
  e.uid = uid;
  e.user = s(user);
  e.name = s(name);
  for (quint16 port : tcpPorts) e.listeningPorts.append({s("TCP"), port});
  return e;
}

ProcessSearchDiagnosis diagnose(const QList<ProcessEntry>& processes, const char* text, ProcessFilters filters = {},
                                QSet<quint16> listening = {}, int previewLimit = 5) {
  SearchContext context;
  for (const auto& p : processes) context.byPid.insert(p.pid, p);
  return ProcessSearchDiagnosis::diagnose(processes, SearchQuery::parse(s(text)), context, filters, listening,
                                          previewLimit);
}

QList<qint32> previewPids(const ProcessSearchDiagnosis& d) {
  QList<qint32> pids;
  for (const auto& m : d.hiddenPreview) pids.append(m.id());
  return pids;
}

using PF = ProcessFilter;
using Stat = ProcessSearchDiagnosis::TermStat;
using Port = ProcessSearchDiagnosis::PortStatus;

TEST(ProcessSearchDiagnosisTest, OtherUsersMatchesHiddenByOnlyMine) {
  QList<ProcessEntry> processes{process(10, 501, "me", "zsh")};
  for (qint32 pid = 100; pid < 107; ++pid) processes.append(process(pid, 0, "root", "node"));
  processes.append(process(200, 501, "me", "vim"));

  const auto d = diagnose(processes, "name:node", {true, false, 501});
  EXPECT_EQ(d.hiddenCount, 7);
  EXPECT_EQ(d.hiddenByFilter, (QMap<PF, int>{{PF::onlyMine, 7}}));
  EXPECT_EQ(previewPids(d), (QList<qint32>{100, 101, 102, 103, 104}));
  for (const auto& m : d.hiddenPreview) EXPECT_EQ(m.reasons, QList<PF>{PF::onlyMine});
  EXPECT_TRUE(d.termStats.isEmpty());  // one term
  EXPECT_EQ(d.bestRemoval(), std::nullopt);
  EXPECT_EQ(d.portStatus, std::nullopt);

  EXPECT_EQ(previewPids(diagnose(processes, "name:node", {true, false, 501}, {}, 2)), (QList<qint32>{100, 101}));
  EXPECT_TRUE(diagnose(processes, "name:node", {true, false, 501}, {}, 0).hiddenPreview.isEmpty());
}

TEST(ProcessSearchDiagnosisTest, EachFilterAndBothHide) {
  const QList<ProcessEntry> processes{
      process(1, 0, "root", "daemon-a"),  // another user's, no port: both filters
      process(2, 501, "me", "daemon-b"),  // mine, no port: only listening
      process(3, 0, "root", "daemon-c", {80}),  // another user's, listening: only mine
      process(4, 501, "me", "daemon-d", {8080}),  // visible
      process(5, 0, "root", "other"),  // fails the term: not counted anywhere
  };
  const auto both = diagnose(processes, "daemon", {true, true, 501});
  EXPECT_EQ(both.hiddenCount, 3);
  EXPECT_EQ(both.hiddenByFilter, (QMap<PF, int>{{PF::onlyMine, 2}, {PF::onlyListening, 2}}));
  ASSERT_EQ(both.hiddenPreview.size(), 3);
  EXPECT_EQ(both.hiddenPreview[0].entry, processes[0]);
  EXPECT_EQ(both.hiddenPreview[0].reasons, (QList<PF>{PF::onlyMine, PF::onlyListening}));
  EXPECT_EQ(both.hiddenPreview[1].reasons, QList<PF>{PF::onlyListening});
  EXPECT_EQ(both.hiddenPreview[2].reasons, QList<PF>{PF::onlyMine});

  const auto listeningOnly = diagnose(processes, "daemon", {false, true, 501});
  EXPECT_EQ(listeningOnly.hiddenCount, 2);
  EXPECT_EQ(listeningOnly.hiddenByFilter, (QMap<PF, int>{{PF::onlyListening, 2}}));
  EXPECT_EQ(previewPids(listeningOnly), (QList<qint32>{1, 2}));

  const auto noFilters = diagnose(processes, "daemon");
  EXPECT_EQ(noFilters.hiddenCount, 0);
  EXPECT_TRUE(noFilters.hiddenByFilter.isEmpty());
  EXPECT_TRUE(noFilters.hiddenPreview.isEmpty());

  // A query without terms matches everything: the filters alone hide.
  const auto empty = diagnose(processes, "", {true, false, 501});
  EXPECT_EQ(empty.hiddenCount, 3);
  EXPECT_TRUE(empty.termStats.isEmpty());
}

TEST(ProcessSearchDiagnosisTest, TermStatsAndBestRemoval) {
  QList<ProcessEntry> processes{
      process(1, 0, "root", "systemd"),
      process(70, 0, "root", "postgres", {5432}),
      process(90, 501, "me", "zsh"),
  };
  const auto d = diagnose(processes, "port:5432 user:postgres", {}, {5432});
  EXPECT_EQ(d.termStats, (QList<Stat>{{SearchQuery::term(s("port:5432")).value(), 1, 0},
                                      {SearchQuery::term(s("user:postgres")).value(), 0, 1}}));
  EXPECT_EQ(d.bestRemoval(), (std::pair{1, 1}));
  EXPECT_EQ(d.portStatus, (Port{5432, true}));
  EXPECT_EQ(d.hiddenCount, 0);

  // A process that fails one term counts only while no filter hides it.
  processes.append(process(92, 502, "postgres", "pg"));
  const auto open = diagnose(processes, "port:5432 user:postgres", {}, {5432});
  EXPECT_EQ(open.termStats[0].matchesWithout, 1);
  EXPECT_EQ(open.termStats[1].matches, 1);
  const auto mine = diagnose(processes, "port:5432 user:postgres", {true, false, 0}, {5432});
  EXPECT_EQ(mine.termStats, d.termStats);
  EXPECT_EQ(mine.hiddenCount, 0);  // it fails a term, so it is no hidden match either

  // Negated terms hold when their test fails.
  processes.append(process(91, 502, "bob", "postgres-helper"));
  const auto negated = diagnose(processes, "name:post -user:root user:bob");
  // systemd fails all three; postgres fails the two user terms; zsh fails name and user:bob;
  // pg fails name and user:bob; postgres-helper holds all three and is a visible match.
  EXPECT_EQ(negated.termStats[0].matches, 1);
  EXPECT_EQ(negated.termStats[1].matches, 2);
  EXPECT_EQ(negated.termStats[2].matches, 0);
  EXPECT_EQ(negated.bestRemoval(), std::nullopt);  // nobody fails exactly one term

  // Ties go to the earliest term.
  const QList<ProcessEntry> pair{process(1, 1, "x", "a"), process(2, 2, "y", "b")};
  const auto tie = diagnose(pair, "name:a user:y");
  EXPECT_EQ(tie.termStats[0].matchesWithout, 1);
  EXPECT_EQ(tie.termStats[1].matchesWithout, 1);
  EXPECT_EQ(tie.bestRemoval(), (std::pair{0, 1}));
}

TEST(ProcessSearchDiagnosisTest, PortStatusOfTheFirstPlainPortTerm) {
  const QList<ProcessEntry> processes{process(5, 0, "root", "httpd", {80})};
  const QSet<quint16> listening{80};
  struct Case {
    const char* query;
    std::optional<Port> status;
  };
  const Case cases[] = {
      {"-port:22 port:abc port:80", std::nullopt},  // abc is the first and no number
      {"-port:80", std::nullopt},
      {"port:8080", Port{8080, false}},
      {"name:x port:80 port:22", Port{80, true}},
      {"port:080", Port{80, true}},
      {"port:+80", Port{80, true}},
      {"port:0", Port{0, false}},
      {"port:65536", std::nullopt},
      {"port:-1", std::nullopt},
      {"80", std::nullopt},  // a plain word is no port term
  };
  for (const auto& c : cases) EXPECT_EQ(diagnose(processes, c.query, {}, listening).portStatus, c.status) << c.query;

  // The status and the match read the value alike: port:080 finds the listener it reports.
  const SearchQuery q = SearchQuery::parse(s("port:080"));
  EXPECT_TRUE(q.passes(processes[0], SearchContext{}));
}

TEST(ProcessSearchDiagnosisTest, EmptyProcessList) {
  const auto d = diagnose({}, "port:8080 user:x", {true, true, 501}, {});
  EXPECT_EQ(d.hiddenCount, 0);
  EXPECT_TRUE(d.hiddenByFilter.isEmpty());
  EXPECT_TRUE(d.hiddenPreview.isEmpty());
  ASSERT_EQ(d.termStats.size(), 2);
  EXPECT_EQ(d.termStats[0].matches + d.termStats[0].matchesWithout + d.termStats[1].matches +
                d.termStats[1].matchesWithout,
            0);
  EXPECT_EQ(d.bestRemoval(), std::nullopt);
  EXPECT_EQ(d.portStatus, (Port{8080, false}));
}

}  // namespace
