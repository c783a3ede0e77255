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

// A folder for scratch files outside every temporary location (/tmp, /var/tmp, /dev/shm), where
// files do not raise the temporary-location rule, whatever folder the checkout is in.
QString folderOutsideTemporaryLocations();

// A folder that root owns and no one else can write, up to "/", for tests of the relaunch
// check when running as root; empty when none can be made.
QString rootOwnedFolder();

// Waits (bounded) for the global and the Ask thread pools to finish what tests started.
void drainBackgroundWork();

// Locale and time zone every test runs under, so formatted texts are stable.
void pinEnvironment();

}  // namespace testsupport

#include <QVariant>
#include <ostream>

// Readable failure messages for Qt values.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* os) {
  *os << value.typeName() << '(' << value.toString().toStdString() << ')';
}
