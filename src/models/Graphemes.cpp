#include "models/Graphemes.h"

#include <QTextBoundaryFinder>

namespace {

// Position after the first `limit` characters or their code-point budget, whichever comes
// first; -1 when the text is not cut. `within` tells whether the cut falls within a character.
qsizetype cutPosition(const QString& text, qsizetype limit, bool* within = nullptr) {
  if (within) *within = false;
  if (limit < 0) limit = 0;
  // Every character is at least one UTF-16 unit, so a short text needs no finder.
  if (text.size() <= limit) return -1;
  // Where the budget runs out, never within a surrogate pair.
  const qsizetype budget = limit * Graphemes::kCodePointsPerCharacter;
  qsizetype end = 0;
  for (qsizetype points = 0; end < text.size() && points < budget; ++points)
    end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
  // Only what is read is analysed, with the code point after the budget so that a boundary
  // there is known.
  const qsizetype window = std::min(text.size(), end + 2);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).left(window));
  qsizetype position = 0;
  for (qsizetype counted = 0; counted < limit; ++counted) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0 || next > end) {
      if (within) *within = position != end;
      position = end;
      break;
    }
    position = next;
  }
  return position >= text.size() ? -1 : position;
}

}  // namespace

namespace Graphemes {

qsizetype count(const QString& text) {
  if (text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype counted = 0;
  while (finder.toNextBoundary() >= 0) ++counted;
  return counted;
}

QString left(const QString& text, qsizetype limit) {
  const qsizetype position = cutPosition(text, limit);
  return position < 0 ? text : text.left(position);
}

bool longerThan(const QString& text, qsizetype limit) { return cutPosition(text, limit) >= 0; }

QString elided(const QString& text, qsizetype limit) {
  const qsizetype position = cutPosition(text, limit);
  return position < 0 ? text : text.left(position) + QStringLiteral("\u2026");
}

QString right(const QString& text, qsizetype limit) {
  if (limit < 0) limit = 0;
  if (text.size() <= limit) return text;
  // Where the budget runs out counting from the end, never within a surrogate pair.
  const qsizetype budget = limit * kCodePointsPerCharacter;
  qsizetype start = text.size();
  for (qsizetype points = 0; start > 0 && points < budget; ++points)
    start -= text.at(start - 1).isLowSurrogate() && start >= 2 && text.at(start - 2).isHighSurrogate() ? 2 : 1;
  // With the code point before the budget, so that a boundary there is known.
  qsizetype window = start;
  for (int back = 0; window > 0 && back < 2; ++back) --window;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).mid(window));
  finder.toEnd();
  qsizetype position = text.size();
  for (qsizetype counted = 0; counted < limit; ++counted) {
    const qsizetype previous = finder.toPreviousBoundary();
    if (previous < 0 || window + previous < start) {
      position = start;
      break;
    }
    position = window + previous;
  }
  return text.mid(position);
}

QString clamped(const QString& text, qsizetype most) {
  if (text.size() <= most || most < 2) return text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  QString out;
  bool changed = false;
  qsizetype from = 0;
  for (qsizetype to = finder.toNextBoundary(); to >= 0; to = finder.toNextBoundary()) {
    if (to - from > most) {
      if (!changed) {
        out.reserve(text.size());
        out = text.left(from);
        changed = true;
      }
      const qsizetype keep = text.at(from + most - 1).isHighSurrogate() ? most - 1 : most;
      out += QStringView(text).mid(from, keep);
      out += QChar(0x2026);
    } else if (changed) {
      out += QStringView(text).mid(from, to - from);
    }
    from = to;
  }
  return changed ? out : text;
}

QString leftMarkingSplit(const QString& text, qsizetype limit) {
  bool within = false;
  const qsizetype position = cutPosition(text, limit, &within);
  if (position < 0) return text;
  return within ? text.left(position) + QStringLiteral("\u2026") : text.left(position);
}

}  // namespace Graphemes
