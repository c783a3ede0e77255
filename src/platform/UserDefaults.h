#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A typed settings store for one defaults domain, kept as a JSON file.
// Unlike an INI file it keeps every stored type: a stored 5, 5.0, "5", true, a date,
// a list and a dictionary read back as what they were. Values are bool, qlonglong,
// double, QString, QDateTime, QByteArray, QVariantList and QVariantMap; other
// integer and list types are converted on the way in.
class UserDefaults : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kAppDomain = "com.velkaris.quorvane";
  static constexpr const char* kFormerDomain = "com.velkaris.nivalo";

  // The file is <folder>/<domain>.json; it is read at once.
  UserDefaults(const QString& domain, const QString& folder, QObject* parent = nullptr);
  ~UserDefaults() override;

  // The application's own domain in the settings folder.
  static UserDefaults& standard();

  // What a domain file holds, read without changing it: nothing is moved aside or written.
  struct FileRead {
    enum class Status { absent, loaded, unreadable };
    Status status = Status::absent;
    QVariantMap values;  // when loaded
    QString problem;     // why an unreadable file could not be read, when known
  };
  static FileRead readFile(const QString& path);

  QString filePath() const { return m_path; }

  QVariant object(const QString& key) const;  // invalid when absent
  bool contains(const QString& key) const;
  void setObject(const QVariant& value, const QString& key);  // an invalid value removes the key
  void removeObject(const QString& key);
  // Stores every entry in one change (one write of the file); invalid values remove their keys.
  void setObjects(const QVariantMap& values);
  QStringList keys() const;

  // The platform's Boolean reading: numbers are true unless 0; texts like "YES",
  // "true" or "1" are true; dates, lists and dictionaries are false.
  bool boolForKey(const QString& key) const;

  // Reads the file again (for tests and for a second object on the same domain); a pending
  // write is made first.
  void reload();

  // Changes are written once at the end of the event-loop turn that made them, and only when a
  // value really changed; this writes a pending change now.
  void synchronize();

 Q_SIGNALS:
  void valueChanged(const QString& key);

 private:
  void load();
  void scheduleSave();

  QString m_path;
  mutable QMutex m_mutex;
  QMutex m_writeMutex;
  QVariantMap m_values;
  bool m_savePending = false;
};
