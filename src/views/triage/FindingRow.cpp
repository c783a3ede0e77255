/*
 * Draws one row of the findings list and words its accessibility label, keeping no state between
 * calls except the shared fonts. layout() works inward from both ends: the dot goes on the left,
 * the chevron, age and badge are placed from the right, and the two text lines get what remains.
 * paint() fills the background, then draws each part in the rectangle layout() gave it. Age and
 * newness are both measured against the last refresh passed in, not the current time.
 */
#include "views/triage/FindingRow.h"

#include <QFontMetricsF>
#include <QPainter>

#include "views/kit/PlainText.h"
#include "services/Format.h"
#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/triage/SeverityLook.h"

namespace {

constexpr qreal kSide = 14;
constexpr qreal kGap = 11;
constexpr qreal kDot = 7;
constexpr qreal kMinFlex = 8;
constexpr qreal kLineGap = 2;
constexpr qreal kChevron = 14;
constexpr qint64 kNewSeconds = 86400;

struct RowFonts {
  QFont title = Fonts::system(12.5, QFont::Medium);
  QFont subtitle = Fonts::monospaced(10.5);
  QFont badge = [] {
    QFont f = Fonts::system(9.5, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
  }();
  QFont age = Fonts::system(10.5);
};

// Built on the first call and then shared by all rows, so painting does not make fonts again and
// none is made during static initialization.
const RowFonts& fonts() {
  static const RowFonts f;
  return f;
}

QString badgeText() { return QStringLiteral("NEW"); }

void drawLine(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& colour) {
  // layout() gives the text a width of 0 when the row is too narrow, and nothing is drawn then.
  if (box.width() <= 0) return;
  p.save();
  // The ink of stacked marks reaches past the line: kept to the box.
  p.setClipRect(box, Qt::IntersectClip);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
  p.restore();
}

// Outside text on one line: breaks would split the row.
QString oneLine(QString text) {
  // Each character is replaced one for one, so the length stays the same and "\r\n" becomes two
  // spaces.
  for (QChar& c : text)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      c = QLatin1Char(' ');
  return text;
}

}  // namespace

// The limit is exclusive: 86399 seconds after the first sighting is still new, 86400 is not. A
// first sighting later than the refresh gives a negative number and counts as new.
bool FindingRow::isNew(const Finding& finding, const QDateTime& lastRefresh) {
  if (!finding.firstSeen) return false;
  return finding.firstSeen->secsTo(lastRefresh) < kNewSeconds;
}

std::optional<QString> FindingRow::ageText(const Finding& finding, const QDateTime& lastRefresh) {
  if (!finding.firstSeen) return std::nullopt;
  return Format::relative(*finding.firstSeen, lastRefresh);
}

QString FindingRow::ageHelp() { return QStringLiteral("First seen by Quorvane"); }

QString FindingRow::accessibilityLabel(const Finding& finding, const QDateTime& lastRefresh) {
  QString label = isNew(finding, lastRefresh) ? QStringLiteral("New, ") : QString();
  const qsizetype count = finding.pids.size();
  label += SeverityLook::word(severity(finding.rule)) + QStringLiteral(", ") + finding.title() + QStringLiteral(", ") +
           finding.processName + QStringLiteral(", ") + QString::number(count) + QStringLiteral(" process");
  // Only a count of one is singular, so no pids reads "0 processes".
  if (count != 1) label += QStringLiteral("es");
  return label;
}

// Selection wins over the alternate colour. A plain row gets an invalid colour, which paint()
// takes to mean no fill.
QColor FindingRow::fill(bool isSelected, bool isAlternate) {
  if (isSelected) return Theme::bgElevated();
  if (isAlternate) return Theme::bgRowAlt();
  return {};
}

FindingRow::Layout FindingRow::layout(const QRectF& row, const Finding& finding, const QDateTime& lastRefresh) {
  const RowFonts& f = fonts();
  Layout out;
  const qreal mid = row.center().y();
  out.dot = QRectF(row.left() + kSide, mid - kDot / 2, kDot, kDot);

  const qreal chevronSide = Symbols::boxSize(kChevron);
  out.chevron = QRectF(row.right() - kSide - chevronSide, mid - chevronSide / 2, chevronSide, chevronSide);
  // Holds the left edge of the last part placed from the right. An absent age or badge does not
  // move it, so the next part closes up to the chevron.
  qreal trailing = out.chevron.left();
  if (const std::optional<QString> age = ageText(finding, lastRefresh)) {
    const QFontMetricsF metrics(f.age);
    const qreal width = metrics.horizontalAdvance(*age);
    out.age = QRectF(trailing - kGap - width, mid - metrics.height() / 2, width, metrics.height());
    trailing = out.age->left();
  }
  if (isNew(finding, lastRefresh)) {
    const QFontMetricsF metrics(f.badge);
    // The pill is 5 wider than its text on each side and 2 taller above and below.
    const qreal width = metrics.horizontalAdvance(badgeText()) + 2 * 5;
    const qreal height = metrics.height() + 2 * 2;
    out.badge = QRectF(trailing - kGap - width, mid - height / 2, width, height);
    trailing = out.badge->left();
  }

  const qreal left = out.dot.right() + kGap;
  // Text starts 14 + 7 + 11 = 32 from the row's left edge. In a row starting at 0 with `trailing`
  // at 300, the width is 300 - 8 - 32 = 260; once `trailing` falls below 40 it is held at 0.
  const qreal width = std::max<qreal>(0, trailing - kMinFlex - left);
  const qreal titleHeight = QFontMetricsF(f.title).height();
  const qreal subtitleHeight = QFontMetricsF(f.subtitle).height();
  // Centres the two lines as one block: heights of 15 and 13 make 30 with the gap, so the title
  // starts 15 above the middle.
  const qreal top = mid - (titleHeight + kLineGap + subtitleHeight) / 2;
  out.title = QRectF(left, top, width, titleHeight);
  out.subtitle = QRectF(left, top + titleHeight + kLineGap, width, subtitleHeight);
  return out;
}

void FindingRow::paint(QPainter& p, const QRectF& row, const Finding& finding, bool isSelected, bool isAlternate,
                       const QDateTime& lastRefresh) {
  const RowFonts& f = fonts();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor background = fill(isSelected, isAlternate);
  if (background.isValid()) p.fillRect(row, background);

  const Layout parts = layout(row, finding, lastRefresh);
  p.setPen(Qt::NoPen);
  p.setBrush(SeverityLook::color(severity(finding.rule)));
  p.drawEllipse(parts.dot);

  drawLine(p, parts.title, oneLine(finding.title()), f.title, Theme::textPrimary());
  drawLine(p, parts.subtitle, isolatedParts(finding.subtitle, QStringLiteral(" \u00B7 ")), f.subtitle, Theme::textTertiary());

  if (parts.badge) {
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accentDim());
    p.drawRoundedRect(*parts.badge, 4, 4);
    p.setFont(f.badge);
    p.setPen(Theme::accent());
    p.drawText(*parts.badge, Qt::AlignCenter | Qt::TextSingleLine, badgeText());
  }
  if (parts.age) {
    p.setFont(f.age);
    p.setPen(Theme::textTertiary());
    // The dereference holds because layout() sets the age box only when ageText() gives a value
    // for these same arguments.
    p.drawText(*parts.age, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *ageText(finding, lastRefresh));
  }
  Symbols::paint(p, parts.chevron, QStringLiteral("chevron.right"), Theme::textTertiary(), kChevron);

  p.fillRect(QRectF(row.left(), row.bottom() - 1, row.width(), 1), Theme::stroke());
  // Drawn after the separator, so the accent bar keeps the row's full height.
  if (isSelected) p.fillRect(QRectF(row.left(), row.top(), 2, row.height()), Theme::accent());
  p.restore();
}
