// An answer as plain text: markers as words, list markers as the names the snapshot gives them.
#include "models/AskMarkup.h"
#include "models/AskSnapshot.h"
#include "models/Graphemes.h"
#include "models/InlineMarkdown.h"
#include "models/SnapshotLookup.h"

namespace {

using AskMarkup::trim;

// "/usr/sbin/sshd" gives "sshd". Trailing slashes are cut first, or the name would come out empty;
// a path without a slash is returned whole, as lastIndexOf gives -1.
QString lastPathComponent(const QString& path) {
  QString text = path;
  while (text.size() > 1 && text.endsWith(QLatin1Char('/'))) text.chop(1);
  if (text == QLatin1String("/")) return text;
  return text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
}

// isSeparator also holds for an empty line or one of bars alone, so a dash is required as well.
bool isTableSeparatorLine(const QString& line) {
  return line.contains(QLatin1Char('-')) && AskMarkup::isSeparator(line);
}

// One name for each number, in the marker's order; a number without a row keeps its bare form.
// None for the other kinds tells the caller to use its own rendering.
std::optional<QStringList> namesOf(const AskMarker& marker, const AskSnapshot& rows) {
  QStringList names;
  if (marker.kind == AskMarker::Kind::processes) {
    for (const qint32 pid : marker.pids) {
      if (const auto row = rows.process(pid))
        names.append(lastPathComponent(row->path) + QStringLiteral(" (PID ") + QString::number(pid) +
                     QLatin1Char(')'));
      else
        names.append(QStringLiteral("PID ") + QString::number(pid));
    }
    return names;
  }
  if (marker.kind == AskMarker::Kind::ports) {
    for (const quint16 port : marker.ports) {
      // The PID part is left out when the row has none: "port 22 (sshd)".
      if (const auto row = rows.port(port))
        names.append(QStringLiteral("port ") + QString::number(port) + QStringLiteral(" (") + row->process +
                     (row->pid ? QStringLiteral(", PID ") + QString::number(*row->pid) : QString()) + QLatin1Char(')'));
      else
        names.append(QStringLiteral("port ") + QString::number(port));
    }
    return names;
  }
  return std::nullopt;
}

}  // namespace

namespace AskMarkup {

QString exportText(const AskMarker& marker) {
  switch (marker.kind) {
    case AskMarker::Kind::topCPU: return QStringLiteral("(top processes by CPU)");
    case AskMarker::Kind::topMemory: return QStringLiteral("(top processes by memory)");
    case AskMarker::Kind::portStates: return QStringLiteral("(socket counts by state)");
    default: return marker.inlineText();
  }
}

// Makes a new AskSnapshot on each call, so the text is read again each time; plainText shares one
// across its markers instead.
std::optional<QStringList> entityNames(const AskMarker& marker, const std::optional<QString>& snapshot) {
  return namesOf(marker, AskSnapshot(snapshot));
}

// render applies to the kinds namesOf gives none for; list markers become names whatever render
// is.
QString plainText(const QString& answer, const std::optional<QString>& snapshot, const Render& render) {
  const auto rendered = [&](const AskMarker& marker) { return render ? render(marker) : marker.inlineText(); };
  // Its rows read once however many markers name them.
  const AskSnapshot rows(snapshot);
  QStringList out;
  for (const QString& line : answer.split(QLatin1Char('\n'))) {
    const QString trimmed = trim(line);
    const auto markers = trimmed.startsWith(QStringLiteral("[[")) ? standaloneMarkers(trimmed) : std::nullopt;
    const bool hasList =
        markers && std::any_of(markers->begin(), markers->end(), [](const AskMarker& m) { return m.isList(); });
    // A marker-only line with a list marker becomes several lines: without a snapshot,
    // "[[processes:1,2]] [[pid:3]]" gives "- PID 1", "- PID 2" and "PID 3".
    if (hasList) {
      QStringList parts;
      for (const AskMarker& marker : *markers) {
        QString part;
        if (const auto names = namesOf(marker, rows)) {
          QStringList bullets;
          for (const QString& name : *names) bullets.append(QStringLiteral("- ") + name);
          part = bullets.join(QLatin1Char('\n'));
        } else {
          part = rendered(marker);
        }
        // Widget markers render as empty text by default and would otherwise leave a blank line
        // among the bullets.
        if (!part.isEmpty()) parts.append(part);
      }
      out.append(parts.join(QLatin1Char('\n')));
      continue;
    }
    // Within a sentence the names stay on one line, joined by commas. Lines without a valid marker
    // come back as they were, indentation included.
    out.append(extractMarkers(line, [&](const AskMarker& marker) {
                 if (const auto names = namesOf(marker, rows)) return names->join(QStringLiteral(", "));
                 return rendered(marker);
               }).text);
  }
  return out.join(QLatin1Char('\n'));
}

QString preview(const QString& answer, int limit) {
  // Without a snapshot, list markers come out as bare numbers; exportText gives the widget markers
  // words, so a preview of them is not blank.
  const QString plain = plainText(answer, std::nullopt, exportText);
  QStringList kept;
  for (const QString& line : plain.split(QLatin1Char('\n'))) {
    QString text = trim(line);
    // Only the fence lines are dropped; the code between them is kept.
    if (text.isEmpty() || text.startsWith(QStringLiteral("```"))) continue;
    if (text.startsWith(QLatin1Char('|'))) {
      if (isTableSeparatorLine(text)) continue;
      text = cells(text).join(QLatin1Char(' '));
    }
    // One step after the other: "## 1. Intro" is a heading whose text is a numbered item.
    if (const auto heading = headingText(text)) text = *heading;
    // Also strips the "- " that plainText puts before list names.
    if (const QRegularExpressionMatch match = listPattern().match(text); match.hasMatch()) text = match.captured(2);
    kept.append(text);
  }
  const QString joined = kept.join(QLatin1Char(' '));
  const std::optional<InlineText> read = InlineMarkdown::read(joined);
  const QString characters = read ? read->plain() : joined;
  const QString collapsed = characters.simplified();
  // The limit comes last, once line prefixes are gone and runs of white space are single spaces,
  // so they do not use it up.
  return Graphemes::leftMarkingSplit(collapsed, limit);
}

}  // namespace AskMarkup
