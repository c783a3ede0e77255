#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

#include "models/FindingHistory.h"

// The finding history on disk: findings.json in the application's data folder.
namespace FindingHistoryStore {

// The file body: version (always written as 1) and the records.
struct File {
  int version = 1;
  QHash<QString, FindingRecord> records;

  bool operator==(const File&) const = default;
};

constexpr int currentVersion = 1;

// The data folder, or none when the system names no data location.
std::optional<QString> directory();
// Replaces directory() (tests); nullopt goes back to the data folder.
void setDirectory(const std::optional<QString>& folder);
// directory()/findings.json, or none.
std::optional<QString> filePath();

// Pretty-printed JSON with sorted keys, slashes escaped and ISO-8601 dates in whole UTC seconds.
QByteArray encode(const File& file);
// None when the text is not JSON of this shape ("version" and "records" required, both dates
// of every record required).
std::optional<File> decode(const QByteArray& bytes);

// The stored history; empty when the file is missing, unreadable, undecodable or of another version.
// A file it cannot use (a link, FIFO or device included) is moved aside as findings.json.bad.
FindingHistory load();
// Writes the history atomically with private permissions, without reading the file again; a path
// whose unusable file could not be moved aside is left alone. Failures are silent: the history
// stays in memory.
void save(const FindingHistory& history);

}  // namespace FindingHistoryStore
