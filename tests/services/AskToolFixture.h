#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "support/TestSupport.h"

// The fake claude/codex script of tests/fixtures/ask and a folder it records into.
namespace asktest {

inline QString fakeTool(const QString& name = QStringLiteral("claude")) {
  return testsupport::fixture(QStringLiteral("ask/bin/") + name);
}

inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets an environment variable for one scope and puts the old value (or its absence) back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<QByteArray>& value) : m_name(name) {
    if (qEnvironmentVariableIsSet(name)) m_old = qgetenv(name);
    if (value) qputenv(name, *value);
    else qunsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old) qputenv(m_name, *m_old);
    else qunsetenv(m_name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<QByteArray> m_old;
};

// A record folder for the fake tool and its mode, for the life of the object.
struct FakeToolRun {
  QTemporaryDir record;
  ScopedEnv recordEnv;
  ScopedEnv modeEnv;
  explicit FakeToolRun(const char* mode)
      : recordEnv("FAKE_TOOL_RECORD", record.path().toUtf8()), modeEnv("FAKE_TOOL_MODE", QByteArray(mode)) {}

  QStringList arguments() const {
    QByteArray bytes = readAll(record.filePath(QStringLiteral("args")));
    QStringList args;
    while (!bytes.isEmpty()) {
      const qsizetype end = bytes.indexOf('\0');
      args << QString::fromUtf8(bytes.left(end));
      bytes.remove(0, end + 1);
    }
    return args;
  }
  QByteArray input() const { return readAll(record.filePath(QStringLiteral("stdin"))); }
  QString folder() const { return QString::fromUtf8(readAll(record.filePath(QStringLiteral("cwd")))).trimmed(); }
  QString path() const { return QString::fromUtf8(readAll(record.filePath(QStringLiteral("path")))); }
  qint64 pid() const { return readAll(record.filePath(QStringLiteral("pid"))).trimmed().toLongLong(); }
  // The process group the tool ran in (recorded before the pid, so present once started()).
  qint64 group() const { return readAll(record.filePath(QStringLiteral("group"))).trimmed().toLongLong(); }
  bool started() const { return QFile::exists(record.filePath(QStringLiteral("pid"))); }
};

}  // namespace asktest
