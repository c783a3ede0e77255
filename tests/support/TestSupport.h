#pragma once

#include <QString>
#include <functional>

namespace testsupport {

// Absolute path of a file under tests/fixtures.
QString fixture(const QString& relative);

// Copies a fixture folder's contents into `folder` (links stay links), for tests that change it.
void copyFixture(const QString& relative, const QString& folder);

// Runs the event loop until the predicate holds or the time runs out; true when it held.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 20000);

// A folder for scratch files outside every temporary location (/tmp, /var/tmp, /dev/shm, TMPDIR),
// where files do not raise the temporary-location rule, whatever folder the checkout is in; empty
// when the account can write to none (HOME, the build and the current folder all temporary, and no
// XDG_RUNTIME_DIR): a test needing it starts with SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS().
QString folderOutsideTemporaryLocations();

// Why folderOutsideTemporaryLocations() is empty: the folders it tried.
QString noFolderOutsideTemporaryLocations();

// True when an account other than the owner can reach `path`: every folder above it lets others
// search it, and so does the file itself.
bool othersCanReach(const QString& path);

// A folder every account can reach (TMPDIR, else /tmp, else /var/tmp), for tests that run a child as
// another account; empty when none can.
QString folderOthersCanReach();

// A folder that root owns and no one else can write, up to "/", for tests of the relaunch
// check when running as root; empty when none can be made.
QString rootOwnedFolder();

// Waits (bounded) for the global and the Ask thread pools to finish what tests started.
void drainBackgroundWork();

// Locale and time zone every test runs under, so formatted texts are stable.
void pinEnvironment();

}  // namespace testsupport

#define SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS()                          \
  do {                                                                            \
    if (testsupport::folderOutsideTemporaryLocations().isEmpty())                 \
      GTEST_SKIP() << testsupport::noFolderOutsideTemporaryLocations().toStdString(); \
  } while (false)

#include <QVariant>
#include <ostream>

// Readable failure messages for Qt values.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* os) {
  *os << value.typeName() << '(' << value.toString().toStdString() << ')';
}
