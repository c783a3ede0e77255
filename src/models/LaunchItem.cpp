#include "models/LaunchItem.h"

#include <QFile>
#include <QHashFunctions>
#include <array>
#include <cmath>
#include <limits>

#include <unistd.h>

#include "models/DurationText.h"

namespace {

template <typename E, size_t N>
QString rawOf(const std::array<std::pair<E, const char*>, N>& table, E value) {
  for (const auto& [e, raw] : table)
    if (e == value) return QString::fromLatin1(raw);
  return {};
}

template <typename E, size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char*>, N>& table, const QString& raw) {
  for (const auto& [e, text] : table)
    if (raw == QLatin1String(text)) return e;
  return std::nullopt;
}

constexpr std::array<std::pair<LaunchItemKind, const char*>, 2> kKinds{{
    {LaunchItemKind::agent, "Agent"},
    {LaunchItemKind::daemon, "Daemon"},
}};
constexpr std::array<std::pair<LaunchItemScope, const char*>, 3> kScopes{{
    {LaunchItemScope::user, "User"},
    {LaunchItemScope::global, "Global"},
    {LaunchItemScope::apple, "Apple"},
}};
constexpr std::array<std::pair<LaunchItemStatus, const char*>, 4> kStatuses{{
    {LaunchItemStatus::running, "Running"},
    {LaunchItemStatus::loaded, "Loaded"},
    {LaunchItemStatus::unloaded, "Unloaded"},
    {LaunchItemStatus::disabled, "Disabled"},
}};

const QString kLabel = QStringLiteral("Label");

bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }
bool isBool(const QVariant& value) { return value.typeId() == QMetaType::Bool; }

// Integers and reals count as numbers; a boolean does not.
bool isNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return true;
    default: return false;
  }
}

// The integer value of a number, truncated toward zero and clamped to the 64-bit range.
qint64 integerValue(const QVariant& value) {
  if (value.typeId() == QMetaType::Double) {
    const double d = value.toDouble();
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
  }
  return value.toLongLong();
}

std::optional<QStringList> textList(const QVariant& value) {
  if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
  QStringList texts;
  for (const QVariant& item : value.toList()) {
    if (!isText(item)) return std::nullopt;
    texts << item.toString();
  }
  return texts;
}

QString fileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// "name.ext" → "name"; a leading dot alone is no extension.
QString withoutExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

// The last component of a path, trailing slashes ignored.
QString lastPathComponent(const QString& path) {
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
  if (trimmed == QLatin1String("/")) return trimmed;
  return fileName(trimmed);
}

}  // namespace

QString toRaw(LaunchItemKind kind) { return rawOf(kKinds, kind); }
template <>
std::optional<LaunchItemKind> fromRaw<LaunchItemKind, QString>(const QString& raw) {
  return valueOf(kKinds, raw);
}

QString toRaw(LaunchItemScope scope) { return rawOf(kScopes, scope); }
template <>
std::optional<LaunchItemScope> fromRaw<LaunchItemScope, QString>(const QString& raw) {
  return valueOf(kScopes, raw);
}

QString toRaw(LaunchItemStatus status) { return rawOf(kStatuses, status); }
template <>
std::optional<LaunchItemStatus> fromRaw<LaunchItemStatus, QString>(const QString& raw) {
  return valueOf(kStatuses, raw);
}

LaunchItem::LaunchItem(const QVariantMap& plist, const QString& path, LaunchItemKind kind_, LaunchItemScope scope_)
    : kind(kind_), scope(scope_), plistPath(path) {
  const QVariant labelValue = plist.value(kLabel);
  label = isText(labelValue) ? labelValue.toString() : withoutExtension(fileName(path));

  arguments = textList(plist.value(QStringLiteral("ProgramArguments"))).value_or(QStringList());
  const QVariant programValue = plist.value(QStringLiteral("Program"));
  const QVariant bundleProgram = plist.value(QStringLiteral("BundleProgram"));
  if (isText(programValue))
    program = programValue.toString();
  else if (!arguments.isEmpty())
    program = arguments.first();
  else if (isText(bundleProgram))
    program = bundleProgram.toString();

  const QVariant runAtLoadValue = plist.value(QStringLiteral("RunAtLoad"));
  runAtLoad = isBool(runAtLoadValue) && runAtLoadValue.toBool();

  const auto keepAliveIt = plist.constFind(QStringLiteral("KeepAlive"));
  keepAlive = keepAliveSummary(keepAliveIt == plist.cend() ? std::nullopt : std::optional<QVariant>(*keepAliveIt));
  schedule = scheduleSummary(plist);

  const QVariant disabledValue = plist.value(QStringLiteral("Disabled"));
  disabledInPlist = isBool(disabledValue) && disabledValue.toBool();
  isDisabled = disabledInPlist;
}

