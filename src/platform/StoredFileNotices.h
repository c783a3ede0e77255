#pragma once

#include <QStringList>
#include <functional>

// What happened to the user's stored files in this process that the user must be told, each as
// the one line that says so: a settings file moved aside and started afresh, chats kept in
// memory only, a folder of the user's that is read-only and so not written. For the window and
// the probe to show. Any thread.
namespace StoredFileNotices {

QStringList notices();
// Adds the line unless it was said already.
void record(const QString& notice);
// Called (on the recording thread) after each new line; one listener, none to stop.
void setListener(std::function<void()> listener);
// Forgets every line; for tests.
void clear();

}  // namespace StoredFileNotices
