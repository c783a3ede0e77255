/*
 * Lays out the Ask mode and keeps its widgets in step with the store. Store signals lead to
 * sync(), which works out the pane from the availability and the selected chat, then updates the
 * stack, the floating toggle, the sidebar and the composer. A change of the selected chat first
 * replaces the transcript, as one transcript serves one chat. Consent has its own path: a pending
 * question raises the sheet once the view is on screen, and allow() or cancel() closes that sheet
 * before telling the store.
 */
#include "views/ask/AskView.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "services/MachineSnapshot.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskComposer.h"
#include "views/ask/AskEmptyState.h"
#include "views/ask/AskHeader.h"
#include "views/ask/AskSidebarToggle.h"
#include "views/ask/AskTranscript.h"
#include "views/ask/AskUnavailableView.h"
#include "views/ask/ConsentSheet.h"
#include "views/kit/Theme.h"
#include "views/kit/DesktopHandoff.h"

namespace {

void paintBackground(QWidget* widget) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, Theme::bgApp());
  widget->setPalette(palette);
}

}  // namespace

AskView::AskView(ProcessListViewModel& model, AskStore& store, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_model(model), m_store(store), m_hooks(std::move(hooks)) {
  // Filled in before the set-up pane and the transcript are built, because each takes its own copy
  // of the function.
  if (!m_hooks.openLink) m_hooks.openLink = [](const QUrl& url) { DesktopHandoff::openUrl(url); };
  paintBackground(this);

  m_row = new QHBoxLayout(this);
  m_row->setContentsMargins(0, 0, 0, 0);
  m_row->setSpacing(0);

  m_main = new QWidget;
  auto* column = new QVBoxLayout(m_main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_content = new QStackedWidget;

  m_setupScroll = new QScrollArea;
  m_setupScroll->setFrameShape(QFrame::NoFrame);
  m_setupScroll->setWidgetResizable(true);
  // Lets the view's own background show through the scroll area.
  m_setupScroll->viewport()->setAutoFillBackground(false);
  auto* setupPage = new QWidget;
  auto* setupOuter = new QHBoxLayout(setupPage);
  setupOuter->setContentsMargins(24, 40, 24, 24);
  m_setup = new AskUnavailableView(m_store, {[this] { openSettings(); }, m_hooks.openLink});
  m_setup->setMaximumWidth(760);
  // The empty stretches take only what the pane's 760 px limit leaves over, which centres it: in a
  // 1000 px page, 952 px remain inside the margins and each side gets 96.
  setupOuter->addStretch(0);
  setupOuter->addWidget(m_setup, 1);
  setupOuter->addStretch(0);
  m_setupScroll->setWidget(setupPage);

  m_conversation = new QWidget;
  auto* conversation = new QVBoxLayout(m_conversation);
  conversation->setContentsMargins(0, 0, 0, 0);
  conversation->setSpacing(0);
  m_header = new AskHeader(m_store, [this] { newChat(); });
  conversation->addWidget(m_header);

  m_empty = new AskEmptyState(m_store, [this] { return snapshot(); });

  // The pane's buttons stay below its scrolling text, always whole above the composer.
  auto* setupHolder = new QWidget;
  auto* setupColumn = new QVBoxLayout(setupHolder);
  setupColumn->setContentsMargins(0, 0, 0, 0);
  setupColumn->setSpacing(0);
  setupColumn->addWidget(m_setupScroll, 1);
  auto* strip = new QHBoxLayout;
  strip->setContentsMargins(24, 12, 24, 4);
  // Adding the bar to this layout moves it out of the set-up pane, so it does not scroll with the
  // text.
  m_setup->actionsBar()->setMaximumWidth(760);
  strip->addStretch(0);
  strip->addWidget(m_setup->actionsBar(), 1);
  strip->addStretch(0);
  setupColumn->addLayout(strip);
  // The pages go in the order of the Pane enum (setup 0, conversation 1, empty 2), since sync()
  // uses the enum value as the stack index.
  m_content->addWidget(setupHolder);
  m_content->addWidget(m_conversation);
  m_content->addWidget(m_empty);
  column->addWidget(m_content, 1);

  m_dock = new QWidget;
  auto* dock = new QVBoxLayout(m_dock);
  dock->setSpacing(8);
  m_composer = new AskComposer(m_store, {[this] { return snapshot(); }, [this] { return snapshotCounts(); },
                                         [this] { return showsConversation(); }, [this] { openSettings(); }});
  dock->addWidget(m_composer);
  column->addWidget(m_dock);
  // Kept as typed, so that cancel() can put back the exact text.
  connect(m_composer, &AskComposer::submitted, this, [this](const QString& text) { m_submitted = text; });

  // A child of the column but in no layout, so it floats over the content at a fixed place and has
  // to be raised above its siblings.
  m_floatingToggle = new AskSidebarToggle(m_store, m_main);
  m_floatingToggle->move(20, 8);
  m_floatingToggle->raise();

  m_row->addWidget(m_main, 1);
  // Runs after the header, composer and toggle exist, because setSidebar() calls sync(), which
  // uses them. The transcript is still null while makeSidebar runs.
  if (m_hooks.makeSidebar) setSidebar(m_hooks.makeSidebar(*this));

  // Window-wide: the view exists only while Ask mode is shown.
  m_newChatKey = new QShortcut(QKeySequence::New, this);
  m_newChatKey->setContext(Qt::WindowShortcut);
  connect(m_newChatKey, &QShortcut::activated, this, &AskView::newChat);
  m_searchKey = new QShortcut(QKeySequence::Find, this);
  m_searchKey->setContext(Qt::WindowShortcut);
  connect(m_searchKey, &QShortcut::activated, this, &AskView::searchChats);

  for (auto signal : {&AskStore::transcriptsChanged, &AskStore::flightsChanged, &AskStore::loadingIDChanged,
                      &AskStore::backendChoiceChanged, &AskStore::detectedChanged, &AskStore::isDetectingChanged,
                      &AskStore::sidebarVisibleChanged, &AskStore::chatsChanged})
    connect(&m_store, signal, this, &AskView::sync);
  connect(&m_store, &AskStore::selectedIDChanged, this, [this] {
    rebuildTranscript();
    sync();
  });
  connect(&m_store, &AskStore::pendingQuestionChanged, this, &AskView::syncConsent);
  // A question waiting for one vendor's consent is withdrawn when the back-end changes, so
  // consent is never recorded for a vendor the sheet did not name.
  connect(&m_store, &AskStore::backendChoiceChanged, this, [this] {
    if (m_store.pendingQuestion()) cancel();
  });
  connect(&m_model, &ProcessListViewModel::refreshed, m_composer, &AskComposer::sync);
  connect(&m_store, &AskStore::sectionsChanged, m_composer, &AskComposer::sync);
  rebuildTranscript();
  sync();
}

// The sheet is made with window() instead of this view, and its callbacks capture this view, so it
// must not outlive it. The QPointer is null if the sheet has already been destroyed, and deleting
// null does nothing.
AskView::~AskView() { delete m_sheet; }

void AskView::setSidebar(QWidget* sidebar) {
  // The animation belongs to the view but targets the old sidebar, so it goes too; followSidebar()
  // makes another for the new widget when needed.
  delete m_slide;
  m_slide = nullptr;
  delete m_sidebar;
  m_sidebar = sidebar;
  if (m_sidebar) {
    m_row->insertWidget(0, m_sidebar);
    // Recorded before sync(), so followSidebar() sees no change and the new sidebar appears
    // without a slide.
    m_sidebarShown = m_store.sidebarVisible();
    m_sidebar->setVisible(m_sidebarShown);
  }
  sync();
}

void AskView::rebuildTranscript() {
  // A new transcript per chat: its scroll position starts at the foot of that chat.
  auto* layout = static_cast<QVBoxLayout*>(m_conversation->layout());
  QRect place;
  if (m_transcript) {
    // Later: a click inside the old transcript may have changed the selection. It no longer
    // follows the store, or it would build the new chat's rows too.
    place = m_transcript->geometry();
    disconnect(&m_store, nullptr, m_transcript, nullptr);
    layout->removeWidget(m_transcript);
    m_transcript->hide();
    m_transcript->deleteLater();
  }
  m_transcript = new AskTranscript(m_store, m_model,
                                   {[this] { return snapshot(); }, [this] { return snapshotCounts(); }, m_hooks.openLink},
                                   m_conversation);
  // The old one's place at once: the rows built when it appears are those its viewport shows.
  if (place.isValid()) m_transcript->setGeometry(place);
  layout->addWidget(m_transcript, 1);
}

// A chat without messages still counts as a conversation while it is sending, loading or
// unreadable, so that its state is shown in place of the empty page.
bool AskView::showsConversation() const {
  return !m_store.messages().isEmpty() || m_store.isSending() || m_store.loadingID() == m_store.selectedID() ||
         m_store.unreadableReason(m_store.selectedID());
}

// Set-up wins over everything else: even a chat with messages gives way to it while no back-end is
// usable.
AskView::Pane AskView::pane() const {
  if (!AskViewTexts::usable(m_store.availability())) return Pane::setup;
  return showsConversation() ? Pane::conversation : Pane::empty;
}

// Asks for the toggle's own hidden flag, so the answer holds even while the whole view is off
// screen.
bool AskView::isFloatingToggleShown() const { return !m_floatingToggle->isHidden(); }

void AskView::sync() {
  const Pane shown = pane();
  m_content->setCurrentIndex(int(shown));
  if (shown == Pane::conversation) m_header->sync();
  m_floatingToggle->setVisible(!m_store.sidebarVisible() && shown != Pane::conversation);
  m_floatingToggle->raise();
  followSidebar();
  const bool conversation = showsConversation();
  // Both pairs add up to 26 px (10 + 16 and 12 + 14), so the dock keeps its height and the
  // composer only shifts by 2 px.
  m_dock->layout()->setContentsMargins(24, conversation ? 10 : 12, 24, conversation ? 16 : 14);
  m_composer->sync();
}

void AskView::followSidebar() {
  if (!m_sidebar) return;
  const bool shown = m_store.sidebarVisible();
  // Off screen there is nothing to animate, so the sidebar takes its final state directly.
  const bool instant = m_instantSidebar || !isVisible();
  // Cleared before the early return, so that one request for an instant change cannot affect a
  // later one.
  m_instantSidebar = false;
  if (shown == m_sidebarShown) return;
  m_sidebarShown = shown;
  if (m_slide) m_slide->stop();
  if (instant) {
    // A slide stopped halfway leaves a narrow limit behind; lifting it gives the sidebar its
    // normal width again.
    m_sidebar->setMaximumWidth(QWIDGETSIZE_MAX);
    m_sidebar->setVisible(shown);
    return;
  }
  // Slides from the leading edge: the width grows from nothing, or shrinks to nothing and hides.
  const int full = qMax(m_sidebar->isVisible() ? m_sidebar->width() : 0, m_sidebar->sizeHint().width());
  if (!m_slide) {
    m_slide = new QPropertyAnimation(m_sidebar, "maximumWidth", this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
  }
  // Drops the finished handler of the previous run. Without this, a sidebar that was hidden
  // earlier would be hidden again at the end of its next opening.
  m_slide->disconnect(this);
  if (shown) {
    // The limit is set before show(), so the sidebar never flashes at full width.
    m_sidebar->setMaximumWidth(0);
    m_sidebar->show();
    m_slide->setStartValue(0);
    m_slide->setEndValue(full);
    connect(m_slide, &QPropertyAnimation::finished, this, [this] { m_sidebar->setMaximumWidth(QWIDGETSIZE_MAX); });
  } else {
    // Starts from the present width, so reversing an unfinished opening does not jump.
    m_slide->setStartValue(m_sidebar->width());
    m_slide->setEndValue(0);
    connect(m_slide, &QPropertyAnimation::finished, this, [this] {
      m_sidebar->hide();
      m_sidebar->setMaximumWidth(QWIDGETSIZE_MAX);
    });
  }
  m_slide->start();
}

// Moves to a fresh id only if the selected chat is in the list. An unlisted one is already new, so
// its draft stays and the editor just gets the focus.
void AskView::newChat() {
  bool listed = false;
  for (const ChatSummary& chat : m_store.chats()) listed = listed || chat.id == m_store.selectedID();
  if (listed) {
    m_composer->setDraft({});
    m_store.select(QUuid::createUuid());
  }
  // The new chat's card shows at once, even under the pointer.
  if (m_sidebar && m_sidebar->metaObject()->indexOfMethod("showPending()") >= 0)
    QMetaObject::invokeMethod(m_sidebar, "showPending");
  m_composer->focusEditor();
}

void AskView::searchChats() {
  // Shown at once, without the slide.
  m_instantSidebar = true;
  m_store.setSidebarVisible(true);
  m_instantSidebar = false;
  followSidebar();
  // Called by name because the sidebar is only known as a QWidget here; focusSearch must therefore
  // be a slot or invokable.
  if (m_sidebar) QMetaObject::invokeMethod(m_sidebar, "focusSearch");
  Q_EMIT searchFocusRequested();
}

QString AskView::snapshot() const {
  return MachineSnapshot::build(m_model.processes(), m_model.ports(), m_model.unmutedFindings(), m_model.cpu(),
                                m_model.memory(), m_model.disk(), m_model.lastRefresh(), m_store.sections(),
                                m_model.launchItems());
}

AskViewTexts::Counts AskView::counts() const {
  AskViewTexts::Counts c;
  c.processes = m_model.processes().size();
  // Counts listening ports alone: five entries with three listening give 3.
  for (const PortEntry& port : m_model.ports()) c.listeningPorts += port.isListening ? 1 : 0;
  c.findings = m_model.unmutedFindings().size();
  c.launchItems = m_model.launchItems().size();
  return c;
}

QString AskView::snapshotCounts() const { return AskViewTexts::snapshotCounts(counts(), m_store.sections()); }

void AskView::openSettings() {
  if (m_hooks.openSettings) m_hooks.openSettings();
}

// The on-device choice drops its resolved state on each showing, while command-line detection runs
// only if no results are held.
void AskView::detect() {
  if (m_store.backendChoice() == AskBackendChoice::apple) m_store.forgetResolved();
  if (m_store.detected().isEmpty()) m_store.detectProviders();
}

void AskView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  detect();
  sync();
  syncConsent();
}

void AskView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_floatingToggle->raise();
}

void AskView::syncConsent() {
  if (!m_store.pendingQuestion()) {
    closeSheet();
    return;
  }
  // A sheet is raised only on screen; coming on screen raises it for a question already waiting.
  if (!isVisible() || m_sheet) return;
  openSheet();
}

void AskView::openSheet() {
  const AskBackend backend = AskViewTexts::readyBackend(m_store.availability()).value_or(AskBackend::claude);
  // Built once: the preview and what goes out are the same bytes.
  const QString text = snapshot();
  // The text is captured by value, so a refresh while the sheet is open cannot alter what the user
  // has been shown.
  m_store.setPendingSnapshot([text] { return text; });
  m_sheet = new ConsentSheet(backend, text, [this] { allow(); }, [this] { cancel(); }, window());
  // open() returns at once; the answer comes later through allow() or cancel().
  m_sheet->open();
}

void AskView::closeSheet() {
  if (!m_sheet) return;
  ConsentSheet* sheet = m_sheet;
  // Cleared before hiding, so a nested call finds no sheet to close. Deletion is deferred because
  // this can run inside a callback of the sheet itself.
  m_sheet = nullptr;
  sheet->hide();
  sheet->deleteLater();
}

void AskView::allow() {
  closeSheet();
  m_store.grantConsent();
}

void AskView::cancel() {
  closeSheet();
  // The comparison below uses the trimmed text: "  why so slow? " matches the question "why so
  // slow?", and the untrimmed form returns to the composer. A question from elsewhere does not
  // match and is dropped.
  const std::optional<QString> question = m_store.takePendingQuestion();
  // A question typed in the composer goes back there, unless something new was typed meanwhile.
  if (question && m_submitted && m_submitted->trimmed() == *question && m_composer->draft().isEmpty())
    m_composer->setDraft(*m_submitted);
  // Forgotten in either case, so old text cannot match a later question.
  m_submitted.reset();
}
