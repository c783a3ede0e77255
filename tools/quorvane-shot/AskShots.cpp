// The answer views over a canned machine: a transcript with every block and marker kind, live and
// after its processes ended; cards, tables, widgets and the small controls on their own.
#include <QEventLoop>
#include <QKeySequence>
#include <QLabel>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "ShotMachine.h"
#include "ShotRegistry.h"
#include "platform/UserDefaults.h"
#include "services/MachineSnapshot.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskAnswerView.h"
#include "views/ask/AskMarkdownView.h"
#include "views/kit/LinkButton.h"
#include "views/ask/AskMarkerView.h"
#include "views/ask/AskTableView.h"
#include "views/ask/KeyCap.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

using ShotMachine::connected;
using ShotMachine::listen;

// One fixed instant, 2027-01-15 08:00 UTC, serves as the clock of the models, the base of the
// process start times and the date of the snapshots, so ages come out the same on each run. The
// scenes below share one path: a canned scan goes into store(), the refreshed model goes into
// snapshotOf(), and the answer views get the model with or without that snapshot text.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Both objects are made on the first call and shared by the models of this program run. The folder
// is declared before the settings, so it is constructed first and destroyed last, and the settings
// never outlive the directory they were given.
UserDefaults& askDefaults() {
  static QTemporaryDir dir;
  static UserDefaults defaults(QStringLiteral("ask-shot"), dir.path());
  return defaults;
}

// Builds one entry that started an hour before kNow. An empty path leaves the field at its default
// instead of storing an empty string, and the parent is pid 1 throughout, even for pid 1 itself.
ProcessEntry process(qint32 pid, const QString& name, const QString& path, quint32 uid, double cpu, quint64 rssMiB) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = 1;
  e.uid = uid;
  e.user = ShotMachine::userName(uid);
  e.name = name;
  if (!path.isEmpty()) e.path = path;
  e.startTime = kNow.addSecs(-3600);
  e.cpu = cpu;
  // MiB to bytes: 12 becomes 12 × 1,048,576 = 12,582,912. The parameter is 64 bits wide, so the
  // shift has room for sizes past 4 GiB.
  e.rss = rssMiB << 20;
  e.isAccessible = true;
  return e;
}

