/*
 * Builds short display texts from a question or a set of section flags. Both title functions take
 * the first usable line of the question, cut it by grapheme count when it runs past the limit, and
 * fall back to one shared placeholder when nothing is left.
 */
#include "models/AskSummary.h"

#include <QRegularExpression>
#include <QStringList>

#include "models/AskMarkup.h"
#include "models/Graphemes.h"
#include "models/TextLines.h"

namespace {

const QString kNewChat = QStringLiteral("New chat");
const QString kEllipsis = QStringLiteral("\u2026");

}  // namespace

namespace AskSummary {

QString sectionList(const SnapshotSections& sections) {
  QStringList words;
  if (sections.processes) words.append(QStringLiteral("processes"));
  if (sections.ports) words.append(QStringLiteral("ports"));
  if (sections.findings) words.append(QStringLiteral("findings"));
  if (sections.launchItems) words.append(QStringLiteral("launch items"));
  if (words.isEmpty()) return QStringLiteral("system load and memory");
  if (words.size() == 1) return words.first();
  // The last word is taken off so that it joins with "and": three words give "processes, ports and
  // findings", two give "processes and ports".
  const QString last = words.takeLast();
  return words.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString title(const QString& question, int limit) {
  const QStringList all = TextLines::nonEmpty(question);
  QString text = all.isEmpty() ? QString() : AskMarkup::trim(all.first());
  while (text.endsWith(QLatin1Char('?')) || text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')))
    text.chop(1);
  if (Graphemes::longerThan(text, limit)) {
    QString cut = Graphemes::left(text, limit);
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    if (space >= 0) cut = cut.left(space);
    // The ellipsis is added after cutting to the limit, so it is not counted in it.
    return AskMarkup::trim(cut) + kEllipsis;
  }
  return text.isEmpty() ? kNewChat : text;
}

QString chatTitle(const QString& question, int limit) {
  QString text;
  for (const QString& line : TextLines::nonEmpty(question)) {
    const QString collapsed = line.simplified();
    if (!collapsed.isEmpty()) {
      text = collapsed;
      break;
    }
  }
  if (Graphemes::longerThan(text, limit)) {
    // One place is kept for the ellipsis, which keeps the result within a positive limit.
    QString cut = Graphemes::left(text, std::max(0, limit - 1));
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    // Cuts at the last space only if at least half the limit remains: with a limit of 40, a space
    // that leaves 12 characters is ignored and the word is split instead.
    if (space >= 0 && Graphemes::count(cut.left(space)) >= limit / 2) cut = cut.left(space);
    return AskMarkup::trim(cut) + kEllipsis;
  }
  return text.isEmpty() ? kNewChat : text;
}

}  // namespace AskSummary
