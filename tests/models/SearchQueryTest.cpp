/*
 * Tests the search language from typed text to matching rows. The first tests cover the steps of
 * parsing: splitting into tokens, turning a token into a term, and collecting unknown field names.
 * The next ones cover how values are read as booleans, numbers and signature kinds. The matrix
 * tests then parse whole queries and run them over processes, ports, findings and launch items
 * from one shared fixture, whose context links rows to processes by pid. Expected results are row
 * indices, so the order of the fixture lists is part of each table.
 */
#include <gtest/gtest.h>

#include "models/SearchQuery.h"
#include "platform/HomeFolder.h"

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// A term without a field stands for a plain word, which is looked for across the row instead of in
// one column.
SearchTerm plain(const char* value, bool negated = false) { return SearchTerm{std::nullopt, u8(value), negated}; }
SearchTerm field(SearchField f, const char* value, bool negated = false) { return SearchTerm{f, u8(value), negated}; }

// Quotes stay in the raw tokens, because splitting only decides where a token ends. They are gone
// later, when a term is built from the token.
TEST(SearchQueryTest, RawTokens) {
  struct Case {
    const char* text;
    QStringList tokens;
  };
  // A quote may open and close in the middle of a token. In a"b c"d e the space between b and c is
  // protected and the one before e separates, which gives two tokens.
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b", {u8("a"), u8("b")}},
      {"  a\t b\n c  ", {u8("a"), u8("b"), u8("c")}},
      {"a\u00A0b", {u8("a"), u8("b")}},  // a non-breaking space separates too
      {"name:\"Code Helper\" -user:root", {u8("name:\"Code Helper\""), u8("-user:root")}},
      {"\"\" a \"\"\"\"", {u8("a")}},  // tokens of quotes only vanish
      {"\"a b", {u8("\"a b")}},  // an unclosed quote runs to the end
      {"a\"b c\"d e", {u8("a\"b c\"d"), u8("e")}},
      {"\" \"", {u8("\" \"")}},  // a quoted space is content
  };
  for (const auto& c : cases) EXPECT_EQ(SearchQuery::rawTokens(u8(c.text)), c.tokens) << c.text;
}

// One leading minus is taken off as the negation, then the text before the first colon is looked
// up as a field. If the name is unknown, the value is empty, or a yes/no field gets a value that
// is not a boolean, the token becomes a plain word that keeps its colon. Nothing typed is dropped
// except an empty token.
TEST(SearchQueryTest, TokenToTerm) {
  using F = SearchField;
  struct Case {
    const char* token;
    std::optional<SearchTerm> term;
  };
  // The lone minus has nothing to negate and stays a word. In --x the first minus negates and the
  // second belongs to the word. In name:a:b the split is at the first colon, so the value is a:b.
  const Case cases[] = {
      {"", std::nullopt},
      {"-", plain("-")},
      {"--x", plain("-x", true)},
      {"cups", plain("cups")},
      {"-cups", plain("cups", true)},
      {"port:", plain("port:")},
      {"-port:", plain("port:", true)},
      {"port:22", field(F::port, "22")},
      {"-port:22", field(F::port, "22", true)},
      {"PID:1", field(F::pid, "1")},
      {"user:Root", field(F::user, "Root")},  // the value keeps its case
      {"name:a:b", field(F::name, "a:b")},
      {"root:maybe", plain("root:maybe")},
      {"root:YES", field(F::root, "YES")},
      {"exposed:0", field(F::exposed, "0")},
      {"listening:n", field(F::listening, "n")},
      {"colour:red", plain("colour:red")},
      {"-colour:red", plain("colour:red", true)},
      {":x", plain(":x")},
      {"12:30", plain("12:30")},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchQuery::term(u8(c.token)), c.term) << c.token;
}