// The pids and ports here are named again in kLongAnswer, kShortAnswer, cards(), tables() and
// parkedAnswer(). Changing one here without those turns a live row into one that has ended.
ScanResult fullScan() {
  ScanResult r;
  r.processes = {
      process(1, QStringLiteral("systemd"), QStringLiteral("/usr/lib/systemd/systemd"), 0, 0.1, 12),
      process(412, QStringLiteral("systemd-resolved"), QStringLiteral("/usr/lib/systemd/systemd-resolved"), 101, 0.0, 9),
      process(655, QStringLiteral("sshd"), QStringLiteral("/usr/sbin/sshd"), 0, 0.0, 7),
      process(811, QStringLiteral("postgres"), QStringLiteral("/usr/lib/postgresql/15/bin/postgres"), 114, 0.6, 44),
      process(901, QStringLiteral("nginx"), QStringLiteral("/usr/sbin/nginx"), 0, 0.0, 6),
      process(902, QStringLiteral("nginx"), QStringLiteral("/usr/sbin/nginx"), 33, 0.3, 11),
      process(1390, QStringLiteral("gnome-shell"), QStringLiteral("/usr/bin/gnome-shell"), 1000, 7.8, 388),
      process(2131, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox"), 1000, 64.2, 1180),
      process(3001, QStringLiteral("code"), QStringLiteral("/usr/share/code/code"), 1000, 4.6, 420),
      process(3044, QStringLiteral("node"), QStringLiteral("/usr/bin/node"), 1000, 131.5, 310),
      process(3090, QStringLiteral("python3.11"), QStringLiteral("/usr/bin/python3.11"), 1000, 0.0, 58),
      process(4021, QStringLiteral("update-helper"), QStringLiteral("/tmp/.x/update-helper"), 1000, 12.1, 3),
  };
  // Sockets are keyed by pid. Processes 1, 1390 and 3001 have no key, which gives the scenes
  // processes without ports. Port 22 is held by 655 on IPv4 and IPv6 and by an open connection
  // too, so one port number covers several sockets.
  r.sockets = {
      {412, {listen(3, QStringLiteral("UDP"), QStringLiteral("127.0.0.53"), 53),
             listen(4, QStringLiteral("TCP"), QStringLiteral("127.0.0.53"), 53)}},
      {655, {listen(3, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), 22), listen(4, QStringLiteral("TCP"), QStringLiteral("::"), 22),
             connected(5, QStringLiteral("192.168.1.20"), 22, QStringLiteral("192.168.1.7"), 51822)}},
      {811, {listen(5, QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), 5432),
             connected(7, QStringLiteral("127.0.0.1"), 5432, QStringLiteral("127.0.0.1"), 40112),
             connected(8, QStringLiteral("127.0.0.1"), 5432, QStringLiteral("127.0.0.1"), 40114, QStringLiteral("CLOSE_WAIT"))}},
      {901, {listen(6, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), 80),
             listen(7, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), 443)}},
      {902, {connected(9, QStringLiteral("192.168.1.20"), 443, QStringLiteral("192.168.1.31"), 60211),
             connected(10, QStringLiteral("192.168.1.20"), 443, QStringLiteral("192.168.1.44"), 52090, QStringLiteral("TIME_WAIT"))}},
      {2131, {connected(41, QStringLiteral("192.168.1.20"), 48812, QStringLiteral("151.101.1.69"), 443)}},
      {3044, {listen(20, QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), 3000),
              listen(21, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), 9229)}},
      {3090, {listen(4, QStringLiteral("TCP"), QStringLiteral("192.168.1.20"), 8000)}},
      {4021, {listen(3, QStringLiteral("TCP"), QStringLiteral("*"), 4444)}},
  };
  return r;
}

// What is left a while later: the answer's processes have ended.
ScanResult endedScan() {
  // A named copy keeps the full scan alive for the loop and the socket lookup below; as_const
  // keeps the range-for from detaching the list.
  ScanResult full = fullScan();
  ScanResult r;
  for (const ProcessEntry& e : std::as_const(full.processes))
    if (e.pid == 1 || e.pid == 412 || e.pid == 1390 || e.pid == 2131) r.processes.append(e);
  // Only the resolver keeps its sockets. Firefox (2131) stays as a process but loses its
  // connection, so port 53 is the one port left, and a marker for 22 or 3044 finds nothing live.
  r.sockets.insert(412, full.sockets.value(412));
  return r;
}

// Makes a model that has already taken in the given scan once and belongs to the owner, which
// deletes it. Callers read processes and ports from it right away, so the refresh has to come
// before the return.
ProcessListViewModel* store(QObject* owner, ScanResult scan) {
  // The starting point is the inert set of services, and only what the pictures depend on is
  // replaced, so a service added later stays inert here until a scene needs it.
  ProcessListServices s = ProcessListServices::inert(&askDefaults());
  // The scan is captured by value: the argument is gone once store() returns, while the model may
  // call this function later.
  s.scan = [scan] { return scan; };
  s.readSignature = [](const QString& path) { return ShotMachine::packageVerdict(path); };
  s.now = [] { return kNow; };
  s.uid = 1000;
  // No entry of fullScan() has this pid, so none of the canned processes is taken for the
  // application itself.
  s.pid = 99999;
  auto* model = new ProcessListViewModel(std::move(s), owner);
  // Paused before the first refresh, so that no periodic scan changes the model while a picture is
  // being made.
  model->setInterval(RefreshInterval::paused);
  ShotMachine::refreshOnce(*model);
  return model;
}