LaunchItemStatus LaunchItem::status() const {
  if (pid) return LaunchItemStatus::running;
  if (isLoaded) return LaunchItemStatus::loaded;
  if (isDisabled) return LaunchItemStatus::disabled;
  return LaunchItemStatus::unloaded;
}

QString LaunchItem::domain() const { return domain(static_cast<quint32>(::getuid())); }

QString LaunchItem::domain(quint32 uid) const {
  if (kind == LaunchItemKind::daemon) return QStringLiteral("system");
  return QStringLiteral("gui/") + QString::number(uid);
}

QString LaunchItem::labelSortKey() const { return label.toLower(); }
QString LaunchItem::kindSortKey() const { return toRaw(kind); }
QString LaunchItem::scopeSortKey() const { return toRaw(scope); }
int LaunchItem::statusSortKey() const { return static_cast<int>(status()); }

QString LaunchItem::programSortKey() const {
  if (!program) return {};
  return lastPathComponent(*program).toLower();
}

QString LaunchItem::signerSortKey() const {
  if (!signature) return {};
  return signingLabel(*signature);
}

std::optional<QString> LaunchItem::keepAliveSummary(const std::optional<QVariant>& value) {
  if (!value) return std::nullopt;
  if (isBool(*value)) return value->toBool() ? std::optional<QString>(QStringLiteral("Always")) : std::nullopt;
  if (value->typeId() == QMetaType::QVariantMap) {
    QStringList keys = value->toMap().keys();
    if (keys.isEmpty()) return std::nullopt;
    keys.sort();
    return QStringLiteral("When ") + keys.join(QStringLiteral(", "));
  }
  return std::nullopt;
}

QString LaunchItem::calendarEntry(const QVariantMap& entry) {
  static const std::array<QString, 5> kKeys{QStringLiteral("Month"), QStringLiteral("Day"), QStringLiteral("Weekday"),
                                            QStringLiteral("Hour"), QStringLiteral("Minute")};
  QStringList parts;
  for (const QString& key : kKeys) {
    const QVariant value = entry.value(key);
    if (isNumber(value)) parts << key + QLatin1Char(' ') + QString::number(integerValue(value));
  }
  return parts.isEmpty() ? QStringLiteral("Every minute") : parts.join(QLatin1Char(' '));
}

std::optional<QString> LaunchItem::scheduleSummary(const QVariantMap& plist) {
  QStringList parts;

  const QVariant interval = plist.value(QStringLiteral("StartInterval"));
  if (isNumber(interval) && integerValue(interval) >= 1)
    parts << QStringLiteral("Every ") + durationText(static_cast<double>(integerValue(interval)));

  const QVariant calendar = plist.value(QStringLiteral("StartCalendarInterval"));
  QList<QVariantMap> entries;
  if (calendar.typeId() == QMetaType::QVariantMap) {
    entries << calendar.toMap();
  } else if (calendar.typeId() == QMetaType::QVariantList) {
    const QVariantList list = calendar.toList();
    bool allDictionaries = true;
    for (const QVariant& item : list) allDictionaries = allDictionaries && item.typeId() == QMetaType::QVariantMap;
    if (allDictionaries)
      for (const QVariant& item : list) entries << item.toMap();
  }
  if (!entries.isEmpty()) {
    QStringList texts;
    for (const QVariantMap& entry : entries) texts << calendarEntry(entry);
    parts << texts.join(QStringLiteral("; "));
  }

  if (plist.contains(QStringLiteral("WatchPaths")) || plist.contains(QStringLiteral("QueueDirectories")))
    parts << QStringLiteral("On path change");

  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" \u00B7 "));
}

QByteArray LaunchItem::nativePlistPath() const {
  return nativePath.isEmpty() ? QFile::encodeName(plistPath) : nativePath;
}

size_t qHash(const LaunchItem& item, size_t seed) {
  seed = qHashMulti(seed, item.label, static_cast<int>(item.kind), static_cast<int>(item.scope), item.plistPath,
                    item.nativePath,
                    item.program.value_or(QString()), item.program.has_value(), item.arguments, item.runAtLoad);
  seed = qHashMulti(seed, item.keepAlive.value_or(QString()), item.keepAlive.has_value(),
                    item.schedule.value_or(QString()), item.schedule.has_value(), item.disabledInPlist, item.isDisabled,
                    item.isLoaded, item.pid.value_or(-1), item.pid.has_value());
  seed = qHashMulti(seed, item.lastExitStatus.value_or(QString()), item.lastExitStatus.has_value(),
                    item.signature.has_value());
  if (item.signature) seed = qHash(*item.signature, seed);
  return seed;
}

QString toRaw(LaunchItemAction action) {
  switch (action) {
    case LaunchItemAction::load: return QStringLiteral("Load");
    case LaunchItemAction::unload: return QStringLiteral("Unload");
    case LaunchItemAction::remove: return QStringLiteral("Remove");
  }
  return {};
}
