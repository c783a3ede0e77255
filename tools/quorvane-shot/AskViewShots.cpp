// The Ask mode over a canned machine: the empty state per back-end, the set-up pane, a
// conversation, a long chat, an answer in progress and the consent sheet.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <memory>

#include "ShotRegistry.h"
#include "ShotStore.h"
#include "platform/CancelSignal.h"
#include "platform/UserDefaults.h"
#include "services/AskRunner.h"
#include "viewmodels/AskServices.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskView.h"
#include "views/ask/ConsentSheet.h"

namespace {

// Builds the Ask view in the states a user can meet, without asking a real model. makeScene()
// turns an Options value into a temporary folder with settings, small tool scripts, a process
// model and an AskStore whose runner gives this text or waits to be cancelled. makeView() puts an
// AskView over the scene and makes the view its owner. Shots of a later state then drive the store
// by detecting, sending or selecting, with waitFor() running the event loop until the store has
// got there.
const char* kAnswer =
    "Three processes hold most of the CPU right now.\n\n"
    "- **node** (pid 3044) is at 38 % and listens on port 3000.\n"
    "- **postgres** (pid 812) is busy with a long query.\n"
    "- **backupd** (pid 412) runs its nightly copy.\n\n"
    "Nothing looks stuck; the load should fall once the backup ends.";

// A tool that answers at once, or never (until Stop).
class ShotRunner final : public AskRunner {
 public:
  explicit ShotRunner(bool answers) : m_answers(answers) {}
  AskRunResult run(const QString&, const QStringList&, const QString&, const QString&, double,
                   const CancelSignal& cancel) override {
    // Without an answer the call holds its thread and looks at the cancel signal every 20 ms, so
    // it must not be run on the GUI thread.
    if (m_answers) return AskRunResult::success(QString::fromUtf8(kAnswer));
    while (!cancel.isCancelled()) QThread::msleep(20);
    return AskRunResult::failure(AskRunnerError::cancelled());
  }

