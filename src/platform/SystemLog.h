#pragma once

#include <QString>
#include <functional>

// Where a service writes its error lines. The live sink goes to syslog(3) under the
// application's subsystem and the given category; tests pass a sink that collects the lines.
using LogSink = std::function<void(const QString& message)>;

namespace SystemLog {

LogSink errorSink(const QString& category);

}  // namespace SystemLog
