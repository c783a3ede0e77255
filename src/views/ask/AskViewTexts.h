#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "models/AskAvailability.h"
#include "models/AskBackend.h"
#include "models/SnapshotSections.h"

struct AskDetectedCLI;

// The texts and colours of the Ask view that follow from the store's state alone, kept pure so
// every case is tested without building a widget.
namespace AskViewTexts {

// Ask can answer: a tool is ready or the on-device engine is usable.
bool usable(const AskAvailability& availability);
// The command-line tool that answers, when one is ready.
std::optional<AskBackend> readyBackend(const AskAvailability& availability);

// Counts of the whole lists, for the snapshot chip and the progress card.
struct Counts {
  qsizetype processes = 0;
  qsizetype listeningPorts = 0;
  qsizetype findings = 0;
  qsizetype launchItems = 0;
};
// "412 processes · 1 port · 0 findings"; "System summary only" with no section on.
QString snapshotCounts(const Counts& counts, const SnapshotSections& sections);
QColor providerTint(const AskAvailability& availability);

// --- Composer ---
QString placeholder(const AskAvailability& availability, AskBackendChoice choice, bool showsConversation);
QString privacyLine(const AskAvailability& availability);
// "claude", "codex" or "apple".
QString providerShortName(const AskAvailability& availability);
QString snapshotChipToolTip(const QString& counts);
QString providerChipToolTip(const std::optional<QString>& providerLabel);

// --- Empty state ---
QString explainer(const AskAvailability& availability, const SnapshotSections& sections);
QString providerDetail(const AskAvailability& availability, const QHash<AskBackend, AskDetectedCLI>& detected);
QString codexWarning();

// --- Header ---
QString questionCountText(qsizetype count);
// "Snapshot 14:02:31 · 12s ago", or "… · frozen while answering" while a question is out.
QString freshnessText(const QDateTime& snapshot, const QDateTime& now, bool inFlight);

// --- Progress card ---
// "3.4s"; a negative or undefined time reads 0.0s.
QString elapsedText(double seconds);
// "12.3 KB": decimal kilobytes with one decimal, never a larger unit.
QString sizeText(qint64 bytes);
QString sentDetail(qint64 bytes, const std::optional<AskBackend>& backend);
QString waitingDetail(const std::optional<AskBackend>& backend);
// The card's steps in order, and its heading. The heading is the word of the step being waited
// for, never its own text, so the two cannot tell different stories: while the answer is awaited
// the model is reading the snapshot it was sent.
struct ProgressStep {
  bool done = false;
  QString title;
  QString detail;
};
struct Progress {
  QString heading;
  QList<ProgressStep> steps;
};
// `taken` is the snapshot's clock time, `provider` the answering back-end's label.
Progress progress(const QString& taken, const QString& counts, const QString& provider, qint64 bytes,
                  const std::optional<AskBackend>& backend);
// The opacity of one placeholder bar at a phase in seconds.
double shimmerOpacity(double fraction, double phase);

// --- Set-up pane ---
// A leading home folder, followed by "/" or the end, shown as "~".
QString tildeHome(const QString& path, const QString& home);
QString searchedText(const QStringList& locations);
QString lookedInText(const QStringList& locations, const QString& home);
QString missingTitle(AskBackend tool);
QString missingSubtitle(AskBackend tool);

struct Chip {
  QString text;
  QColor tint;
  QColor fill;
};
struct ToolRow {
  QString name;
  Chip chip;
  QString trailing;
  QString detail;
};
// One tool's row of the status card.
ToolRow toolRow(AskBackend tool, AskBackend chosen, const std::optional<AskDetectedCLI>& entry, bool detecting,
                const QStringList& locations, const QString& home);

struct Step {
  QString title;
  std::optional<QString> command;
  std::optional<QString> note;
};
struct Guide {
  QString heading;
  std::optional<QString> linkTitle;
  QUrl url;
  QList<Step> steps;
};
Guide guide(AskBackendChoice choice, AppleModelStatus status);

// --- Consent sheet ---
QString consentTitle();
// The disclosure as inline Markdown: the command name shows as code.
QString consentDisclosure(AskBackend backend);
QString vendorName(AskBackend backend);

}  // namespace AskViewTexts