// Tells a probable field typo from ordinary text that contains a colon. The name must have at
// least two ASCII letters and nothing else, must not be a known field in either case, and needs
// text after the colon.
TEST(SearchQueryTest, UnknownField) {
  struct Case {
    const char* token;
    std::optional<QString> name;
  };
  const Case cases[] = {
      {"colour:red", u8("colour")},
      {"-Colour:red", u8("Colour")},  // reported as typed
      {"prot:tcp", u8("prot")},
      {"x:1", std::nullopt},  // one letter
      {"a1:b", std::nullopt},
      {"-a1:b", std::nullopt},
      {"12:30", std::nullopt},
      {"na\u00EFve:x", std::nullopt},  // ASCII letters only
      {"note://example", std::nullopt},
      {"file:/tmp/x", std::nullopt},
      {"prot:", std::nullopt},  // empty rest
      {"port:1", std::nullopt},
      {"PORT:1", std::nullopt},
      {"colour", std::nullopt},
      {"--colour:red", std::nullopt},  // only one "-" is removed
  };
  for (const auto& c : cases) EXPECT_EQ(SearchQuery::unknownField(u8(c.token)), c.name) << c.token;
}

// Parsing keeps the terms in typed order and records unknown names beside them. An unknown field
// still yields a plain word, so the query goes on filtering while the name can be reported.
TEST(SearchQueryTest, ParseCollectsTermsAndUnknownFields) {
  const SearchQuery q = SearchQuery::parse(u8("name:\"Code Helper\" -user:root colour:red \"\" Colour:x colour:blue"));
  EXPECT_EQ(q.terms, (QList<SearchTerm>{field(SearchField::name, "Code Helper"), field(SearchField::user, "root", true),
                                        plain("colour:red"), plain("Colour:x"), plain("colour:blue")}));
  // Names are collected once each, compared with case: colour occurs twice and is listed once,
  // while Colour is an entry of its own.
  EXPECT_EQ(q.unknownFields, (QStringList{u8("colour"), u8("Colour")}));
  EXPECT_FALSE(q.needsExposure());

  // The tilde passes through parsing unchanged. It is expanded when a row is matched, where the
  // context supplies the home folder.
  const QString home = u8("path:\"~/Library/Application Support\"");
  EXPECT_EQ(SearchQuery::parse(home).terms,
            QList<SearchTerm>{field(SearchField::path, "~/Library/Application Support")});

  // A negated exposed term needs the exposure data too. With exposed:maybe the value is no
  // boolean, so no exposed term exists and the data is not asked for.
  EXPECT_TRUE(SearchQuery::parse(u8("cups -exposed:no")).needsExposure());
  EXPECT_FALSE(SearchQuery::parse(u8("exposed:maybe")).needsExposure());  // a plain word
  EXPECT_TRUE(SearchQuery::parse(u8("  \t")).terms.isEmpty());
}

// Case is ignored, but the whole value must be one of the accepted words; " yes" with a space and
// "yes!" are refused.
TEST(SearchQueryTest, BoolValue) {
  for (const char* yes : {"true", "YES", "y", "1", "On"}) EXPECT_EQ(SearchTerm::boolValue(u8(yes)), true) << yes;
  for (const char* no : {"false", "No", "N", "0", "off"}) EXPECT_EQ(SearchTerm::boolValue(u8(no)), false) << no;
  // An unreadable value is nullopt and not false. The parser relies on the difference to turn
  // root:maybe into a plain word instead of reading it as root:no.
  for (const char* other : {"", "maybe", "2", " yes", "yes!"})
    EXPECT_EQ(SearchTerm::boolValue(u8(other)), std::nullopt) << other;
  // The member form reads the term's own value by the same rules as the static one.
  EXPECT_EQ(field(SearchField::root, "on").boolValue(), true);
}

// Pids and ports share one notation: an optional single plus sign, then ASCII digits, with leading
// zeros allowed. They differ only in their upper limits, so 65536 is a pid but not a port.
TEST(SearchQueryTest, NumbersAreReadOneWay) {
  struct Case {
    const char* value;
    std::optional<qint32> pid;
    std::optional<quint16> port;
  };
  // The limits are tried on both sides: 65535 and 65536 for the port, 2147483647 and 2147483648
  // for the pid. A number too large must give nullopt; if it wrapped around, 65536 would find port
  // 0.
  const Case cases[] = {
      {"80", 80, 80},
      {"080", 80, 80},
      {"+80", 80, 80},
      {"0", 0, 0},
      {"65535", 65535, 65535},
      {"65536", 65536, std::nullopt},
      {"2147483647", 2147483647, std::nullopt},
      {"2147483648", std::nullopt, std::nullopt},
      {"99999999999999999999999", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-80", std::nullopt, std::nullopt},
      {"++80", std::nullopt, std::nullopt},
      {" 80", std::nullopt, std::nullopt},
      {"8O", std::nullopt, std::nullopt},
      {"\u0668\u0660", std::nullopt, std::nullopt},  // digits of other scripts
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchQuery::pidNumber(u8(c.value)), c.pid) << c.value;
    EXPECT_EQ(SearchQuery::portNumber(u8(c.value)), c.port) << c.value;
  }
}

