#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Where the installed version of each package came from, as apt itself sees it (libapt-pkg over
// the package lists and the dpkg status of a root): the archives that carry that version.
class PackageOrigins {
 public:
  struct Archive {
    QString origin;  // the Release file's Origin ("Debian", "Example Vendor")
    QString label;
    QString suite;
    QString site;  // the host it was fetched from; empty for a local folder
    bool operator==(const Archive&) const = default;
  };
  struct Installed {
    QString version;
    // The archives that carry the version, else those that carry a newer one (an archive keeps
    // only its newest); none: installed from a file, or its archive is gone.
    QList<Archive> archives;
    bool superseded = false;  // the archives carry another version of the package, not this one
  };

  // Read now from the apt data under `root` ("/" for this machine's); `error` says why it could not be.
  static std::shared_ptr<const PackageOrigins> read(const QString& root);
  // Read once per apt data (whatever path reaches it) and again when that data changes; safe on any thread.
  static std::shared_ptr<const PackageOrigins> shared(const QString& root);

  const std::optional<QString>& error() const { return m_error; }
  // By "name:arch" or "name" (a dpkg info stem); absent when apt knows no installed version of it.
  std::optional<Installed> installed(const QString& stem) const;
  qsizetype size() const { return m_installed.size(); }

 private:
  std::optional<QString> m_error;
  QHash<QString, Installed> m_installed;  // "name:arch" and "name"
};

// The distribution a root runs, from its os-release: the archive origins that are its own.
struct Distribution {
  QString id;          // ID ("debian")
  QString name;        // NAME ("Debian GNU/Linux")
  QStringList idLike;  // ID_LIKE ("ubuntu debian" on a derivative)

  // The os-release under a root ("" or "/" for this machine's).
  static Distribution of(const QString& root);
  // Whether an archive's origin names this distribution (or one it is derived from).
  bool owns(const QString& origin) const;
};
