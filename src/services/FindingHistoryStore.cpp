/*
 * Keeps the finding history in a JSON file. Loading finds the path, reads and decodes the file and
 * checks its version; saving encodes the records in memory and replaces the file. The two share
 * keptPath, which load sets when an unusable file stays in place and save obeys, so load has to
 * run before the first save.
 */
#include "services/FindingHistoryStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "models/CanonicalJson.h"
#include "platform/PrivateFiles.h"

namespace FindingHistoryStore {

namespace {

// Guards directoryOverride and keptPath. It is not recursive, so load and save call filePath(),
// which locks it through directory(), before they take it themselves.
QMutex directoryMutex;
std::optional<QString> directoryOverride;

const QString kFileName = QStringLiteral("findings.json");

// Fractions of a second are dropped: 10:15:30.900 UTC is stored as 10:15:30Z and reads back
// slightly earlier.
QByteArray dateText(const QDateTime& date) { return CanonicalJson::quoted(date.toUTC().toString(Qt::ISODate)); }

// The pattern demands a full time with a zone, since Qt's ISO parser also takes looser forms such
// as a bare date. The validity test then catches impossible dates such as February 30. An offset
// is converted: 10:00:00+02:00 becomes 08:00 UTC.
std::optional<QDateTime> parseDate(const QJsonValue& value) {
  static const QRegularExpression form(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
  if (!value.isString()) return std::nullopt;
  const QString text = value.toString();
  if (!form.match(text).hasMatch()) return std::nullopt;
  const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
  if (!date.isValid()) return std::nullopt;
  return date.toUTC();
}

// A path whose unusable file could not be moved aside: it is never overwritten.
QString keptPath;

}  // namespace

std::optional<QString> directory() {
  {
    QMutexLocker lock(&directoryMutex);
    // An override wins even when the system names no data location.
    if (directoryOverride) return directoryOverride;
  }
  if (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty()) return std::nullopt;
  return PrivateFiles::dataDirectory();
}

void setDirectory(const std::optional<QString>& folder) {
  QMutexLocker lock(&directoryMutex);
  directoryOverride = folder;
}

std::optional<QString> filePath() {
  const auto folder = directory();
  if (!folder) return std::nullopt;
  return *folder + QLatin1Char('/') + kFileName;
}

QByteArray encode(const File& file) {
  QStringList ids = file.records.keys();
  // QHash has no stable order; sorting makes equal histories give the same bytes.
  std::sort(ids.begin(), ids.end());
  QByteArray out = "{\n  \"records\" : {\n";
  for (qsizetype i = 0; i < ids.size(); ++i) {
    const FindingRecord& record = file.records[ids[i]];
    out += "    " + CanonicalJson::quoted(ids[i]) + " : {\n";
    out += "      \"firstSeen\" : " + dateText(record.firstSeen) + ",\n";
    out += "      \"lastSeen\" : " + dateText(record.lastSeen) + "\n";
    // JSON allows no comma after the last record.
    out += i + 1 < ids.size() ? "    },\n" : "    }\n";
  }
  if (ids.isEmpty()) out += "\n";
  out += "  },\n  \"version\" : " + QByteArray::number(file.version) + "\n}";
  return out;
}

// All or nothing: one record with a bad date rejects the whole file, so load never goes on with
// part of a history. Unknown keys are ignored.
std::optional<File> decode(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject root = document.object();

  const QJsonValue version = root.value(QLatin1String("version"));
  const double number = version.toDouble(NAN);
  // The range test comes before the cast to int below, which would be undefined for a number too
  // large. Fractions such as 1.5 are refused; other whole versions pass and are left for load to
  // judge.
  if (!version.isDouble() || std::floor(number) != number || std::fabs(number) > 1e9) return std::nullopt;
  const QJsonValue records = root.value(QLatin1String("records"));
  if (!records.isObject()) return std::nullopt;

  File file;
  file.version = static_cast<int>(number);
  const QJsonObject map = records.toObject();
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!it.value().isObject()) return std::nullopt;
    const QJsonObject record = it.value().toObject();
    const auto firstSeen = parseDate(record.value(QLatin1String("firstSeen")));
    const auto lastSeen = parseDate(record.value(QLatin1String("lastSeen")));
    if (!firstSeen || !lastSeen) return std::nullopt;
    file.records.insert(it.key(), FindingRecord{*firstSeen, *lastSeen});
  }
  return file;
}

FindingHistory load() {
  FindingHistory history;
  const auto path = filePath();
  if (!path) return history;
  const PrivateFiles::Read file = PrivateFiles::readFile(*path);
  // A missing file is an ordinary empty history, with nothing to move aside.
  if (file.state == PrivateFiles::Read::State::missing) return history;
  const auto decoded = file.state == PrivateFiles::Read::State::ok ? decode(file.bytes) : std::nullopt;
  if (decoded && decoded->version == currentVersion) {
    history.records = decoded->records;
    return history;
  }
  // Keep a file we cannot use (a link or FIFO is moved itself) rather than overwrite the
  // first-seen dates it may hold.
  const bool moved = !PrivateFiles::moveAside(*path).isEmpty();
  QMutexLocker lock(&directoryMutex);
  // A successful move frees the path for saving again; a failed one blocks it.
  keptPath = moved ? QString() : *path;
  return history;
}

void save(const FindingHistory& history) {
  const auto path = filePath();
  if (!path) return;
  {
    QMutexLocker lock(&directoryMutex);
    // The whole path is compared, so a block in one folder does not stop saving after setDirectory
    // names another.
    if (keptPath == *path) return;
  }
  // Written from memory: the file was checked when it was loaded.
  PrivateFiles::ensureDirectory(*directory());
  // The current version is written each time, as load accepts no other.
  PrivateFiles::writeAtomically(*path, encode(File{currentVersion, history.records}));
}

}  // namespace FindingHistoryStore