// Writes the text an answer would have been given as context, from what the model holds now, so
// the model must have been refreshed first. The time, home folder and user name are fixed, which
// keeps the text free of details of the machine it runs on.
QString snapshotOf(ProcessListViewModel& model) {
  return MachineSnapshot::build(model.processes(), model.ports(), {}, model.cpu(), model.memory(), model.disk(), kNow,
                                SnapshotSections{}, {}, MachineSnapshot::Owner{QStringLiteral("/home/me"), QStringLiteral("me")});
}

// The markers refer to fullScan(), with two deliberate misses: process 99999 and port 65000 are in
// no scan, so even the live transcript has rows without a match. The raw string keeps the line
// breaks, which matter: a marker on its own line, one inside a sentence and one inside the code
// fence are different cases.
const char* kLongAnswer = R"(## What is listening on this machine

Two processes stand out: [[pid:3044]] is a development server, and [[pid:4021]] runs from a hidden folder in `/tmp`. Both are **yours**; [[pid:655]] belongs to *root*.

[[pid:811]]

1. Stop [[pid:4021]] first.
2. Check that [[port:4444]] is closed afterwards.
3. Read the [Debian SSH guide](https://wiki.debian.org/SSH) rather than [this page](http://example.com/).

- nginx answers on **80** and **443**
- the resolver stays on loopback
  and needs no change

| Process | Port | Note |
|---|---|---|
| [[pid:901]] | 80, 443 | **public** web server |
| [[pid:3090]] | 8000 | bound to the ~~LAN~~ local network |

```sh
kill 4021   # [[pid:4021]] stays as written here
ss -ltnp
```

[[processes:1,655,811,901,3044,99999]]
[[ports:22,53,80,443,3000,4444,5432,8000,65000]]

The busiest processes right now: [[top-cpu]]

[[top-memory]]
[[port-states]]

A name such as <b>x</b>, an <img src=x> &amp; and a [[pid:0]] stay literal.)";

// Process 3044 is the one listening on 9229, the port this sentence is about. The marker stands in
// a paragraph of its own, so the answer is little more than a card.
const char* kShortAnswer = R"(The debugger port belongs to this process:

[[pid:3044]])";

// The same snapshot goes into both answers whatever the model shows, which is what lets the ended
// transcript fall back on it.
QList<ChatMessage> transcript(const QString& snapshot) {
  ChatMessage longAnswer;
  longAnswer.role = ChatMessage::Role::assistant;
  longAnswer.text = QString::fromUtf8(kLongAnswer);
  longAnswer.snapshot = snapshot;
  longAnswer.snapshotDate = ChatDate::fromDateTime(kNow);
  longAnswer.provider = QStringLiteral("claude · sonnet");
  longAnswer.duration = 12.44;
  // Copying the long answer carries over its role, snapshot, date and provider; only the text and
  // the duration are then replaced. A field set on longAnswer after this line would not reach the
  // short one.
  ChatMessage shortAnswer = longAnswer;
  shortAnswer.text = QString::fromUtf8(kShortAnswer);
  shortAnswer.duration = 3.0;
  // A failure gets no snapshot. Its text has a tag and a marker in it, so the picture shows how an
  // error message with such content is drawn.
  ChatMessage failure;
  failure.role = ChatMessage::Role::failure;
  failure.text = QStringLiteral("claude exited with status 1: <b>rate limited</b> — try again in a minute. [[pid:1]]");
  failure.provider = QStringLiteral("claude");
  return {longAnswer, shortAnswer, failure};
}

// Puts the content on a padded page in the application's background colour. The layout makes the
// page the parent of the content, so deleting the page also deletes the holder and the models it
// owns.
QWidget* column(QWidget* content) {
  auto* page = new QWidget;
  // A plain child widget does not paint its own Window colour unless this is set, so the palette
  // below would have no effect inside another widget.
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, Theme::bgApp());
  page->setPalette(palette);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addWidget(content);
  // Takes up the spare height, so the content keeps to the top rather than being stretched over
  // the page.
  layout->addStretch();
  return page;
}

