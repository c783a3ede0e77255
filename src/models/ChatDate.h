#pragma once

#include <QDateTime>
#include <compare>

// A point in time as chats store it: seconds since 2001-01-01 00:00:00 UTC, kept as a double
// from file to file so a chat read and written again is byte-identical (a QDateTime would
// round it to milliseconds).
struct ChatDate {
  double seconds = 0;

  static ChatDate now();
  static ChatDate fromDateTime(const QDateTime& dateTime);
  // Seconds since 1970-01-01 00:00:00 UTC.
  static ChatDate fromUnixSeconds(double unixSeconds);

  double toUnixSeconds() const;
  // Millisecond precision; for display and calendar arithmetic only.
  QDateTime toDateTime() const;

  ChatDate addingSeconds(double delta) const { return ChatDate{seconds + delta}; }
  // This date minus the other one, in seconds.
  double secondsSince(ChatDate other) const { return seconds - other.seconds; }

  auto operator<=>(const ChatDate&) const = default;
};
