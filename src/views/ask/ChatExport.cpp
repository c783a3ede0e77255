#include "views/ask/ChatExport.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace ChatExport {

QString suggestedFileName(const QString& title) {
  QString name = title;
  name.remove(QStringLiteral("…"));
  static const QRegularExpression separators(QStringLiteral("[/:\\\\]"));
  name.replace(separators, QStringLiteral("-"));
  // A line break or NUL has no place in a file name.
  static const QRegularExpression controls(QStringLiteral("[\\x{0}-\\x{8}\\x{a}-\\x{1f}\\x{7f}]"));
  name.remove(controls);
  qsizetype start = 0;
  qsizetype end = name.size();
  while (start < end && (name[start] == u' ' || name[start] == u'\t')) ++start;
  while (end > start && (name[end - 1] == u' ' || name[end - 1] == u'\t')) --end;
  name = name.mid(start, end - start);
  if (name.isEmpty()) name = QStringLiteral("Chat");
  return name + QStringLiteral(".md");
}

std::optional<QString> write(const QString& path, const QString& markdown) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const QByteArray bytes = markdown.toUtf8();
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

QString unreadableMessage(const QString& title) {
  return QStringLiteral("“") + title + QStringLiteral("” could not be read from disk.");
}

}  // namespace ChatExport
