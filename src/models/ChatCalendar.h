#pragma once

#include <QLocale>
#include <QTimeZone>
#include <optional>

// The calendar the history groups and labels chats by: the Gregorian calendar in a time zone,
// with a locale for the written dates (the current locale when none is set).
struct ChatCalendar {
  QTimeZone timeZone = QTimeZone::systemTimeZone();
  std::optional<QLocale> locale;

  static ChatCalendar current() { return ChatCalendar{}; }
};