// Tabs and Unicode spaces go from both ends, while line breaks and inner spaces stay. Text made of
// spaces alone becomes empty.
TEST(SearchQueryTest, TrimsHorizontalWhiteSpaceOnly) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t cups \t", "cups"},
      {"\u00A0cups\u00A0", "cups"},  // non-breaking space
      {"\u2003cups\u3000", "cups"},  // em space, ideographic space
      {"\ncups\n", "\ncups\n"},  // line breaks stay
      {" a b ", "a b"},
      {" \u00A0\t", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchQuery::trimmedHorizontally(u8(c.text)), u8(c.trimmed)) << c.text;
}

// A value matches when it begins one of the words for a kind, whatever its case. The word signed
// is a group of its own that covers five kinds and leaves out unsigned and unknown.
TEST(SearchQueryTest, SignatureTest) {
  using K = SigningKind;
  // Returns an optional because the function under test takes one; an entry without a signature is
  // passed as nullopt.
  auto sig = [](K kind) { return std::optional<SignatureInfo>(SignatureInfo{kind, {}, {}, {}, false, false, {}, {}, {}, {}, {}}); };
  struct Case {
    const char* value;
    QList<K> matching;
  };
  // The typed text must be a beginning of the word and not the reverse: pack finds package, but
  // packages finds nothing. DeveloperI is long enough to tell developerID from development, while
  // dev finds both.
  const Case cases[] = {
      {"signed", {K::apple, K::appStore, K::developerID, K::development, K::adhoc}},
      {"SIGNED", {K::apple, K::appStore, K::developerID, K::development, K::adhoc}},
      {"app", {K::apple, K::appStore}},
      {"dev", {K::developerID, K::development}},
      {"DeveloperI", {K::developerID}},
      {"ad", {K::adhoc}},
      {"uns", {K::unsigned_}},
      {"unknown", {K::unknown}},
      // The words the window shows stand beside the raw values.
      {"none", {K::unsigned_}},
      {"NO", {K::unsigned_}},
      {"package", {K::apple}},
      {"pack", {K::apple}},
      {"packages", {}},
      {"x", {}},
      // The words the verdicts are shown by on this system, beside the raw kinds.
      {"distribution", {K::apple}},
      {"third-party", {K::developerID}},
      {"Vendor", {K::developerID}},
      {"local", {K::development}},
      {"flatpak", {K::appStore}},
      {"snap", {K::appStore}},
      {"unpackaged", {K::unsigned_}},
  };
  // Each value is tried against all these kinds, so a kind that matches by mistake fails the test
  // just as a missing one does. A new kind has to be added here to be covered.
  const QList<K> all{K::apple, K::appStore, K::developerID, K::development, K::adhoc, K::unsigned_, K::unknown};
  for (const auto& c : cases) {
    for (K kind : all)
      EXPECT_EQ(SearchQuery::signature(sig(kind), u8(c.value)), c.matching.contains(kind))
          << c.value << " on " << toRaw(kind).toStdString();
    // A missing signature matches no value, not even none or unknown. Those words describe a
    // signature that was read, not one that is absent.
    EXPECT_FALSE(SearchQuery::signature(std::nullopt, u8(c.value))) << c.value;
  }
  // A store's word finds that store's apps only.
  auto flatpak = sig(K::appStore);
  // In the table above, snap matches an appStore signature that names no store. Once the store is
  // filled in, the other store's word must stop matching, while the general word store still does.
  flatpak->store = QStringLiteral("Flatpak");
  EXPECT_TRUE(SearchQuery::signature(flatpak, QStringLiteral("flat")));
  EXPECT_TRUE(SearchQuery::signature(flatpak, QStringLiteral("store")));
  EXPECT_FALSE(SearchQuery::signature(flatpak, QStringLiteral("snap")));
}