QWidget* transcriptView(bool ended) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(28);
  ProcessListViewModel* full = store(holder, fullScan());
  // The snapshot is taken from the full model in both variants. With ended set, pid 3044 is
  // therefore in the text but not in the model, and the views meet the case of a process that
  // ended after the answer.
  const QString snapshot = snapshotOf(*full);
  ProcessListViewModel* model = ended ? store(holder, endedScan()) : full;
  for (const ChatMessage& message : transcript(snapshot))
    layout->addWidget(new AskAnswerView(message, *model, message.role == ChatMessage::Role::failure, [] {}));
  return column(holder);
}

QWidget* cards() {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  ProcessListViewModel* full = store(holder, fullScan());
  const QString snapshot = snapshotOf(*full);
  ProcessListViewModel* ended = store(holder, endedScan());
  // Three contexts cover the sources a card can draw on: live has a matching model and a snapshot,
  // gone has the snapshot but a model without most of the processes, and none has that reduced
  // model and no snapshot.
  auto* live = new AskLiveContext{full, snapshot, AskLinkOpener(*full)};
  auto* gone = new AskLiveContext{ended, snapshot, AskLinkOpener(*ended)};
  auto* none = new AskLiveContext{ended, std::nullopt, AskLinkOpener(*ended)};
  // The contexts are plain heap objects without a Qt parent. QWidget deletes its children before
  // its QObject base emits destroyed, so the marker views are gone by the time the contexts they
  // were given are freed.
  QObject::connect(holder, &QObject::destroyed, [live, gone, none] {
    delete live;
    delete gone;
    delete none;
  });
  layout->addWidget(new AskMarkerView(AskMarker::makePid(3044), *live));
  // Process 1390 has no sockets, unlike 3044 above with its two listening ports.
  layout->addWidget(new AskMarkerView(AskMarker::makePid(1390), *live));
  // Port 5432 has one listener and two connections, one of them in CLOSE_WAIT.
  layout->addWidget(new AskMarkerView(AskMarker::makePort(5432), *live));
  // Neither 3044 nor port 22 is in endedScan(), but both are in the snapshot taken from the full
  // scan.
  layout->addWidget(new AskMarkerView(AskMarker::makePid(3044), *gone));
  layout->addWidget(new AskMarkerView(AskMarker::makePort(22), *gone));
  // With no snapshot there is nothing to fall back on for 3044. Port 8080 is in neither scan.
  layout->addWidget(new AskMarkerView(AskMarker::makePid(3044), *none));
  layout->addWidget(new AskMarkerView(AskMarker::makePort(8080), *none));
  return column(holder);
}

QWidget* tables() {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  ProcessListViewModel* full = store(holder, fullScan());
  auto* live = new AskLiveContext{full, snapshotOf(*full), AskLinkOpener(*full)};
  QObject::connect(holder, &QObject::destroyed, [live] { delete live; });
  QList<qint32> pids = {1, 412, 655, 811, 901, 902, 1390, 2131, 3001, 3044, 3090, 4021};
  // Fills the 12 known pids up to 21 with 7000 to 7008, which no scan holds. The condition reads
  // the size again after each append, so adding a pid above shortens the filling and the table
  // keeps its 21 rows.
  for (qint32 pid = 7000; pids.size() < 21; ++pid) pids.append(pid);
  layout->addWidget(new AskMarkerView(AskMarker::makeProcesses(pids), *live));
  layout->addWidget(new AskMarkerView(AskMarker::makePorts({22, 53, 443, 3000, 4444, 8000, 65000}), *live));
  return column(holder);
}

