#pragma once

#include <QApplication>
#include <QTest>

#include "viewmodels/AskFixture.h"
#include "viewmodels/StoreFixture.h"
#include "views/ask/AskView.h"

namespace askview {

// An Ask view over a real Ask store (scripted tools, test clocks) and a process store over a
// fake machine; "Open Settings" and links are counted.
struct ViewHarness {
  asktest::AskHarness ask;
  storetest::StoreHarness machine;
  ProcessListViewModel* model = nullptr;
  std::unique_ptr<AskView> view;
  int settingsOpened = 0;
  QList<QUrl> links;

  ViewHarness() {
    machine.setScan({storetest::process(10, QStringLiteral("node")), storetest::process(11, QStringLiteral("sshd"))},
                    {{10, {storetest::listener(3, 3000)}}});
    model = &machine.make();
    model->setInterval(RefreshInterval::paused);
    machine.refreshNow();
  }
  ~ViewHarness() { view.reset(); }

  AskStore& store() { return *ask.store; }

  AskView::Hooks hooks() {
    return {[this] { ++settingsOpened; }, [this](const QUrl& url) { links.append(url); }, {}};
  }

  // A view on screen over a store made as the test prepared it.
  AskView& show(bool visible = true) {
    view = std::make_unique<AskView>(*model, *ask.store, hooks());
    view->resize(1000, 700);
    if (visible) {
      view->show();
      QApplication::processEvents();
    }
    return *view;
  }

  // Sends a question as the composer would, and lets the tool's turn arrive.
  void waitIdle() {
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ask.store->isSending(); }));
  }
};

inline void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), repeat);
  QApplication::sendEvent(target, &release);
}

}  // namespace askview