// --- Field tests on every row type -----------------------------------------------------------

struct Fixture {
  // The matrix tests name rows by their index in these lists. Append new rows at the end and
  // extend the tables, because reordering shifts the expected numbers.
  QList<ProcessEntry> processes;
  QList<PortEntry> ports;
  QList<Finding> findings;
  QList<LaunchItem> items;
  SearchContext context;
};

// Path and signature kind are optional, so that a row can lack them. The matrices check that a
// missing value fails a test and therefore passes its negation.
ProcessEntry process(qint32 pid, quint32 uid, const char* user, const char* name, std::optional<QString> path,
                     QList<ListeningPort> ports, std::optional<SigningKind> kind) {
  ProcessEntry e;
  e.pid = pid;
  e.uid = uid;
  e.user = u8(user);
  e.name = u8(name);
  e.path = path;
  e.listeningPorts = ports;
  // Without a kind the signature stays unset, which is not the same as a signature of kind
  // unknown.
  if (kind) e.signature = SignatureInfo{*kind, {}, {}, {}, false, false, {}, {}, {}, {}, {}};
  return e;
}

// Pid, name, uid and user are copied from the owner, so a port row cannot disagree with the
// process it is linked to.
PortEntry portRow(const ProcessEntry& owner, const char* proto, const char* local, quint16 lport,
                  const char* remote, quint16 rport, const char* state, bool listening) {
  return PortEntry{owner.pid, owner.name, owner.uid, owner.user, u8(proto), u8(local), lport,
                   u8(remote), rport, u8(state), listening};
}

