#pragma once

#include <QString>
#include <functional>

namespace testsupport {

// Absolute path of a file under tests/fixtures.
QString fixture(const QString& relative);

// Runs the event loop until the predicate holds or the time runs out; true when it held.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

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
