/*
 * Maps a severity to its colour, word and symbol, so that the widgets drawing one agree. The
 * switches have no default case, which lets a compiler warn about an enumerator that is not
 * handled; a value outside the cases reaches the return after the switch.
 */
#include "views/triage/SeverityLook.h"

#include "views/kit/Theme.h"

const QColor& SeverityLook::color(Severity severity) {
  switch (severity) {
    case Severity::critical: return Theme::danger();
    case Severity::medium: return Theme::warn();
    case Severity::low: return Theme::info();
  }
  return Theme::info();
}

QString SeverityLook::word(Severity severity) {
  switch (severity) {
    case Severity::critical: return QStringLiteral("critical");
    case Severity::medium: return QStringLiteral("medium");
    case Severity::low: return QStringLiteral("low");
  }
  return {};
}

QString SeverityLook::capitalized(Severity severity) {
  QString text = word(severity);
  // The word is empty for an unlisted value and then has no first letter to change.
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

QString SeverityLook::symbol(Severity severity) {
  switch (severity) {
    case Severity::critical: return QStringLiteral("exclamationmark.octagon");
    case Severity::medium: return QStringLiteral("exclamationmark.triangle");
    case Severity::low: return QStringLiteral("info.circle");
  }
  return {};
}
