#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "models/AskBlock.h"
#include "models/AskMarker.h"

// The answer markup: an answer's text to blocks and markers, chip links, and the answer as
// plain text. Pure functions; nothing is kept between calls.
namespace AskMarkup {

// The scheme of chip links.
inline constexpr const char* kChipScheme = "quorvane-ask";

// "[[inside]]", group 1 the inside: 1 to 400 characters, no square bracket, no line feed.
const QRegularExpression& markerPattern();
// A list item: group 1 the item marker ("-", "*", "•", or 1-3 digits and "." or ")"), group 2 the text.
const QRegularExpression& listPattern();

// Removes leading and trailing white space other than line breaks.
QString trim(const QString& text);
QStringView trim(QStringView text);

// Where markerPattern matches, left to right: [start, end) of each "[[…]]". Found without the
// regular-expression engine, since answers are scanned on every render.
struct MarkerSpan {
  qsizetype start = 0;
  qsizetype end = 0;

  bool operator==(const MarkerSpan&) const = default;
};
QList<MarkerSpan> markerSpans(QStringView text);

// Whether a line may match listPattern at all (its first non-space character is a bullet or a
// digit); lets callers skip the pattern on most lines.
bool mayBeListItem(QStringView line);

// A marker to text, used for the markers that are not shown otherwise.
using Render = std::function<QString(const AskMarker&)>;

struct Extracted {
  QString text;
  QList<AskMarker> markers;

  bool operator==(const Extracted&) const = default;
};

struct ChipKinds {
  bool pids = false;
  bool ports = false;

  bool operator==(const ChipKinds&) const = default;
};

// The answer as blocks, in order.
QList<AskBlock> blocks(const QString& answer);

// The pid or port marker a chip link stands for. Reads the raw link text: the scheme must be
// exactly "quorvane-ask" (case-sensitive) and a host must be present.
std::optional<AskMarker> chipMarker(const QString& url);

// The markers of a trimmed line that holds nothing but valid markers (repeats kept); else none.
std::optional<QList<AskMarker>> standaloneMarkers(const QString& line);

// Replaces each valid marker by its rendering (default: AskMarker::inlineText) and tidies the
// spaces around them; a text without valid markers comes back unchanged.
Extracted extractMarkers(const QString& text, const Render& render = {});

// Whether more than one distinct pid (port) is named by single markers outside code fences.
ChipKinds chipKinds(const QStringList& lines);
ChipKinds chipKinds(const QList<QStringView>& lines);

// The cells of a table row, trimmed, without the empty first and last piece of outer bars.
QStringList cells(const QString& row);
// Every character is "|", "-", ":" or a space.
bool isSeparator(const QString& row);
// The text of a heading line ("## Open ports" gives "Open ports"); none when it is not one.
std::optional<QString> headingText(const QString& line);

// The export rendering: words for the widget markers, AskMarker::inlineText for the others.
QString exportText(const AskMarker& marker);

// Names of the processes or ports of a list marker, from the snapshot when it holds them:
// "sshd (PID 301)", "port 22 (sshd, PID 301)", else "PID 7", "port 80". None for other kinds.
std::optional<QStringList> entityNames(const AskMarker& marker, const std::optional<QString>& snapshot);

// The answer with its markers as words, for copying, searching and export.
QString plainText(const QString& answer, const std::optional<QString>& snapshot = std::nullopt,
                  const Render& render = {});

// One line of at most `limit` characters for the chat list.
QString preview(const QString& answer, int limit);

}  // namespace AskMarkup