QWidget* widgets() {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  ProcessListViewModel* full = store(holder, fullScan());
  // A default ScanResult still goes through a refresh, so this model has completed a scan that
  // found nothing, which differs from one that has not scanned yet.
  ProcessListViewModel* empty = store(holder, ScanResult{});
  auto* live = new AskLiveContext{full, std::nullopt, AskLinkOpener(*full)};
  auto* idle = new AskLiveContext{empty, std::nullopt, AskLinkOpener(*empty)};
  QObject::connect(holder, &QObject::destroyed, [live, idle] {
    delete live;
    delete idle;
  });
  layout->addWidget(new AskMarkerView(AskMarker::makeTopCPU(), *live));
  layout->addWidget(new AskMarkerView(AskMarker::makeTopMemory(), *live));
  layout->addWidget(new AskMarkerView(AskMarker::makePortStates(), *live));
  layout->addWidget(new AskMarkerView(AskMarker::makeTopCPU(), *idle));
  layout->addWidget(new AskMarkerView(AskMarker::makeTopMemory(), *idle));
  return column(holder);
}

// These parts take only text, colours and key sequences, so this scene needs no model, snapshot or
// context.
QWidget* controls() {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  row->addWidget(new LinkButton(QStringLiteral("Context sent"), QStringLiteral("chevron.right"), Theme::textTertiary()));
  row->addWidget(new LinkButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), Theme::textTertiary()));
  row->addWidget(new LinkButton(QStringLiteral("Retry"), QStringLiteral("arrow.clockwise"), Theme::textTertiary()));
  row->addSpacing(24);
  row->addWidget(new KeyCap(QKeySequence(Qt::CTRL | Qt::Key_Return)));
  row->addSpacing(6);
  row->addWidget(new KeyCap(QKeySequence(Qt::Key_Escape)));
  row->addStretch();
  layout->addLayout(row);
  // The rows are uneven on purpose: under two headers they have four, two and three cells, and one
  // cell holds a tag, so the picture shows what becomes of the surplus cells.
  layout->addWidget(new AskTableView({QStringLiteral("Name"), QStringLiteral("Port")},
                                     {{QStringLiteral("sshd"), QStringLiteral("22"), QStringLiteral("root"), QStringLiteral("since boot")},
                                      {QStringLiteral("nginx"), QStringLiteral("80")},
                                      {QStringLiteral("<b>x</b>"), QStringLiteral("443"), QStringLiteral("www-data")}}));
  layout->addWidget(new AskTableView({QStringLiteral("Only a header"), QStringLiteral("and no rows")}, {}));
  return column(holder);
}

// A table of 12 columns and 230 rows as an answer draws it, made a slice of rows at a time: its
// head beside its foot, each in a pane of the answer's scroll area.
QWidget* cappedTable() {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(24);
  ProcessListViewModel* full = store(holder, fullScan());
  // The text ends in an opening bar and each pass below adds a cell with its closing bar, giving
  // "| h1 | h2 |" and so on.
  QString text = QStringLiteral("A wide answer:\n\n|");
  for (int c = 1; c <= 12; ++c) text += QStringLiteral(" h%1 |").arg(c);
  // The delimiter row needs as many cells as the header, or Markdown does not read the lines as a
  // table; the 12 here goes with the loops to 12 around it.
  text += QStringLiteral("\n|") + QStringLiteral("---|").repeated(12) + QLatin1Char('\n');
  for (int r = 1; r <= 230; ++r) {
    text += QStringLiteral("| row %1 |").arg(r);
    // Starts at 2 because "row N" is already the first cell. Row 3 thus reads "| row 3 | r3c2 |"
    // up to r3c12, and the whole table has 230 × 12 = 2,760 cells.
    for (int c = 2; c <= 12; ++c) text += QStringLiteral(" r%1c%2 |").arg(r).arg(c);
    text += QLatin1Char('\n');
  }
  // The left pane is left at the top and the right one follows the end, both over the same text
  // and model.
  for (const bool foot : {false, true}) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(650);
    scroll->setWidget(new AskMarkdownView(text, *full, std::nullopt));
    // The table grows after it is constructed, so a single setValue() now would be clamped to the
    // range of the moment. Following each range change keeps the pane at the foot until the last
    // slice is in.
    if (foot)
      QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                       [scroll](int, int maximum) { scroll->verticalScrollBar()->setValue(maximum); });
    row->addWidget(scroll, 1);
  }
  return column(holder);
}

