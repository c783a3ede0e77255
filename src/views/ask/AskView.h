#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "views/ask/AskViewTexts.h"
#include "views/ask/ConsentSheet.h"

class AskComposer;
class AskEmptyState;
class AskHeader;
class AskSidebarToggle;
class AskStore;
class AskTranscript;
class AskUnavailableView;
class ProcessListViewModel;
class QPropertyAnimation;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QHBoxLayout;

// The Ask mode of the main window: the chats sidebar beside a column that shows the set-up pane,
// a conversation or the empty state, with the composer at its foot. It starts tool detection when
// it comes on screen, raises the consent sheet while a question waits for consent, and builds the
// machine snapshot that goes out with every question. Made anew each time the mode is entered.
class AskView : public QWidget {
  Q_OBJECT
 public:
  struct Hooks {
    // Settings on the Ask page (the caller stores the page and opens the one settings window).
    std::function<void()> openSettings;
    // Web links (install guides, links in answers); the desktop by default.
    std::function<void(const QUrl&)> openLink;
    // Builds the chats sidebar for this view; none leaves the place empty.
    std::function<QWidget*(AskView& view)> makeSidebar;
  };
  enum class Pane { setup, conversation, empty };
  static constexpr int kSlideMs = 180;

  AskView(ProcessListViewModel& model, AskStore& store, Hooks hooks = {}, QWidget* parent = nullptr);
  ~AskView() override;

  bool showsConversation() const;
  void newChat();
  // The machine snapshot now: built afresh from the lists of the last refresh.
  QString snapshot() const;
  QString snapshotCounts() const;
  AskViewTexts::Counts counts() const;
  // Shows the sidebar at once and asks it to focus its search field.
  void searchChats();

  // The sidebar's place; the view owns the widget given.
  void setSidebar(QWidget* sidebar);
  QWidget* sidebar() const { return m_sidebar; }

  Pane pane() const;
  bool isFloatingToggleShown() const;
  AskSidebarToggle* floatingToggle() const { return m_floatingToggle; }
  AskComposer* composer() const { return m_composer; }
  AskHeader* header() const { return m_header; }
  AskTranscript* transcript() const { return m_transcript; }
  AskEmptyState* emptyState() const { return m_empty; }
  AskUnavailableView* setupPane() const { return m_setup; }
  ConsentSheet* consentSheet() const { return m_sheet; }
  QShortcut* newChatShortcut() const { return m_newChatKey; }
  QShortcut* searchShortcut() const { return m_searchKey; }

 Q_SIGNALS:
  // Ctrl+F: the sidebar should put the focus in its search field.
  void searchFocusRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  void detect();
  void openSettings();
  void syncConsent();
  void openSheet();
  void closeSheet();
  void allow();
  void cancel();
  void rebuildTranscript();
  void followSidebar();

  ProcessListViewModel& m_model;
  AskStore& m_store;
  Hooks m_hooks;
  QWidget* m_sidebar = nullptr;
  QPropertyAnimation* m_slide = nullptr;
  bool m_sidebarShown = false;
  bool m_instantSidebar = false;
  QHBoxLayout* m_row = nullptr;
  QWidget* m_main = nullptr;
  QStackedWidget* m_content = nullptr;
  QScrollArea* m_setupScroll = nullptr;
  AskUnavailableView* m_setup = nullptr;
  QWidget* m_conversation = nullptr;
  AskHeader* m_header = nullptr;
  AskTranscript* m_transcript = nullptr;
  AskEmptyState* m_empty = nullptr;
  QWidget* m_dock = nullptr;
  AskComposer* m_composer = nullptr;
  AskSidebarToggle* m_floatingToggle = nullptr;
  QShortcut* m_newChatKey = nullptr;
  QShortcut* m_searchKey = nullptr;
  QPointer<ConsentSheet> m_sheet;
  // The last question the composer gave the store, as typed, for Cancel to put back.
  std::optional<QString> m_submitted;
};
