#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

#include "models/AskBackend.h"
#include "models/ChatDate.h"
#include "services/AskTools.h"
#include "services/AskWorkFolder.h"

class AskRunner;
class ChatArchive;
class LocalAnswerer;
class QObject;
class QThreadPool;
class UserDefaults;

// Everything the Ask store asks of the machine, so tests drive it with a scripted runner, a
// gated archive and clocks of their own. `live()` gives the real services.
struct AskServices {
  std::shared_ptr<AskRunner> runner;
  std::shared_ptr<LocalAnswerer> answerer;
  // None: chats live in memory only.
  std::shared_ptr<ChatArchive> archive;
  UserDefaults* defaults = nullptr;

  std::function<ChatDate()> now;     // wall clock, for what is shown and stored
  std::function<qint64()> steadyMs;  // monotonic, for durations
  // Calls `fire` on the GUI thread after `seconds` on a monotonic clock, unless `context` is gone
  // by then. The on-device road's watchdog.
  std::function<void(double seconds, QObject* context, std::function<void()> fire)> after;

  uid_t uid = 0;  // 0: administrator mode
  QString home;
  // The private folder the tools run in, made ready (or refused) before each run.
  std::function<AskWorkFolder::Result()> workingFolder;

  // Where the tools are looked for: the search folders and the login shell from the password
  // entry. Only absolute paths of executable regular files count.
  AskTools::Context tools;
  std::function<AppleModelStatus()> appleStatus;

  // What the answer views do with a link and a copied text.
  std::function<void(const QUrl& url)> openLink;
  std::function<void(const QString& text)> copyText;

  // Where background work of the store runs (reads of the archive, detection, answers). Never
  // the global pool the refresh scan uses.
  QThreadPool* pool = nullptr;

  static AskServices live();
  // Services that touch nothing: no tools, no model, no archive, the given settings store.
  // Tests, shots and benchmarks start here and replace what they need.
  static AskServices inert(UserDefaults* defaults);
};