// An answer of over 64 K characters in a short scroll area, scrolled to its middle and to its
// foot: the text in sight is laid out, the rest is parked at its height.
QWidget* parkedAnswer() {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(24);
  ProcessListViewModel* full = store(holder, fullScan());
  // All five are in fullScan(). The index n % 5 below has to match the length of this array.
  const qint32 pids[] = {655, 811, 902, 2131, 3044};
  QString text;
  // Runs until the text is longer than kParkChars, not merely equal to it, so the scene follows
  // that limit if it changes.
  for (int n = 1; text.size() <= AskMarkdownView::kParkChars; ++n) {
    // A heading comes before paragraphs 1, 41, 81 and so on: for n = 41, 41 / 40 + 1 gives "Part
    // 2".
    if (n % 40 == 1) text += QStringLiteral("## Part %1\n\n").arg(n / 40 + 1);
    // For n = 8 the values are pid 2131 (index 3), 1 socket and 104 lines. They vary the
    // paragraphs and are not taken from the scan.
    text += QStringLiteral("Paragraph %1: [[pid:%2]] holds **%3** sockets and wrote `%4` lines to its log since "
                           "it started; nothing here asks for action.\n\n")
                .arg(n)
                .arg(pids[n % 5])
                .arg(n % 7)
                .arg(n * 13);
  }
  // Positions in eighths of the scroll range: 4 is the middle, 8 the foot.
  for (const int eighths : {4, 8}) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(650);
    scroll->setWidget(new AskMarkdownView(text, *full, std::nullopt));
    // The range moves as parts of the text are laid out, so the position is worked out again on
    // each change. Multiplying first matters in integers: 4 / 8 would be 0, while a maximum of
    // 30,000 gives 30,000 × 4 / 8 = 15,000.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                     [scroll, eighths](int, int maximum) { scroll->verticalScrollBar()->setValue(maximum * eighths / 8); });
    row->addWidget(scroll, 1);
  }
  return column(holder);
}

// Scenes without parameters are passed as functions; transcriptView() needs its flag, so two
// lambdas bind it. None is called here, as widgets cannot exist before the QApplication.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("ask-answer"),
                     QStringLiteral("A transcript: a long answer with every block and marker kind, a card answer, a failure"),
                     [] { return transcriptView(false); }});
  ShotRegistry::add({QStringLiteral("ask-answer-ended"),
                     QStringLiteral("The same transcript after its processes ended: snapshot rows and notices"),
                     [] { return transcriptView(true); }});
  ShotRegistry::add({QStringLiteral("ask-cards"),
                     QStringLiteral("Entity cards: live process and port, from the snapshot, and gone"), cards});
  ShotRegistry::add({QStringLiteral("ask-tables"), QStringLiteral("An answer's process table of 21 and its port table"),
                     tables});
  ShotRegistry::add({QStringLiteral("ask-widgets"), QStringLiteral("Top CPU, top memory and port states, live and empty"),
                     widgets});
  ShotRegistry::add({QStringLiteral("ask-table-capped"),
                     QStringLiteral("A table of 12 columns and 230 rows made in slices: its head and its foot"),
                     cappedTable});
  ShotRegistry::add({QStringLiteral("ask-answer-long"),
                     QStringLiteral("An answer of over 64 K characters: its middle and its foot laid out, the rest parked"),
                     parkedAnswer});
  ShotRegistry::add({QStringLiteral("ask-controls"), QStringLiteral("Link buttons, key caps and Markdown tables"),
                     controls});
  return true;
}();

}  // namespace