// Built once on first use and then shared as const by the matrix tests, so no test can change the
// rows another one relies on.
const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture f;
    // The fixture paths and the context use the same real home folder, so path:~/Downloads gives
    // the same rows whichever user runs the tests.
    const QString home = realHomeDirectory();
    f.context.home = home;
    const ProcessEntry init = process(1, 0, "root", "init", u8("/sbin/init"), {}, SigningKind::apple);
    const ProcessEntry cupsd =
        process(812, 0, "root", "cupsd", u8("/usr/sbin/cupsd"), {{u8("TCP"), 631}}, SigningKind::apple);
    const ProcessEntry helper = process(4100, 501, "alice", "Code Helper", home + u8("/Downloads/Code Helper"),
                                        {{u8("TCP"), 3000}, {u8("UDP"), 5353}}, SigningKind::adhoc);
    // Has no path, port or signature, so it is the process row that shows what absent values do:
    // -sig:signed passes it and listening:no finds it.
    const ProcessEntry node = process(4200, 501, "alice", "node", std::nullopt, {}, std::nullopt);
    // The pid 80 and the port 8080 are chosen to be confusable: port:80 must find no process,
    // while the plain word 80 finds this row by its pid.
    const ProcessEntry python =
        process(80, 502, "bob", "python3", u8("/tmp/python3"), {{u8("TCP"), 8080}}, SigningKind::unsigned_);
    f.processes = {init, cupsd, helper, node, python};
    // Rows that carry only a pid reach path, user or signature through this map. The pids 9999,
    // 7777 and 5555 used below are left out of it, which gives the tables their cases of a process
    // that is gone.
    for (const auto& p : f.processes) f.context.byPid.insert(p.pid, p);
    // The last row has a user and uid of its own but no process behind it, so user:root finds it
    // while path:/ and sig:signed do not.
    f.ports = {
        portRow(cupsd, "TCP", "127.0.0.1", 631, "*", 0, "LISTEN", true),
        portRow(helper, "TCP", "*", 3000, "*", 0, "LISTEN", true),
        portRow(helper, "UDP", "*", 5353, "*", 0, "BOUND", true),
        portRow(python, "TCP", "192.168.1.5", 52000, "17.0.0.1", 631, "ESTABLISHED", false),
        portRow(init, "UDP", "127.0.0.53", 53, "*", 0, "BOUND", true),  // the local resolver
        PortEntry{9999, u8("gone"), 0, u8("root"), u8("TCP"), u8("::1"), 7, u8("*"), 0, u8("LISTEN"), true},
    };
    // A process row holds its listening ports as protocol and number, with no address, so it
    // cannot show by itself whether it is exposed. These two pids are rows 2 and 4, the ones
    // exposed:yes finds.
    f.context.exposedPids = {4100, 80};

    auto finding = [](FindingRule rule, const char* name, std::optional<QString> path, QList<qint32> pids) {
      Finding finding;
      finding.rule = rule;
      finding.processName = u8(name);
      finding.path = path;
      // The key follows the path when there is one and falls back to the process name, as for the
      // cupsd finding.
      finding.key = path ? u8("path:") + *path : u8("name:") + finding.processName;
      finding.pids = pids;
      return finding;
    };
    f.findings = {
        finding(FindingRule::exposedListener, "Code Helper", *helper.path, {4100}),
        finding(FindingRule::newLaunchJob, "python3", u8("/tmp/python3"), {80, 9999}),  // 9999 is gone
        finding(FindingRule::signatureUnverified, "cupsd", std::nullopt, {812}),
        finding(FindingRule::adhocSigned, "ghost", u8("/opt/ghost"), {7777}),  // no current process
    };
    // The override replaces the rule's title in searches: com.example.sync finds this row, and the
    // words of the usual title do not.
    f.findings[1].titleOverride = u8("Launch job com.example.sync written");

    auto item = [](const char* label, LaunchItemKind kind, QString plist, std::optional<QString> program) {
      LaunchItem item;
      item.label = u8(label);
      item.kind = kind;
      item.plistPath = plist;
      item.program = program;
      return item;
    };
    // Program and property list lie in different folders, so path:/tmp and path:~/Library can each
    // prove that its own path is searched.
    LaunchItem sync = item("com.example.sync", LaunchItemKind::agent,
                           home + u8("/Library/LaunchAgents/com.example.sync.plist"), u8("/tmp/python3"));
    // The pid links the item to python3, and user:bob and port:08080 are answered through that
    // process. The signature is set on the item itself.
    sync.pid = 80;
    sync.isLoaded = true;
    sync.signature = python.signature;
    LaunchItem cups = item("org.cups.cupsd", LaunchItemKind::daemon, u8("/Library/LaunchDaemons/org.cups.cupsd.plist"),
                           u8("/usr/sbin/cupsd"));
    cups.pid = 812;
    cups.isLoaded = true;
    cups.signature = cupsd.signature;
    // Loaded but without a pid or a program: its state is Loaded, and path: has only the property
    // list to search.
    LaunchItem idle = item("com.example.idle", LaunchItemKind::agent,
                           u8("/Library/LaunchAgents/com.example.idle.plist"), std::nullopt);
    idle.isLoaded = true;
    // A daemon without a process. It counts for root:yes by its kind, but user:root needs a
    // process and does not find it.
    LaunchItem off = item("com.example.off", LaunchItemKind::daemon, u8("/Library/LaunchDaemons/com.example.off.plist"),
                          u8("/opt/off/bin"));
    off.isDisabled = true;
    // The item has no pid, so sig:signed can only find it through this signature of its own.
    off.signature = helper.signature;
    LaunchItem stale = item("com.example.stale", LaunchItemKind::agent,
                            u8("/Library/LaunchAgents/com.example.stale.plist"), u8("/usr/local/bin/stale"));
    stale.pid = 5555;  // running, but not in the process list
    // With no pid and neither flag set, this is the row that state:unl finds.
    LaunchItem never = item("com.example.never", LaunchItemKind::agent,
                            u8("/Library/LaunchAgents/com.example.never.plist"), u8("/usr/local/bin/never"));
    f.items = {sync, cups, idle, off, stale, never};
    return f;
  }();
  return f;
}

template <typename Row>
QList<int> passing(const QString& text, const QList<Row>& rows) {
  // The query is parsed once and applied to each row with the fixture's context. A row passes only
  // if all terms hold, and an empty query has no terms, so it passes every row.
  const SearchQuery query = SearchQuery::parse(text);
  QList<int> result;
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (query.passes(rows[i], fixture().context)) result.append(int(i));
  // Indices come out in rising order, so the tables must list them that way; QList compares
  // element by element.
  return result;
}

// One query and its expected rows. The same type serves the four matrices, as the row type only
// matters to passing().
struct MatrixCase {
  const char* query;
  QList<int> rows;  // indices of the rows that pass
};

