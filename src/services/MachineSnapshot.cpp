/*
 * Renders the state of the machine as plain text: a SYSTEM block, then the sections asked for,
 * each after a blank line. build sorts pointers into the caller's lists rather than copies, so
 * those lists must stay unchanged until it returns, and Writer turns the sorted entries into rows.
 * Free text such as names and paths goes through cell, so that it cannot break a row or add a
 * column. The findings are listed in full; the other lists are capped, and a closing line in
 * brackets says how many entries were left out.
 */
#include "services/MachineSnapshot.h"

#include "models/OneLineText.h"

#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <charconv>
#include <limits>

#include "models/Graphemes.h"
#include "models/HomePath.h"
#include "platform/HomeFolder.h"
#include "platform/UserNames.h"
#include "services/Format.h"

#include <unistd.h>

namespace {

// These row caps are applied after sorting, so what is left out is the tail of each ranking.
constexpr int kCPURows = 40;
constexpr int kMemoryRows = 25;
constexpr int kPortRows = 80;
constexpr int kLaunchRows = 60;
constexpr int kCellLimit = 200;

const QString kSeparator = QStringLiteral(" | ");
const QString kDash = QStringLiteral("\u2014");
// The columns follow the order in which Writer::row adds its nine cells; a change to one needs the
// same change in the other.
const QString kProcessHeader =
    QStringLiteral("pid | ppid | user | cpu% | memory | started | origin | publisher | path");

QString byteText(quint64 bytes) { return Format::bytes(bytes); }  // clamps to the signed 64-bit range

// printf's "%.Nf" without the locale: exact ties round to even as printf does (0.25 gives "0.2").
QString fixed(double value, int decimals) {
  // The largest double has 309 digits before the point, so 400 characters hold it with a sign, the
  // point and the one or two decimals used here. The fallback covers a conversion that does not
  // fit.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return QString::number(value, 'f', decimals);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString pressureWord(MemoryPressureLevel level) {
  switch (level) {
    case MemoryPressureLevel::normal: return QStringLiteral("Normal");
    case MemoryPressureLevel::warning: return QStringLiteral("Warning");
    case MemoryPressureLevel::critical: return QStringLiteral("Critical");
  }
  return QStringLiteral("Normal");
}

QString severityWord(Severity severity) {
  switch (severity) {
    case Severity::critical: return QStringLiteral("critical");
    case Severity::medium: return QStringLiteral("medium");
    case Severity::low: return QStringLiteral("low");
  }
  return QStringLiteral("low");
}

using OneLineText::isBreakOrControl;

// Labels in the order of their Unicode scalars after canonical composition.
bool labelLess(const QList<uint>& a, const QList<uint>& b) {
  // Whole scalars are compared, not UTF-16 units: U+1F600 sorts after U+FF5E here, whereas its
  // first surrogate, D83D, would put it before.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// Keeps a reference to the owner, so the Owner passed in must outlive the Writer. The append
// methods add to the end of lines and open with an empty line that sets the section apart.
class Writer {
 public:
  Writer(const MachineSnapshot::Owner& owner) : owner_(owner) {
    // Trailing slashes go, so that a home of "/home/u/" is matched as "/home/u"; a home of "/"
    // stays as it is.
    home_ = owner.home;
    while (home_.size() > 1 && home_.endsWith(QLatin1Char('/'))) home_.chop(1);
  }

  QString clean(const QString& text) const { return MachineSnapshot::cell(text, home_); }

  QString row(const ProcessEntry& p) const {
    QStringList cells;
    cells.reserve(9);
    // A missing reading shows as a dash, a process without a signature has origin "unknown" and
    // publisher "none", and a missing path is "unknown", so the row keeps its nine cells whatever
    // is absent.
    cells << QString::number(p.pid) << QString::number(p.ppid)
          << (p.user == owner_.loginName ? QStringLiteral("you") : clean(p.user))
          << (p.cpu ? fixed(*p.cpu, 1) : kDash) << (p.rss ? byteText(*p.rss) : kDash)
          << MachineSnapshot::timestamp(p.startTime)
          << (p.signature ? signingName(*p.signature) : QStringLiteral("unknown"))
          << (p.signature && p.signature->teamID ? clean(*p.signature->teamID) : QStringLiteral("none"))
          << (p.path ? clean(*p.path) : QStringLiteral("unknown"));
    return cells.join(kSeparator);
  }

  void appendProcesses(const QList<const ProcessEntry*>& byCPU, const QList<const ProcessEntry*>& largest,
                       qsizetype total, QStringList& lines) const {
    const QList<const ProcessEntry*> shown = byCPU.mid(0, kCPURows);
    const QList<const ProcessEntry*> memory = largest.mid(0, kMemoryRows);
    QSet<qint32> listed;
    for (const ProcessEntry* p : shown) listed.insert(p->pid);

    lines << QString() << QStringLiteral("TOP PROCESSES BY CPU (%1 of %2)").arg(shown.size()).arg(total)
          << kProcessHeader;
    for (const ProcessEntry* p : shown) lines << row(*p);

    lines << QString()
          << QStringLiteral("TOP PROCESSES BY MEMORY (%1 of %2, largest first; those already listed by CPU are not "
                            "repeated)")
                 .arg(memory.size())
                 .arg(total)
          << kProcessHeader;
    qsizetype written = 0;
    for (const ProcessEntry* p : memory) {
      if (listed.contains(p->pid)) continue;
      lines << row(*p);
      ++written;
    }
    // The rows above lack the processes already listed by CPU, so this line gives the full memory
    // order by pid. It opens with a bracket, which keeps LocalPrompt::fit from removing it as a
    // row.
    if (!memory.isEmpty()) {
      QStringList entries;
      for (const ProcessEntry* p : memory)
        entries << QStringLiteral("pid ") + QString::number(p->pid) + QLatin1Char(' ') +
                       (p->rss ? byteText(*p->rss) : kDash);
      lines << QStringLiteral("(memory ranking, largest first: ") + entries.join(QStringLiteral(", ")) +
                   QLatin1Char(')');
    }
    // Of 200 processes, 40 rows by CPU and 25 by memory, 10 of them already listed, leave 200 - 40
    // - 15 = 145.
    const qsizetype further = total - shown.size() - written;
    if (further > 0) lines << QStringLiteral("(%1 further processes not listed)").arg(further);
  }

  void appendPorts(const QList<const PortEntry*>& listening, QStringList& lines) const {
    const QList<const PortEntry*> shown = listening.mid(0, kPortRows);
    lines << QString() << QStringLiteral("LISTENING PORTS (%1 of %2)").arg(shown.size()).arg(listening.size())
          << QStringLiteral("port | proto | bind address | state | pid | process");
    // A port without a known process shows its user in brackets after the process name.
    for (const PortEntry* p : shown)
      lines << QStringList{QString::number(p->localPort), clean(p->proto), clean(p->localAddress), clean(p->state),
                           p->pidText(), clean(p->processName) + (p->hasProcess() ? QString() : QStringLiteral(" (") + clean(p->user) + QLatin1Char(')'))}
                   .join(kSeparator);
    if (listening.size() > kPortRows)
      lines << QStringLiteral("(%1 further listening ports not listed)").arg(listening.size() - kPortRows);
  }

  void appendFindings(const QList<Finding>& findings, QStringList& lines) const {
    lines << QString() << QStringLiteral("FINDINGS (%1)").arg(findings.size());
    if (findings.isEmpty()) {
      lines << QStringLiteral("(none)");
      return;
    }
    lines << QStringLiteral("severity | rule | detail");
    for (const Finding& f : findings)
      lines << severityWord(severity(f.rule)) + kSeparator + clean(f.titleOverride.value_or(title(f.rule))) +
                   kSeparator + clean(f.subtitle);
  }

  // Each label is normalized and decoded once, next to a pointer to its item, instead of in every
  // comparison. The pointers refer to the caller's list, and items with equal labels keep their
  // order from there.
  void appendLaunchItems(const QList<LaunchItem>& items, QStringList& lines) const {
    QList<std::pair<QList<uint>, const LaunchItem*>> sorted;
    sorted.reserve(items.size());
    for (const LaunchItem& item : items)
      sorted.append({item.label.normalized(QString::NormalizationForm_C).toUcs4(), &item});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return labelLess(a.first, b.first); });
    const qsizetype shown = std::min<qsizetype>(sorted.size(), kLaunchRows);
    lines << QString() << QStringLiteral("LAUNCH ITEMS (%1 of %2)").arg(shown).arg(items.size());
    if (items.isEmpty()) {
      lines << QStringLiteral("(none scanned yet: open the Launch tab once to scan them)");
      return;
    }
    lines << QStringLiteral("label | type | program | loaded | running");
    for (qsizetype i = 0; i < shown; ++i) {
      // A kind other than daemon is written as agent, and the presence of a pid is what counts as
      // running, whatever isLoaded says.
      const LaunchItem& item = *sorted.at(i).second;
      lines << QStringList{clean(item.label),
                           item.kind == LaunchItemKind::daemon ? QStringLiteral("daemon") : QStringLiteral("agent"),
                           item.program ? clean(*item.program) : QStringLiteral("unknown"),
                           item.isLoaded ? QStringLiteral("yes") : QStringLiteral("no"),
                           item.pid ? QStringLiteral("pid ") + QString::number(*item.pid) : QStringLiteral("no")}
                   .join(kSeparator);
    }
    if (items.size() > kLaunchRows)
      lines << QStringLiteral("(%1 further launch items not listed)").arg(items.size() - kLaunchRows);
  }

