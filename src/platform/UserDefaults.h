#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A typed settings store for one defaults domain, kept as a JSON file.
// Unlike an INI file it keeps every stored type: a stored 5, 5.0, "5", true, a date,
// a list and a dictionary read back as what they were. Values are bool, qlonglong,
// double, QString, QDateTime, QByteArray, QVariantList and QVariantMap; other
// integer and list types are converted on the way in.
// Another process (or object) may write the same file: every read looks whether the file
// changed and takes it in (valueChanged is then sent for each key that changed), and a write
// puts only the keys changed here over what the file holds at that moment, under a lock on the
// folder, so no writer undoes another's change.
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

  // Reads the file again; a pending write is made first.
  void reload();

  // Changes are written once at the end of the event-loop turn that made them, and only when a
  // value really changed; this writes a pending change now.
  void synchronize();

 Q_SIGNALS:
  void valueChanged(const QString& key);

 private:
  // What identifies one version of the file: a replaced or rewritten file differs.
  struct Stamp {
    bool exists = false;
    qint64 device = 0, inode = 0, size = 0, modified = 0, changed = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  Stamp stampNow() const;
  void load();
  void refresh() const;  // with m_mutex held
  void takeIn(const QVariantMap& onDisk) const;  // with m_mutex held
  void markChanged(const QString& key);          // with m_mutex held
  void keepUnreadable(const FileRead& file) const;

  QString m_path;
  mutable QMutex m_mutex;
  QMutex m_writeMutex;
  // What the file held when last read, with the changes not yet written over it.
  mutable QVariantMap m_values;
  mutable Stamp m_stamp;
  QSet<QString> m_dirty;
  bool m_savePending = false;
};