// Text fields match a part of the value without regard to case, while numbers must be equal:
// pid:81 does not find 812. A field a process row does not answer, such as proto, state, rule or
// severity, fails on each row, and its negation passes them all. That holds for proto:udp even
// though Code Helper listens on UDP 5353. With user:alice listening:no, the first term leaves rows
// 2 and 3 and the second leaves row 3.
TEST(SearchQueryTest, ProcessMatrix) {
  // 0 init (root, apple), 1 cupsd (root, 631, apple), 2 Code Helper (alice, 3000 + 5353, adhoc,
  // ~/Downloads, exposed), 3 node (alice, no path, no signature), 4 python3 (pid 80, bob, 8080, unsigned)
  const MatrixCase cases[] = {
      {"", {0, 1, 2, 3, 4}},
      {"pid:812", {1}},
      {"PID:+0812", {1}},
      {"pid:81", {}},
      {"-pid:812", {0, 2, 3, 4}},
      {"user:ROOT", {0, 1}},
      {"-user:root", {2, 3, 4}},
      {"name:\"code helper\"", {2}},
      {"name:\"Code Helper\" -user:root", {2}},
      {"-name:e", {0, 1, 4}},
      {"path:~/Downloads", {2}},
      {"path:\"~/Downloads/Code Helper\"", {2}},
      {"path:/usr", {1}},
      {"-path:/usr", {0, 2, 3, 4}},  // no path fails the test, so the negation holds
      {"port:631", {1}},
      {"port:+0631", {1}},
      {"port:5353", {2}},
      {"port:80", {}},
      {"port:abc", {}},
      {"-port:3000", {0, 1, 3, 4}},
      {"sig:app", {0, 1}},
      {"sig:signed", {0, 1, 2}},
      {"-sig:signed", {3, 4}},
      {"sig:unsigned", {4}},
      {"proto:udp", {}},
      {"-proto:udp", {0, 1, 2, 3, 4}},
      {"state:listen", {}},
      {"rule:exposed", {}},
      {"severity:critical", {}},
      {"exposed:yes", {2, 4}},
      {"exposed:no", {0, 1, 3}},
      {"-exposed:true", {0, 1, 3}},
      {"listening:yes", {1, 2, 4}},
      {"listening:0", {0, 3}},
      {"root:YES", {0, 1}},
      {"root:off", {2, 3, 4}},
      {"root:maybe", {}},  // a plain word nobody contains
      {"-root:maybe", {0, 1, 2, 3, 4}},
      {"cups", {1}},
      {"HELPER", {2}},
      {"\"code helper\"", {2}},
      {"80", {4}},  // the pid
      {"8080", {4}},  // the port
      {"+080", {4}},
      {"3000", {2}},
      {"/tmp", {4}},
      {"colour:red", {}},
      {"-colour:red", {0, 1, 2, 3, 4}},
      {"user:alice listening:no", {3}},
  };
  for (const auto& c : cases) EXPECT_EQ(passing(u8(c.query), fixture().processes), c.rows) << c.query;
}