 private:
  bool m_answers;
};

// Everything one shot needs, owned by the shown widget.
struct Scene : QObject {
  QTemporaryDir dir;
  std::unique_ptr<UserDefaults> defaults;
  // Both stay null until makeScene() fills them, and makeView() then makes them children of the
  // scene.
  ProcessListViewModel* model = nullptr;
  AskStore* store = nullptr;
};

// Writes a shell script that prints the given version whatever its arguments are. If the file
// cannot be opened it returns silently, and the scene goes on as though the tool were not
// installed.
void writeTool(const QString& folder, const char* name, const char* version) {
  QDir().mkpath(folder);
  QFile file(folder + QLatin1Char('/') + QLatin1String(name));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QByteArray("#!/bin/sh\necho '") + version + "'\n");
  // Closed before it becomes executable, since Linux refuses to execute a file that is still open
  // for writing.
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Runs a nested event loop, so results posted to this thread are delivered while it waits. The
// condition is tested every 10 ms for at most 5 seconds; on a timeout it returns without a sign,
// and the picture shows whatever state was reached.
void waitFor(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(10);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  // Tested once before the loop, so a condition that already holds costs no wait.
  if (!done()) loop.exec();
}

// The defaults describe a user with both tools installed, consent given and the sidebar hidden;
// each shot changes only what sets it apart.
struct Options {
  AskBackendChoice choice = AskBackendChoice::claude;
  bool claude = true;
  bool codex = true;
  uid_t uid = 1000;
  bool consent = true;
  bool answers = true;
  bool sidebarVisible = false;
};

Scene* makeScene(const Options& o) {
  auto* scene = new Scene;
  const QString home = QStringLiteral("/home/me");
  scene->defaults = std::make_unique<UserDefaults>(QStringLiteral("ask-view-shot"), scene->dir.path());
  // The settings are written before the store is constructed, so it can find them when it starts.
  scene->defaults->setObject(toRaw(o.choice), QStringLiteral("AskBackend"));
  scene->defaults->setObject(o.sidebarVisible, QStringLiteral("AskChatSidebarVisible"));
  const QString bin = scene->dir.path() + QStringLiteral("/bin");
  if (o.claude) writeTool(bin, "claude", "2.0.14 (Claude Code)");
  if (o.codex) writeTool(bin, "codex", "codex-cli 0.46.0");
  QDir().mkpath(scene->dir.path() + QStringLiteral("/work"));

  AskServices s = AskServices::inert(scene->defaults.get());
  s.runner = std::make_shared<ShotRunner>(o.answers);
  s.uid = o.uid;
  s.home = home;
  const QString work = scene->dir.path() + QStringLiteral("/work");
  s.workingFolder = [work] { return AskWorkFolder::Result{work, {}}; };
  // The folders a user's machine would be searched in, then the one holding the shot's tools.
  QStringList folders = {QStringLiteral("/home/linuxbrew/.linuxbrew/bin"), QStringLiteral("/usr/local/bin"),
                         home + QStringLiteral("/.local/bin"), home + QStringLiteral("/.claude/local"),
                         home + QStringLiteral("/.bun/bin")};
  // The shot's own folder is listed only if a tool was written to it; with neither, an ordinary
  // user folder takes its place. The fixed home keeps the listed paths the same on every machine.
  folders.append(o.claude || o.codex ? bin : home + QStringLiteral("/.volta/bin"));
  s.tools = AskTools::Context{folders, QStringLiteral("/bin/false"), 2000, std::nullopt, std::nullopt};
  scene->store = new AskStore(std::move(s));
  if (o.consent) scene->store->grantConsent();
  scene->model = ShotStore::fixture(nullptr);
  return scene;
}

// Call it once per scene. The view gets references to the model and the store, and the chain of
// parents from the view through the scene to both lets the caller delete one widget to release
// everything.
AskView* makeView(Scene* scene) {
  auto* view = new AskView(*scene->model, *scene->store, {[] {}, [](const QUrl&) {}, {}});
  scene->setParent(view);
  scene->model->setParent(scene);
  scene->store->setParent(scene);
  return view;
}

QWidget* emptyShot(AskBackendChoice choice) {
  Options o;
  o.choice = choice;
  return makeView(makeScene(o));
}

QWidget* missingShot() {
  Options o;
  // The choice stays claude while only codex is written, so the chosen tool is the missing one.
  o.claude = false;
  Scene* scene = makeScene(o);
  scene->store->detectProviders();
  // Detection ends before the view is made, so the pane is built from a finished result instead of
  // a search under way.
  waitFor([scene] { return !scene->store->isDetecting(); });
  return makeView(scene);
}

QWidget* rootShot() {
  Options o;
  o.uid = 0;
  return makeView(makeScene(o));
}

QWidget* conversationShot(bool answers) {
  Options o;
  o.answers = answers;
  o.sidebarVisible = true;
  Scene* scene = makeScene(o);
  AskView* view = makeView(scene);
  AskStore* store = scene->store;
  store->send(QStringLiteral("Why is my computer hot?"), [view] { return view->snapshot(); }, store->selectedID());
  // With answers off the view is returned while the question is pending. Waiting would only use up
  // the 5 seconds, because the runner ends on cancellation alone.
  if (answers) {
    waitFor([store] { return !store->isSending(); });
    store->send(QStringLiteral("Is anything stuck near 100% CPU?"), [view] { return view->snapshot(); },
                store->selectedID());
    // Each question waits for the one before, so the transcript holds two complete exchanges.
    waitFor([store] { return !store->isSending(); });
  }
  return view;
}

// A chat of twelve exchanges opened from the history: the transcript stands at its foot with only
// the rows near it built.
QWidget* longChatShot() {
  Options o;
  o.sidebarVisible = true;
  Scene* scene = makeScene(o);
  AskView* view = makeView(scene);
  const QUuid id = QUuid::createUuid();
  scene->store->update(id, false, [](QList<ChatMessage>& messages) {
    for (int n = 1; n <= 12; ++n) {
      ChatMessage question;
      question.id = QUuid::createUuid();
      question.role = ChatMessage::Role::user;
      question.text = QStringLiteral("Question %1: what is busy now?").arg(n);
      ChatMessage answer;
      answer.id = QUuid::createUuid();
      answer.role = ChatMessage::Role::assistant;
      // The number changes with n, from head -5 to head -16, so neighbouring answers can be told
      // apart in the picture.
      answer.text = QString::fromUtf8(kAnswer) +
                    QStringLiteral("\n\n```\nps -eo pid,pcpu,comm --sort=-pcpu | head -%1\n```\n\n[[top-cpu]]").arg(n + 4);
      answer.provider = QStringLiteral("claude CLI");
      answer.duration = 3.5 + n;
      messages << question << answer;
    }
  });
  // Selected only after the messages are in place, so the view opens a chat that is already full.
  scene->store->select(id);
  return view;
}

QWidget* consentShot() {
  Options o;
  o.consent = false;
  Scene* scene = makeScene(o);
  AskView* view = makeView(scene);
  // The view is made only for its snapshot(), which gives the sheet its preview text.
  auto* sheet = new ConsentSheet(AskBackend::claude, view->snapshot(), [] {}, [] {});
  sheet->setPreviewShown(true);
  // The scene is a child of the view until here. Moving it to the sheet first keeps the next line
  // from deleting the scene, its model and its store along with the view.
  scene->setParent(sheet);
  delete view;
  return sheet;
}

// Runs during static initialisation and only hands over lambdas; scenes, with their files and
// event loops, are made when one is called.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("ask-empty"), QStringLiteral("Ask: the empty state with claude ready, sidebar hidden"),
                     [] { return emptyShot(AskBackendChoice::claude); }});
  ShotRegistry::add({QStringLiteral("ask-empty-codex"), QStringLiteral("Ask: the empty state with codex ready"),
                     [] { return emptyShot(AskBackendChoice::codex); }});
  ShotRegistry::add({QStringLiteral("ask-missing"),
                     QStringLiteral("Ask: the set-up pane, claude not found, codex found"), [] { return missingShot(); }});
  ShotRegistry::add({QStringLiteral("ask-on-device"),
                     QStringLiteral("Ask: the set-up pane with the on-device model chosen, which Linux does not have"),
                     [] { return emptyShot(AskBackendChoice::apple); }});
  ShotRegistry::add({QStringLiteral("ask-root"), QStringLiteral("Ask: the set-up pane in administrator mode"),
                     [] { return rootShot(); }});
  ShotRegistry::add({QStringLiteral("ask-conversation"), QStringLiteral("Ask: a chat of two questions and answers"),
                     [] { return conversationShot(true); }});
  ShotRegistry::add({QStringLiteral("ask-progress"), QStringLiteral("Ask: a question whose answer is awaited"),
                     [] { return conversationShot(false); }});
  ShotRegistry::add({QStringLiteral("ask-long-chat"),
                     QStringLiteral("Ask: a chat of twelve exchanges opened at its foot, rows built near it only"),
                     [] { return longChatShot(); }});
  ShotRegistry::add({QStringLiteral("ask-consent"), QStringLiteral("Ask: the consent sheet with the preview open"),
                     [] { return consentShot(); }});
  return true;
}();

}  // namespace
