#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

class StoredFileNoticesModel;

// The window's notices about the user's stored files, one line each under the title bar: a
// settings file moved aside, chats kept in memory only, a folder left read-only. Each can be
// dismissed for the rest of the session; the bar takes no room when none is left.
class StoredFileNoticeBar : public QWidget {
  Q_OBJECT
 public:
  explicit StoredFileNoticeBar(StoredFileNoticesModel& model, QWidget* parent = nullptr);

  // The lines shown, in order.
  QStringList shown() const;

 private:
  void rebuild();

  StoredFileNoticesModel& m_model;
  QSet<QString> m_dismissed;
};
