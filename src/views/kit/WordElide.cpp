#include "views/kit/WordElide.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

namespace WordElide {

namespace {

// What a cut after a word leaves before the ellipsis: no space, no dangling comma or colon.
QString beforeEllipsis(QString head) {
  while (!head.isEmpty()) {
    const QChar last = head.back();
    if (!last.isSpace() && last != QLatin1Char(',') && last != QLatin1Char(';') && last != QLatin1Char(':') &&
        last != QChar(0x2014) && last != QChar(0x00B7))
      break;
    head.chop(1);
  }
  return head;
}

}  // namespace

QString elided(const QString& text, const QFontMetricsF& metrics, qreal width) {
  // The toolkit's cut says how much fits at all; only the word ends before it are tried, so a
  // long text is measured a few times, not once per word.
  const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
  if (cut == text) return text;
  const QString ellipsis(QChar(0x2026));
  const qsizetype room = cut.endsWith(ellipsis) ? cut.size() - 1 : cut.size();
  // Line-break opportunities are where a word ends, in any script.
  QList<qsizetype> ends;
  const QString head = text.left(room + 1);
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, head);
  for (qsizetype at = breaks.toNextBoundary(); at > 0 && at <= room && at < head.size(); at = breaks.toNextBoundary())
    ends.append(at);
  for (auto it = ends.crbegin(); it != ends.crend(); ++it) {
    const QString candidate = beforeEllipsis(text.left(*it));
    if (candidate.isEmpty()) break;
    if (metrics.horizontalAdvance(candidate + ellipsis) <= width) return candidate + ellipsis;
  }
  return cut;
}

}  // namespace WordElide
