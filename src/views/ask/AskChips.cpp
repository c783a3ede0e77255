/*
 * Turns the process and port links in an answer into chips and opens the live target behind one.
 * AskMarkup::chipMarker decides what a link stands for, and a link it gives no marker for stays an
 * ordinary run. styled builds each chip's text through the AskMarker form of label, which boils
 * the marker down to a ChipRun and passes it to the ChipRun form, where names are looked up.
 * Nothing is kept between calls, so a label shows what the store and snapshot held when it was
 * made.
 */
#include "views/ask/AskChips.h"

#include <tuple>

#include "models/AskMarkup.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskNavigation.h"
#include "views/kit/OutsideText.h"

namespace {

const QChar kThinSpace(0x2009);
const QString kMiddleDot = QStringLiteral(" \u00B7 ");

QString lastComponent(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // A path that ends in a slash gives an empty string; one without a slash comes back whole.
  return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

bool AskChips::hasChips(const InlineText& text) {
  for (const InlineRun& run : text.runs)
    if (!run.link.isEmpty() && AskMarkup::chipMarker(run.link)) return true;
  return false;
}

QList<AskChips::ChipRun> AskChips::chipRuns(const InlineText& text) {
  QList<ChipRun> out;
  for (qsizetype i = 0; i < text.runs.size(); ++i) {
    if (text.runs[i].link.isEmpty()) continue;
    const std::optional<AskMarker> marker = AskMarkup::chipMarker(text.runs[i].link);
    // A chip is a process or a port.
    if (!marker) continue;
    // The first pid or port stands for the whole marker, and an empty list adds no entry. With
    // plain text, a link to pid 42, plain text and a link to port 80, the result is {1, false, 42}
    // and {3, true, 80}.
    if (marker->kind == AskMarker::Kind::pid && !marker->pids.isEmpty()) out.append({i, false, marker->pids.first()});
    else if (marker->kind == AskMarker::Kind::port && !marker->ports.isEmpty()) out.append({i, true, marker->ports.first()});
  }
  return out;
}

QString AskChips::chipText(const QString& label) { return kThinSpace + OutsideText::display(label) + kThinSpace; }

AskStyledText AskChips::styled(const InlineText& text, const ProcessListViewModel& store,
                               const AskSnapshot& snapshot) {
  AskStyledText out;
  out.reserve(text.runs.size());
  for (const InlineRun& run : text.runs) {
    const std::optional<AskMarker> marker = run.link.isEmpty() ? std::nullopt : AskMarkup::chipMarker(run.link);
    if (!marker) {
      out.append({run, false});
      continue;
    }
    // The run's own characters and emphasis give way to the chip.
    InlineRun chip;
    chip.text = chipText(label(*marker, store, snapshot));
    chip.link = run.link;
    out.append({chip, true});
  }
  return out;
}

QString AskChips::label(const AskMarker& marker, const ProcessListViewModel& store, const AskSnapshot& snapshot) {
  if (marker.kind == AskMarker::Kind::port && !marker.ports.isEmpty())
    return label(ChipRun{0, true, marker.ports.first()}, store, snapshot);
  // Markers that are neither kind, or that carry no number, fall back to their own inline text.
  // The run index 0 given to ChipRun here is a filler, since label never reads it.
  if (marker.kind != AskMarker::Kind::pid || marker.pids.isEmpty()) return marker.inlineText();
  return label(ChipRun{0, false, marker.pids.first()}, store, snapshot);
}

QString AskChips::plainLabel(const ChipRun& chip) {
  return (chip.port ? QStringLiteral(":") : QStringLiteral("PID ")) + QString::number(chip.number);
}

QString AskChips::label(const ChipRun& chip, const ProcessListViewModel& store, const AskSnapshot& snapshot) {
  if (chip.port) return plainLabel(chip);
  const qint32 pid = chip.number;
  const auto live = store.byPid().constFind(pid);
  // The live name wins over the snapshot, which serves for a process that has since gone: a row
  // with path "/usr/bin/foo" and pid 42 gives "foo · 42".
  if (live != store.byPid().constEnd()) return live->name + kMiddleDot + QString::number(pid);
  if (const std::optional<SnapshotLookup::ProcessRow> row = snapshot.process(pid))
    return lastComponent(row->path) + kMiddleDot + QString::number(pid);
  return plainLabel(chip);
}

std::optional<PortEntry> AskChips::livePort(quint16 port, const ProcessListViewModel& store) {
  const PortEntry* best = nullptr;
  for (const PortEntry& row : store.ports()) {
    if (row.localPort != port) continue;
    // A listener first, then one whose owner can be seen (a hidden owner's pid is no pid), then the lower pid.
    const auto rank = [](const PortEntry& r) { return std::tuple(!r.isListening, !r.hasProcess(), r.pid); };
    // false sorts before true, hence the negated flags in the rank. The strict comparison keeps
    // the earlier row when two rank equal.
    if (!best || rank(row) < rank(*best)) best = &row;
  }
  if (!best) return std::nullopt;
  return *best;
}

bool AskChips::open(const AskMarker& marker, ProcessListViewModel& store) {
  if (marker.kind == AskMarker::Kind::pid && !marker.pids.isEmpty()) {
    const qint32 pid = marker.pids.first();
    if (!store.byPid().contains(pid)) return false;
    AskNavigation::reveal(pid, store);
    return true;
  }
  if (marker.kind == AskMarker::Kind::port && !marker.ports.isEmpty()) {
    const std::optional<PortEntry> row = livePort(marker.ports.first(), store);
    if (!row) return false;
    AskNavigation::show(*row, store);
    return true;
  }
  return false;
}
