#include "platform/SystemLog.h"

#include <syslog.h>

namespace SystemLog {

LogSink errorSink(const QString& category) {
  const QByteArray prefix = QByteArrayLiteral("com.velkaris.quorvane ") + category.toUtf8() + ": ";
  return [prefix](const QString& message) {
    const QByteArray line = prefix + message.toUtf8();
    // The text is never the format: it may hold names written by other programs.
    syslog(LOG_USER | LOG_ERR, "%s", line.constData());
  };
}

}  // namespace SystemLog
