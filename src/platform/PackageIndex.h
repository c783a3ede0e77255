#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Which dpkg package installed a path, from <dpkg>/info/*.list and <dpkg>/diversions. Paths are
// kept as 64-bit hashes (a few MB for a whole desktop); a hit is confirmed against the package's
// own files before it counts.
class PackageIndex {
 public:
  // A package's claim on a file: its info stem ("libc6:amd64") and the path its records use.
  struct Claim {
    QString stem;
    QByteArray recordedPath;
    bool operator==(const Claim&) const = default;
  };

  PackageIndex() = default;
  ~PackageIndex();
  PackageIndex(const PackageIndex&) = delete;
  PackageIndex& operator=(const PackageIndex&) = delete;

  // Empty (no database) when <dpkg>/info holds no lists.
  static std::shared_ptr<const PackageIndex> build(const QString& dpkgFolder);
  // Built once per database and per root and mount namespace it is read through, and rebuilt when
  // it changes; safe on any thread.
  static std::shared_ptr<const PackageIndex> shared(const QString& dpkgFolder);
  // Whether two paths reach the very same database folders.
  static bool sameFiles(const QString& first, const QString& second);

  bool isEmpty() const { return m_hashes.empty(); }
  qsizetype pathCount() const { return qsizetype(m_hashes.size()); }
  size_t memoryBytes() const;

  // The claims on a path as installed (the path on disk, after diversions), unconfirmed.
  QList<Claim> claims(const QByteArray& path) const;
  // The MD5 in hex that the package recorded for the path, read from its md5sums; absent when none.
  std::optional<QByteArray> recordedMd5(const Claim& claim) const;
  // True when the package's list holds exactly this path.
  bool listed(const Claim& claim) const;

  // The installed version of the package of a stem, from <dpkg>/status; absent when not recorded.
  std::optional<QString> version(const QString& stem) const;

  // The package's name: the stem without its architecture.
  static QString packageName(const QString& stem);

 private:
  QString m_info;
  int m_infoFd = -1;  // the info folder held open, for a database under another process's root
  QStringList m_stems;
  std::vector<std::pair<quint64, quint32>> m_hashes;  // sorted
  QHash<QByteArray, std::pair<QByteArray, QString>> m_divertedTo;  // to -> (from, diverting package)
  QHash<QByteArray, QString> m_divertedFrom;                       // from -> diverting package
  QHash<QString, QString> m_versions;  // "name:arch" and "name" -> version

  QList<quint32> owners(const QByteArray& path) const;
  std::optional<QByteArray> readInfo(const QString& name) const;
};
