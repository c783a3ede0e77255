#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/AskMarker.h"
#include "models/InlineMarkdown.h"
#include "models/PortEntry.h"
#include "models/AskSnapshot.h"

class ProcessListViewModel;

// One run of answer prose as it is drawn: an inline run, or a chip that stands for a process or
// port link (its text the thin-spaced label, its link the chip link).
struct AskStyledRun {
  InlineRun run;
  bool chip = false;

  bool operator==(const AskStyledRun&) const = default;
};
using AskStyledText = QList<AskStyledRun>;

// Chips: process and port links of an answer drawn as labelled tokens with live names.
namespace AskChips {

// A run that links to a chip: its index and the pid or port it stands for (small, since an
// answer can hold a great many).
struct ChipRun {
  qsizetype run = 0;
  bool port = false;
  qint32 number = 0;
};

// Whether any run links to a chip.
bool hasChips(const InlineText& text);
// Each run that links to a chip, in order.
QList<ChipRun> chipRuns(const InlineText& text);
// The chip's text: the label isolated between thin spaces.
QString chipText(const QString& label);
// The runs with every chip link replaced by its chip; other runs (web links included) unchanged.
AskStyledText styled(const InlineText& text, const ProcessListViewModel& store, const AskSnapshot& snapshot);
// "name · pid" of a live process, "file · pid" from the snapshot, "PID n"; ":port" for a port.
QString label(const AskMarker& marker, const ProcessListViewModel& store, const AskSnapshot& snapshot);
QString label(const ChipRun& chip, const ProcessListViewModel& store, const AskSnapshot& snapshot);
// The label of a chip nothing more is known of: "PID n", ":port".
QString plainLabel(const ChipRun& chip);
// The row that stands for a local port: a listening row first, then the lowest pid, then the
// first in the store's order.
std::optional<PortEntry> livePort(quint16 port, const ProcessListViewModel& store);
// Opens the marker's live target in the main window; false (and nothing changes) when it is gone.
bool open(const AskMarker& marker, ProcessListViewModel& store);

}  // namespace AskChips