 private:
  const MachineSnapshot::Owner& owner_;
  QString home_;
};

}  // namespace

namespace MachineSnapshot {

Owner Owner::current() { return Owner{realHomeDirectory(), UserNames::name(getuid())}; }

// An invalid moment gives an empty string, which leaves the cell blank but keeps the row's number
// of columns.
QString timestamp(const QDateTime& moment) { return moment.toUTC().toString(Qt::ISODate); }

QString build(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports, const QList<Finding>& findings,
              const CPUSnapshot& cpu, const MemorySnapshot& memory, const DiskSnapshot& disk, const QDateTime& now,
              const SnapshotSections& sections, const QList<LaunchItem>& launchItems) {
  return build(processes, ports, findings, cpu, memory, disk, now, sections, launchItems, Owner::current());
}

QString build(const QList<ProcessEntry>& processes, const QList<PortEntry>& ports, const QList<Finding>& findings,
              const CPUSnapshot& cpu, const MemorySnapshot& memory, const DiskSnapshot& disk, const QDateTime& now,
              const SnapshotSections& sections, const QList<LaunchItem>& launchItems, const Owner& owner) {
  QList<const PortEntry*> listening;
  for (const PortEntry& port : ports)
    if (port.isListening) listening.append(&port);
  // The lowest port comes first, then the lowest pid; entries equal in both keep their input
  // order, so the same input gives the same text.
  std::stable_sort(listening.begin(), listening.end(), [](const PortEntry* a, const PortEntry* b) {
    return a->localPort != b->localPort ? a->localPort < b->localPort : a->pid < b->pid;
  });

  QList<const ProcessEntry*> byCPU, largest;
  byCPU.reserve(processes.size());
  // A process with no rss value, or a value of zero, stays out of the memory ranking. The
  // comparison of largest below depends on this, as it dereferences rss without a test.
  for (const ProcessEntry& p : processes) {
    byCPU.append(&p);
    if (p.rss && *p.rss != 0) largest.append(&p);
  }
  std::stable_sort(byCPU.begin(), byCPU.end(), [](const ProcessEntry* a, const ProcessEntry* b) {
    // An unmeasured CPU share counts as -1 and so sorts after a measured 0.
    const double x = a->cpu.value_or(-1), y = b->cpu.value_or(-1);
    return x != y ? x > y : a->pid < b->pid;
  });
  std::stable_sort(largest.begin(), largest.end(), [](const ProcessEntry* a, const ProcessEntry* b) {
    return *a->rss != *b->rss ? *a->rss > *b->rss : a->pid < b->pid;
  });

  QStringList load;
  for (const double value : cpu.loadAverage) load << fixed(value, 2);

  QStringList lines;
  // The counts in this block cover the whole lists, before the row caps, and are written even when
  // the section itself is switched off. User and system shares are added and capped: 70 and 31
  // give 100.00 %. A plus sign after the threads marks a partial count.
  lines << QStringLiteral("MACHINE SNAPSHOT \u2014 collected by Quorvane at ") + timestamp(now) << QString()
        << QStringLiteral("SYSTEM")
        << QStringLiteral("CPU busy: ") + fixed(std::min(cpu.user + cpu.system, 100.0), 2) + QStringLiteral(" %")
        << QStringLiteral("Load average: ") + load.join(QLatin1Char(' '))
        << QStringLiteral("Threads: ") + QString::number(cpu.threads) +
               (cpu.threadsArePartial ? QStringLiteral("+") : QString())
        << QStringLiteral("Memory pressure: ") + pressureWord(memory.pressure)
        << QStringLiteral("Memory used: ") + byteText(memory.used) +
               QStringLiteral(" of ") + byteText(memory.physical)
        << QStringLiteral("Swap used: ") + byteText(memory.swapUsed)
        << QStringLiteral("Disk read/s: ") + Format::bytesPerSecond(disk.bytesReadPerSecond)
        << QStringLiteral("Disk write/s: ") + Format::bytesPerSecond(disk.bytesWrittenPerSecond)
        << QStringLiteral("Processes running: ") + QString::number(processes.size())
        << QStringLiteral("Listening ports: ") + QString::number(listening.size())
        << QStringLiteral("Findings: ") + QString::number(findings.size());

  const Writer writer(owner);
  if (sections.processes) writer.appendProcesses(byCPU, largest, processes.size(), lines);
  if (sections.ports) writer.appendPorts(listening, lines);
  if (sections.findings) writer.appendFindings(findings, lines);
  if (sections.launchItems) writer.appendLaunchItems(launchItems, lines);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines.join(QLatin1Char('\n'));
}

QString cell(const QString& text) { return cell(text, realHomeDirectory()); }

// The home folder is abbreviated first and the length cut last, so the limit applies to the text
// as it will be shown.
QString cell(const QString& text, const QString& home) {
  QString result;
  result.reserve(text.size());
  // Only a leading home folder, followed by "/" or the end: "/root" must not touch "/rootkit".
  const QString abbreviated = abbreviatingHome(text, home);
  QStringView rest(abbreviated);
  // Walks by code point: a surrogate pair is tested and copied as one, and i then skips its second
  // half. A lone surrogate is handled on its own.
  for (qsizetype i = 0; i < rest.size(); ++i) {
    const QChar c = rest.at(i);
    char32_t code = c.unicode();
    qsizetype width = 1;
    if (c.isHighSurrogate() && i + 1 < rest.size() && rest.at(i + 1).isLowSurrogate()) {
      code = QChar::surrogateToUcs4(c, rest.at(i + 1));
      width = 2;
    }
    // A line break would start a new row and a bar a new column, so each is replaced by a single
    // harmless character: "a|b" becomes "a/b".
    if (isBreakOrControl(code))
      result += QLatin1Char(' ');
    else if (code == U'|')
      result += QLatin1Char('/');
    else
      result += rest.mid(i, width);
    i += width - 1;
  }
  result.replace(QStringLiteral("[["), QStringLiteral("[ ["));
  result.replace(QStringLiteral("]]"), QStringLiteral("] ]"));
  // The cut goes by graphemes, so a combined character is not split. A text of 200 stays whole;
  // one of 201 becomes its first 200 and an ellipsis.
  if (Graphemes::longerThan(result, kCellLimit)) result = Graphemes::left(result, kCellLimit) + QStringLiteral("\u2026");
  return result;
}

}  // namespace MachineSnapshot
