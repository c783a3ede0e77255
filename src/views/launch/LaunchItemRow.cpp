/*
 * Turns a launch item into the words and colours of its table line, through free functions that
 * keep no state. The row delegate paints these values, the model speaks the accessibility label,
 * and the table view takes its tool tips and signature test from here. A missing pid or program
 * becomes a dash in its cell, while a missing program gives an empty tool tip.
 */
#include "views/launch/LaunchItemRow.h"

#include "views/kit/Theme.h"
#include "views/launch/LaunchStatusLabel.h"

QString LaunchItemRow::dash() { return QStringLiteral("—"); }

QString LaunchItemRow::tooLargeText() { return QStringLiteral("Too large to read"); }

QString LaunchItemRow::kindWord(const LaunchItem& item) { return item.kindWord(); }

QString LaunchItemRow::scopeWord(const LaunchItem& item) { return ::scopeWord(item.scope); }

const QColor& LaunchItemRow::scopeColor(const LaunchItem& item) {
  return item.scope == LaunchItemScope::apple ? Theme::textTertiary() : Theme::textSecondary();
}

QString LaunchItemRow::pidText(const LaunchItem& item) { return item.pid ? QString::number(*item.pid) : dash(); }

const QColor& LaunchItemRow::pidColor(const LaunchItem& item) {
  return item.pid ? Theme::textSecondary() : Theme::textTertiary();
}

QString LaunchItemRow::programText(const LaunchItem& item) {
  // Tested before the program, so an item marked too large shows this text even if it has a
  // program.
  if (item.tooLargeToRead) return tooLargeText();
  if (!item.program) return dash();
  // Trailing slashes go first, so "/opt/tool/" gives "tool" and not an empty name; the size test
  // leaves "/" whole.
  QString path = *item.program;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  if (path == QLatin1String("/")) return path;
  // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text.
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

const QColor& LaunchItemRow::programColor(const LaunchItem& item) {
  return item.program ? Theme::textSecondary() : Theme::textTertiary();
}

QString LaunchItemRow::programToolTip(const LaunchItem& item) { return item.program.value_or(QString()); }

bool LaunchItemRow::showsSignature(const LaunchItem& item) {
  return item.program && item.program->startsWith(QLatin1Char('/'));
}

QString LaunchItemRow::kindSymbol(const LaunchItem& item) {
  return item.kind == LaunchItemKind::daemon ? QStringLiteral("gearshape.2") : QStringLiteral("person.crop.circle");
}

QColor LaunchItemRow::rowFill(bool isSelected, bool isAlternate) {
  if (isSelected) return Theme::bgElevated();
  if (isAlternate) return Theme::bgRowAlt();
  return {};
}

QString LaunchItemRow::accessibilityLabel(const LaunchItem& item) {
  const QString sep = QStringLiteral(", ");
  QString label = item.label + sep + kindWord(item) + sep + scopeWord(item) + sep +
                  LaunchStatusLabel::word(item);
  if (item.pid) label += QStringLiteral(", PID ") + QString::number(*item.pid);
  return label;
}