// User and name come from the row itself, path and signature from the process behind its pid. That
// is why -sig:signed passes row 3, which is unsigned, and row 5, which has no process. A port
// number is compared with both ends of the connection, so port:631 finds the listener and the
// client connected to it. A plain number must equal a port too: 53 finds row 4 but not the row
// with port 5353.
TEST(SearchQueryTest, PortRowMatrix) {
  // 0 cupsd 127.0.0.1:631 listen, 1 Code Helper *:3000 TCP, 2 Code Helper *:5353 UDP,
  // 3 python3 192.168.1.5:52000 -> 17.0.0.1:631, 4 init 127.0.0.53:53 UDP, 5 pid 9999 without a process
  const MatrixCase cases[] = {
      {"", {0, 1, 2, 3, 4, 5}},
      {"pid:812", {0}},
      {"pid:+4100", {1, 2}},
      {"-pid:4100", {0, 3, 4, 5}},
      {"user:root", {0, 4, 5}},
      {"name:\"code helper\"", {1, 2}},
      {"path:~/Downloads", {1, 2}},
      {"path:/", {0, 1, 2, 3, 4}},  // the row without an owner has no path
      {"-path:/", {5}},
      {"port:631", {0, 3}},  // local or remote
      {"port:0631", {0, 3}},
      {"port:0", {0, 1, 2, 4, 5}},  // rows without a peer have remote port 0
      {"sig:app", {0, 4}},
      {"sig:adhoc", {1, 2}},
      {"-sig:signed", {3, 5}},
      {"proto:u", {2, 4}},
      {"proto:TCP", {0, 1, 3, 5}},
      {"-proto:tcp", {2, 4}},
      {"state:list", {0, 1, 5}},
      {"state:Bound", {2, 4}},
      {"rule:exposed", {}},
      {"severity:low", {}},
      {"exposed:yes", {1, 2, 3}},  // 127.0.0.53 and ::1 are loopback
      {"exposed:no", {0, 4, 5}},
      {"listening:no", {3}},
      {"-listening:no", {0, 1, 2, 4, 5}},
      {"root:1", {0, 4, 5}},
      {"root:maybe", {}},
      {"631", {0, 3}},
      {"cups", {0}},
      {"192.168", {3}},
      {"17.0", {3}},
      {"53", {4}},
      {"4100", {1, 2}},
      {"colour:red", {}},
      {"-colour:red", {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(passing(u8(c.query), fixture().ports), c.rows) << c.query;
}

// A finding can hold several pids and is found by each of them, even by 9999, whose process is
// gone. User and signature come from the processes that still exist. The ghost finding has none,
// so sig:signed fails on it and -sig:signed passes it, yet root:no passes it as well, since no
// owner is known to be root. Port, proto, state, exposed and listening have no meaning for a
// finding and fail with either value.
TEST(SearchQueryTest, FindingMatrix) {
  // 0 exposedListener (low) Code Helper ~/Downloads pid 4100; 1 newLaunchJob (medium) python3 /tmp
  // pids 80 + gone 9999, title overridden; 2 signatureUnverified (critical) cupsd, no path, pid 812;
  // 3 adhocSigned (low) ghost /opt/ghost, pid 7777 without a process
  const MatrixCase cases[] = {
      {"", {0, 1, 2, 3}},
      {"pid:80", {1}},
      {"pid:9999", {1}},
      {"pid:+0812", {2}},
      {"pid:7777", {3}},
      {"-pid:80", {0, 2, 3}},
      {"user:alice", {0}},
      {"user:bob", {1}},
      {"user:root", {2}},
      {"-user:root", {0, 1, 3}},
      {"name:\"code helper\"", {0}},
      {"name:CUPS", {2}},
      {"path:~/Downloads", {0}},
      {"path:/", {0, 1, 3}},
      {"-path:/", {2}},
      {"port:631", {}},
      {"-port:631", {0, 1, 2, 3}},
      {"sig:signed", {0, 2}},  // through the owners of its pids
      {"sig:uns", {1}},
      {"-sig:signed", {1, 3}},
      {"proto:tcp", {}},
      {"state:listen", {}},
      {"exposed:yes", {}},
      {"-listening:yes", {0, 1, 2, 3}},
      {"rule:exposed", {0}},
      {"rule:EXPOSEDL", {0}},
      {"rule:ad", {3}},
      {"-rule:new", {0, 2, 3}},
      {"severity:crit", {2}},
      {"severity:M", {1}},
      {"severity:low", {0, 3}},
      {"-severity:low", {1, 2}},
      {"root:yes", {2}},
      {"root:no", {0, 1, 3}},
      {"root:maybe", {}},
      {"reachable", {0}},  // the rule's title
      {"com.example.sync", {1}},  // the title override
      {"\"launch job added\"", {}},  // the rule's title is replaced
      {"\"no package\"", {3}},  // the rule's title
      {"ghost", {3}},
      {"9999", {1}},
      {"/opt", {3}},
      {"colour:red", {}},
      {"-colour:red", {0, 1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(passing(u8(c.query), fixture().findings), c.rows) << c.query;
}

// The state is worked out from several members. A pid alone means running, so row 4 counts
// although it is not marked as loaded, and a disabled item is not also unloaded. State words match
// from their beginning: Loaded finds row 2 and is not found inside Unloaded. User and port go
// through the process, so row 4, whose pid has no entry, fails user:root and passes its negation.
TEST(SearchQueryTest, LaunchItemMatrix) {
  // 0 com.example.sync agent ~/Library/LaunchAgents, /tmp/python3, pid 80, unsigned; 1 org.cups.cupsd
  // daemon, pid 812, apple; 2 com.example.idle agent, loaded, no program; 3 com.example.off daemon,
  // disabled, adhoc; 4 com.example.stale agent, pid 5555 without a process; 5 com.example.never, unloaded
  const MatrixCase cases[] = {
      {"", {0, 1, 2, 3, 4, 5}},
      {"pid:80", {0}},
      {"pid:5555", {4}},
      {"-pid:80", {1, 2, 3, 4, 5}},
      {"user:bob", {0}},
      {"user:root", {1}},
      {"-user:root", {0, 2, 3, 4, 5}},
      {"name:CUPS", {1}},
      {"name:example", {0, 2, 3, 4, 5}},
      {"path:/tmp", {0}},  // the program
      {"path:~/Library", {0}},  // else the property list
      {"path:LaunchDaemons", {1, 3}},
      {"path:/usr/sbin", {1}},
      {"port:631", {1}},  // the listening ports of its process
      {"port:08080", {0}},
      {"-port:631", {0, 2, 3, 4, 5}},
      {"sig:app", {1}},
      {"sig:signed", {1, 3}},
      {"-sig:signed", {0, 2, 4, 5}},
      {"state:run", {0, 1, 4}},
      {"state:Loaded", {2}},
      {"state:dis", {3}},
      {"state:unl", {5}},
      {"-state:run", {2, 3, 5}},
      {"proto:tcp", {}},
      {"rule:new", {}},
      {"severity:low", {}},
      {"exposed:no", {}},
      {"listening:yes", {}},
      {"root:yes", {1, 3}},
      {"root:no", {0, 2, 4, 5}},
      {"root:maybe", {}},
      {"cupsd", {1}},
      {"/tmp", {0}},
      {"LaunchAgents", {0, 2, 4, 5}},
      {"812", {1}},
      {"+5555", {4}},
      {"colour:red", {}},
      {"-colour:red", {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(passing(u8(c.query), fixture().items), c.rows) << c.query;
}

// state: finds the words the Status column shows (systemd's), as well as the stored values.
TEST(SearchQueryTest, LaunchStateMatchesTheShownWords) {
  // Sets only the three unit words. Pid and the loaded flag keep their defaults, so the stored
  // state is Unloaded even where the load word is loaded.
  const auto unit = [](const char* label, const char* load, const char* active, const char* file) {
    LaunchItem item;
    item.label = u8(label);
    item.kind = LaunchItemKind::agent;
    item.loadState = u8(load);
    item.activeState = u8(active);
    item.unitFileState = u8(file);
    return item;
  };
  // Result and exit status are added because the shown text puts them in brackets after the word
  // failed, where state:exit has to find them.
  LaunchItem failed = unit("f.service", "loaded", "failed", "enabled");
  failed.result = u8("exit-code");
  failed.lastExitStatus = u8("1");
  LaunchItem running = unit("r.service", "loaded", "active", "enabled");
  // The pid makes this unit running, and it is the only one that state:Unloaded leaves out.
  running.pid = 77;
  running.isLoaded = true;
  // 0 masked, 1 failed (exit-code, status 1), 2 inactive, 3 running (pid 77), 4 static
  const QList<LaunchItem> items{unit("m.service", "masked", "inactive", "masked"), failed,
                                unit("i.service", "loaded", "inactive", "disabled"), running,
                                unit("s.service", "loaded", "inactive", "static")};
  // The state:exit case depends on this exact text, so the test stops here if the wording differs
  // instead of reporting a misleading mismatch below.
  ASSERT_EQ(items[1].stateText(), u8("failed (exit-code, status 1)"));
  // The units at 0 and 4 are inactive as well, but their shown words are masked and static. So
  // state:inactive finds only row 2, and its negation passes the other four.
  const MatrixCase cases[] = {
      {"state:masked", {0}},  {"state:failed", {1}}, {"state:inactive", {2}}, {"state:exit", {1}},
      {"state:running", {3}}, {"state:static", {4}}, {"state:Unloaded", {0, 1, 2, 4}}, {"-state:inactive", {0, 1, 3, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(passing(u8(c.query), items), c.rows) << c.query;
}

}  // namespace
