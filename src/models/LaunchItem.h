#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "models/RawValue.h"
#include "models/SignatureInfo.h"

enum class LaunchItemKind { agent, daemon };
QString toRaw(LaunchItemKind kind);
template <>
std::optional<LaunchItemKind> fromRaw<LaunchItemKind, QString>(const QString& raw);

enum class LaunchItemScope {
  user,    // the user's own agents folder
  global,  // the machine-wide folders under /Library
  apple,   // the system folders under /System/Library
};
QString toRaw(LaunchItemScope scope);
template <>
std::optional<LaunchItemScope> fromRaw<LaunchItemScope, QString>(const QString& raw);

enum class LaunchItemStatus { running, loaded, unloaded, disabled };
QString toRaw(LaunchItemStatus status);
template <>
std::optional<LaunchItemStatus> fromRaw<LaunchItemStatus, QString>(const QString& raw);

enum class LaunchItemAction { load, unload, remove };
// "Load", "Unload", "Remove".
QString toRaw(LaunchItemAction action);

// One launchd job definition: ten fields from its property list, then the live state.
struct LaunchItem {
  QString label;
  LaunchItemKind kind = LaunchItemKind::agent;
  LaunchItemScope scope = LaunchItemScope::user;
  QString plistPath;     // for display: a name that is not UTF-8 is decoded lossily
  QByteArray nativePath;  // the path's bytes as found on disk; empty: those of plistPath
  std::optional<QString> program;
  QStringList arguments;
  bool runAtLoad = false;
  std::optional<QString> keepAlive;
  std::optional<QString> schedule;
  bool disabledInPlist = false;
  bool tooLargeToRead = false;  // the file was listed but not read: its fields are defaults

  bool isDisabled = false;
  bool isLoaded = false;
  std::optional<qint32> pid;
  std::optional<QString> lastExitStatus;
  std::optional<SignatureInfo> signature;

  LaunchItem() = default;
  // Never fails: missing or mistyped keys fall back to their defaults.
  LaunchItem(const QVariantMap& plist, const QString& path, LaunchItemKind kind, LaunchItemScope scope);

  QString id() const { return plistPath; }
  // The bytes that reach the file itself.
  QByteArray nativePlistPath() const;
  LaunchItemStatus status() const;

  // "system" for a daemon whatever its scope, else "gui/<uid>" (the current user's by default).
  QString domain() const;
  QString domain(quint32 uid) const;

  QString labelSortKey() const;
  QString kindSortKey() const;
  QString scopeSortKey() const;
  int statusSortKey() const;
  qint32 pidSortKey() const { return pid.value_or(-1); }
  QString programSortKey() const;
  QString signerSortKey() const;

  // Summary of the "KeepAlive" value: "Always", "When <keys>", or nothing.
  static std::optional<QString> keepAliveSummary(const std::optional<QVariant>& value);
  // Summary of StartInterval, StartCalendarInterval and WatchPaths/QueueDirectories.
  static std::optional<QString> scheduleSummary(const QVariantMap& plist);

  bool operator==(const LaunchItem&) const = default;

 private:
  static QString calendarEntry(const QVariantMap& entry);
};

size_t qHash(const LaunchItem& item, size_t seed = 0);
