/*
 * Keeps a copy of the recorded notices and signals when a fresh read differs from it.
 */
#include "viewmodels/StoredFileNoticesModel.h"

#include <QCoreApplication>

#include "platform/StoredFileNotices.h"

StoredFileNoticesModel& StoredFileNoticesModel::shared() {
  // Never destroyed: a worker may record a line while the application ends.
  static auto* model = new StoredFileNoticesModel;
  return *model;
}

StoredFileNoticesModel::StoredFileNoticesModel() {
  // Done before the listener is set, so that queued syncs run on the application's thread.
  if (QCoreApplication::instance()) moveToThread(QCoreApplication::instance()->thread());
  StoredFileNotices::setListener([this] { QMetaObject::invokeMethod(this, &StoredFileNoticesModel::sync, Qt::QueuedConnection); });
  // Read after the listener is set: a line recorded in between still queues a sync.
  m_notices = StoredFileNotices::notices();
}

void StoredFileNoticesModel::sync() {
  QStringList now = StoredFileNotices::notices();
  if (now == m_notices) return;
  m_notices = std::move(now);
  Q_EMIT noticesChanged();
}
