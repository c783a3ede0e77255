/*
 * Shows the selected launch item in a detail pane and keeps it in step with the store. The store's
 * signals lead to follow(), which compares the item, its process and the busy flag with what is on
 * screen and calls build() only when they differ. The raw text and the reason for not starting are
 * read on pool threads by loadRaw() and loadReason(); generation numbers let late results be
 * dropped. build() replaces the header and section widgets, so pointers to them last only until
 * its next run.
 */
#include "views/launch/LaunchItemDetailView.h"
#include "platform/Guarded.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "platform/RevealablePath.h"
#include "services/Format.h"
#include "services/LaunchItemScanner.h"
#include "services/SystemActions.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/inspector/DetailPane.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorSection.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/PathRow.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/LinkButton.h"
#include "views/kit/Pasteboard.h"
#include "views/kit/PlainText.h"
#include "views/kit/ProcessActionsMenu.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/Theme.h"
#include "views/launch/LaunchStatusLabel.h"
#include "models/LaunchActionWords.h"
#include "services/LaunchItemActions.h"
#include "services/LaunchStartReason.h"

namespace {

const QString kAppleHelp =
    QStringLiteral("The distribution's own units come with its packages; change them there, or override them in /etc.");

QString dash() { return QStringLiteral("—"); }

// Plain text format keeps a label from reading markup in names and messages that come from unit
// files: "<b>" is shown as typed.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

// A value that is a dash in the tertiary colour when absent.
QWidget* valueOrDash(const std::optional<QString>& text, const QColor& colour, bool mono) {
  if (!text) return new InspectorValue(dash(), Theme::textTertiary(), mono);
  return new InspectorValue(*text, colour, mono);
}

// A block inside a card with the card rows' insets.
QVBoxLayout* block(QWidget* host, int spacing) {
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(14, 10, 14, 10);
  column->setSpacing(spacing);
  return column;
}

// The "Show"/"Hide" text button of the Raw Plist card; dimmed while there is nothing to show.
class TextButton : public QAbstractButton {
 public:
  explicit TextButton(const QString& title, QWidget* parent = nullptr) : QAbstractButton(parent) {
    setText(title);
    setFont(Fonts::system(12));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // Under the fixed size policy this is the button's real size: the title's advance plus 2 pixels,
  // one text line high.
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
  }

 protected:
  // QAbstractButton leaves painting to its subclasses, so the pressed and disabled looks have to
  // be drawn here.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!isEnabled()) p.setOpacity(0.4);
    p.setPen(isDown() ? Theme::info().lighter(130) : Theme::info());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  }
};

}  // namespace

LaunchItemDetailView::LaunchItemDetailView(ProcessListViewModel& model, QWidget* parent)
    : QWidget(parent), m_store(model) {
  m_pane = new DetailPane(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pane);

  // Three blocks that stay: the header and actions, the card's slot, the sections.
  m_top = new QWidget;
  m_slot = new QWidget;
  auto* slotLayout = new QVBoxLayout(m_slot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  m_slot->hide();  // an empty slot takes no room and no spacing
  m_sections = new QWidget;
  auto* sections = new QVBoxLayout(m_sections);
  sections->setContentsMargins(0, 0, 0, 0);
  sections->setSpacing(14);
  new QVBoxLayout(m_top);
  m_top->layout()->setContentsMargins(0, 0, 0, 0);
  m_top->layout()->setSpacing(14);
  // A top-aligned column is given its natural height, shorter than its wrapped text needs;
  // a stretch below keeps the blocks at the top and gives them their height for the width.
  m_pane->column()->setAlignment(Qt::Alignment());
  m_pane->column()->addWidget(m_top);
  m_pane->column()->addWidget(m_slot);
  m_pane->column()->addWidget(m_sections);
  m_pane->column()->addStretch(1);

  // One handler serves four signals because follow() reads everything afresh from the store, so
  // neither their order nor a repeat matters.
  const auto follow = [this] { this->follow(); };
  connect(&m_store, &ProcessListViewModel::launchSelectionChanged, this, follow);
  connect(&m_store, &ProcessListViewModel::launchItemsChanged, this, follow);
  connect(&m_store, &ProcessListViewModel::isRunningLaunchActionChanged, this, follow);
  connect(&m_store, &ProcessListViewModel::byPidChanged, this, follow);
  // A refresh by itself only moves the running time, so just that label is updated and no widgets
  // are rebuilt.
  connect(&m_store, &ProcessListViewModel::lastRefreshChanged, this, [this] { updateRunning(); });
  // Fills the pane at once, with the current selection or the placeholder, instead of waiting for
  // the first signal.
  this->follow();
}

LaunchItemDetailView::~LaunchItemDetailView() = default;

// Takes over the card: the one shown before is deleted, so a new card must be a different widget.
// Null empties the slot and hides it.
void LaunchItemDetailView::setReferenceCard(QWidget* card) {
  if (m_card) {
    m_slot->layout()->removeWidget(m_card);
    delete m_card;
  }
  m_card = card;
  if (card) m_slot->layout()->addWidget(card);
  m_slot->setVisible(card != nullptr);
}

// Gives a copy of the process entry, or nothing when no item is shown, the item has no PID, or the
// store's table does not hold that PID.
std::optional<ProcessEntry> LaunchItemDetailView::runningEntry() const {
  if (!m_item || !m_item->pid) return std::nullopt;
  const auto it = m_store.byPid().constFind(*m_item->pid);
  if (it == m_store.byPid().cend()) return std::nullopt;
  return *it;
}

void LaunchItemDetailView::follow() {
  const std::optional<LaunchItem> item = m_store.selectedLaunchItem();
  if (!item) {
    // The placeholder is set when an item has just gone or the column was not showing yet to be
    // replaced; repeated signals without a selection skip it.
    if (m_item || !m_pane->isShowingColumn()) {
      m_pane->showEmpty(QStringLiteral("gearshape.2"), QStringLiteral("No Selection"),
                        QStringLiteral("Select a service or autostart entry to inspect it."));
    }
    m_item.reset();
    m_entry.reset();
    // The content went: a read still running is dropped, and the next item reads afresh.
    ++m_rawGeneration;
    m_loadingPath.clear();
    m_rawPath.clear();
    // The same for the reason: a late answer is ignored, and the empty key makes the next item ask
    // again.
    ++m_reasonGeneration;
    m_reasonLoadingKey.clear();
    return;
  }
  // The raw text is read again when the file or its drop-ins differ, or when no read has been
  // asked for since the pane was empty. Other changes to the item, such as a new PID, keep the
  // text already read.
  const bool pathChanged = !m_item || m_item->plistPath != item->plistPath || m_item->dropInPaths != item->dropInPaths ||
                           m_loadingPath.isEmpty();
  // Kept for the comparisons below. m_item has to be replaced before runningEntry() is called,
  // since that method looks up the PID of m_item.
  const std::optional<LaunchItem> previous = m_item;
  m_item = item;
  const std::optional<ProcessEntry> entry = runningEntry();
  // Compares the fields that matter to this pane. A process entry that changes in other ways
  // between refreshes does not cause a rebuild.
  const auto shownAlike = [](const ProcessEntry& a, const ProcessEntry& b) {
    return a.pid == b.pid && a.name == b.name && a.user == b.user && a.uid == b.uid && a.startTime == b.startTime &&
           a.path == b.path;
  };
  // Both entries must be present or both absent. Once that holds, a present entry means m_entry
  // has a value too, so it can be dereferenced.
  const bool sameEntry = entry.has_value() == m_entry.has_value() && (!entry || shownAlike(*entry, *m_entry));
  const bool busy = m_store.isRunningLaunchAction();
  // The last test covers the return from the placeholder, when the column has to be built before
  // it is shown.
  const bool stale = previous != item || !sameEntry || busy != m_busy || !m_pane->isShowingColumn();
  m_entry = entry;
  m_busy = busy;
  // Another file starts folded. This comes before build(), so the new raw card is made with the
  // reset flag and not the previous item's.
  if (pathChanged) {
    m_showRaw = false;
    loadRaw(item->plistPath, item->nativePlistPath(), item->dropInPaths);
  }
  // Compared with the key last asked for, not the one last answered, so signals that arrive while
  // a read is running do not start a second one.
  if (reasonKey(*item) != m_reasonLoadingKey) loadReason(*item);
  // A refresh that changes nothing shown keeps the content, its scroll position and its selection;
  // another item starts at the top, where its title and actions are.
  if (stale) build();
  if (!previous || previous->id() != item->id()) m_pane->scrollArea()->verticalScrollBar()->setValue(0);
  m_pane->showColumn();
}

// Starts reading the file with its drop-ins and returns at once; the text reaches the card through
// buildRawBody() when the read is done.
void LaunchItemDetailView::loadRaw(const QString& path, const QByteArray& nativePath, const QStringList& dropIns) {
  // Each read keeps the number it started with. If item A starts read 4 and item B then starts
  // read 5, A's late result carries 4, no longer matches, and is dropped.
  const quint64 generation = ++m_rawGeneration;
  m_loadingPath = path;
  // File work, off the GUI thread; the continuation is dropped with this view.
  QtConcurrent::run(QThreadPool::globalInstance(),
                    [nativePath, dropIns] { return LaunchItemScanner::rawPlistText(nativePath, dropIns); })
      .then(QCoreApplication::instance(), guarded(this, [this, generation, path](const LaunchItemScanner::RawPlist& read) {
        // The continuation runs in the application object's thread, the same one that raises the
        // number, so the members are compared and written without a lock.
        if (generation != m_rawGeneration) return;
        m_raw = read.text;
        m_rawTooLarge = read.tooLarge;
        // Records which file the text and the size flag belong to. It is set before
        // buildRawBody(), which compares it with the current item's path.
        m_rawPath = path;
        buildRawBody();
      }));
}

// Joins the parts with line breaks, the two flags as digits. An item whose unitFileState is
// "enabled" and loadState "loaded", not disabled and run at load, gives its path, "enabled",
// "loaded" and "01". Any difference in the string makes follow() ask again.
QString LaunchItemDetailView::reasonKey(const LaunchItem& item) {
  // What the answer depends on: the file, and what an action or an edit of it changes.
  return item.plistPath + QLatin1Char('\n') + item.unitFileState + QLatin1Char('\n') + item.loadState +
         QLatin1Char('\n') + QString::number(item.disabledInPlist) + QString::number(item.runAtLoad);
}

// Works like loadRaw() with a generation number of its own, so a new reason can be fetched without
// dropping a raw read in progress.
void LaunchItemDetailView::loadReason(const LaunchItem& item) {
  const quint64 generation = ++m_reasonGeneration;
  const QString key = reasonKey(item);
  m_reasonLoadingKey = key;
  // The item is captured by copy because m_item can be replaced on the GUI thread while the pool
  // thread is still working.
  QtConcurrent::run(QThreadPool::globalInstance(), [item] { return LaunchStartReason::of(item); })
      .then(QCoreApplication::instance(),
            guarded(this, [this, generation, key](const std::optional<QString>& reason) {
              if (generation != m_reasonGeneration) return;
              // Taken before the two members change; read afterwards, it would already give the
              // new answer and the comparison would find no difference.
              const std::optional<QString> shown = notStarted();
              m_reason = reason;
              m_reasonKey = key;
              // Built again only when the row comes, goes or says something else.
              if (notStarted() != shown && m_item) build();
            }));
}

// Only the raw card's body is rebuilt, so the other sections and the scroll position are not reset
// by the toggle.
void LaunchItemDetailView::setShowRaw(bool show) {
  if (m_showRaw == show) return;
  m_showRaw = show;
  buildRawBody();
}

void LaunchItemDetailView::build() {
  // The header and the sections are made anew from the item; the card's slot stays.
  qDeleteAll(m_top->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  // Only direct children are listed, because deleting a widget deletes its descendants. A
  // recursive list would also hold those, and they would be deleted twice.
  qDeleteAll(m_sections->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  // These all pointed into the widgets just deleted. They are cleared before the builders run,
  // since minimumSizeHint(), updateRunning() and buildRawBody() use them to tell whether there is
  // something to work on.
  m_actions.clear();
  m_sectionList.clear();
  m_rawBody = nullptr;
  m_rawToggle = nullptr;
  m_rawText = nullptr;
  m_arguments = nullptr;
  m_running = nullptr;
  auto* top = static_cast<QVBoxLayout*>(m_top->layout());
  buildHeader(top);
  buildActions(top);
  buildSections();
}

// Puts the title above a line with the status, scope and kind. It needs m_item to be set, as do
// the other builders called from build().
void LaunchItemDetailView::buildHeader(QVBoxLayout* top) {
  const LaunchItem& item = *m_item;
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  auto* title = new SelectableText(item.label, Fonts::system(17, QFont::DemiBold), Theme::textPrimary());
  // At most two lines; the label stays whole in the Job card.
  title->setMaximumHeight(2 * QFontMetrics(title->font()).lineSpacing() + 4);
  column->addWidget(title);
  auto* status = new QHBoxLayout;
  status->setSpacing(10);
  status->addWidget(new LaunchStatusLabel(item));
  status->addWidget(plainLabel(scopeWord(item.scope) + QStringLiteral(" \u00B7 ") + launchKindWord(item).toLower(),
                               Fonts::system(11.5), Theme::textSecondary()));
  status->addStretch(1);
  column->addLayout(status);
  top->addWidget(header);
}

void LaunchItemDetailView::buildActions(QVBoxLayout* top) {
  const LaunchItem item = *m_item;
  const bool apple = item.scope == LaunchItemScope::apple;
  // Covers the buttons that change something. Reveal and Copy only read, so they do not depend on
  // it.
  const bool actionable = !apple && !m_busy;
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  const InspectorActionLabel::Colours neutral = InspectorActionLabel::neutral();
  const InspectorActionLabel::Colours destructive = InspectorActionLabel::destructive();
  // Whether the item is loaded decides the command as well as the button's word, symbol and
  // colours, so they cannot disagree.
  const LaunchItemAction firstAction = item.isLoaded ? LaunchItemAction::unload : LaunchItemAction::load;
  InspectorActionLabel* first =
      item.isLoaded ? new InspectorActionLabel(launchActionWord(firstAction), QStringLiteral("stop.circle"), destructive, true)
                    : new InspectorActionLabel(launchActionWord(firstAction), QStringLiteral("play.circle"), Theme::accent(),
                                               Theme::bgApp(), Theme::accent(), true);
  const std::optional<QString> firstRefused = LaunchItemActions::refusal(firstAction, item);
  const std::optional<QString> removeRefused = LaunchItemActions::refusal(LaunchItemAction::remove, item);
  // The tool tip below names the first thing that applies: a distribution unit, then a refusal,
  // then the password that a system service needs from anyone but root.
  first->setEnabled(actionable && !firstRefused);
  if (apple)
    first->setToolTip(kAppleHelp);
  else if (firstRefused)
    first->setToolTip(*firstRefused);
  else if (item.kind == LaunchItemKind::daemon && m_store.myUID() != 0)
    first->setToolTip(QStringLiteral("Requires an administrator password"));
  // The item is captured by copy together with its action, so a click requests what the button was
  // built for even if m_item has moved on.
  connect(first, &QAbstractButton::clicked, &m_store,
          [this, item, firstAction] { m_store.requestLaunchAction(firstAction, item); });

  auto* reveal = new InspectorActionLabel(QStringLiteral("Reveal"), QStringLiteral("folder"), neutral);
  reveal->setToolTip(QStringLiteral("Reveal the file in the file manager"));
  reveal->setEnabled(RevealablePath::revealable(item.nativePlistPath()));
  connect(reveal, &QAbstractButton::clicked, this, [native = item.nativePlistPath()] { ProcessActionsMenu::reveal(native); });

  auto* copy = new InspectorActionLabel(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), neutral);
  copy->setToolTip(QStringLiteral("Copy the label"));
  connect(copy, &QAbstractButton::clicked, this, [label = item.label] { Pasteboard::copy(label); });

  auto* remove = new InspectorActionLabel(QStringLiteral("Remove"), QStringLiteral("trash"), destructive);
  remove->setEnabled(actionable && !removeRefused);
  // Follows the same order as the first button's tool tip, so a distribution unit gets the general
  // help even where a refusal exists too.
  remove->setToolTip(apple           ? kAppleHelp
                     : removeRefused ? *removeRefused
                                     : QStringLiteral("Stop, disable and move the file to the Trash"));
  connect(remove, &QAbstractButton::clicked, &m_store,
          [this, item] { m_store.requestLaunchAction(LaunchItemAction::remove, item); });

  // Kept in display order. minimumSizeHint() takes the row from the first button's parent, which
  // is set when the layout below adopts the buttons.
  m_actions = {first, reveal, copy, remove};
  // The stretch factor gives the row's spare width to this button; the other three have none.
  layout->addWidget(first, 1);
  layout->addWidget(reveal);
  layout->addWidget(copy);
  layout->addWidget(remove);
  top->addWidget(row);
  // When no button can act, why is said beside them, not only in their tool tips.
  if (!apple && firstRefused && firstRefused == removeRefused) {
    // Reached only when both actions are refused for the same reason. Differing reasons stay in
    // the buttons' tool tips.
    QLabel* why = plainLabel(*firstRefused, Fonts::system(11.5), Theme::textSecondary());
    why->setWordWrap(true);
    why->setObjectName(QStringLiteral("refusal"));
    top->addWidget(why);
  }
}

void LaunchItemDetailView::buildSections() {
  const LaunchItem& item = *m_item;
  auto* sections = static_cast<QVBoxLayout*>(m_sections->layout());
  // Sections appear in the order of these calls, and each is also listed for section() to find by
  // title.
  const auto add = [this, sections](const QString& title) {
    auto* section = new InspectorSection(title);
    m_sectionList.append(section);
    sections->addWidget(section);
    return section;
  };
  const auto yesNo = [](bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); };

  InspectorSection* job = add(item.isAutostart() ? QStringLiteral("Entry") : QStringLiteral("Unit"));
  job->addRow(new InspectorRow(QStringLiteral("Label"), new InspectorValue(item.label, Theme::textPrimary(), true)));
  job->addRow(new InspectorRow(QStringLiteral("Kind"), new InspectorValue(launchKindWord(item))));
  job->addRow(new InspectorRow(QStringLiteral("Manager"),
                               new InspectorValue(item.domain(m_store.myUID()), Theme::textPrimary(), true)));
  job->addRow(new InspectorRow(QStringLiteral("Status"), new InspectorValue(LaunchStatusLabel::word(item))));
  job->addRow(new InspectorRow(
      QStringLiteral("PID"),
      valueOrDash(item.pid ? std::optional<QString>(QString::number(*item.pid)) : std::nullopt, Theme::textPrimary(), true)));
  job->addRow(new InspectorRow(QStringLiteral("Last Exit Status"), valueOrDash(item.lastExitStatus, Theme::textPrimary(), true)));
  // One row for whether it starts by itself: a mask (or a hidden entry) says so in its place.
  const bool turnedOff = item.disabledInPlist && !item.runAtLoad;
  // Being run at load wins: with runAtLoad set the row says "Yes" even if disabledInPlist is set.
  // With both false it says a plain "No", and only disabledInPlist alone gives "No (masked)" or
  // "No (Hidden)" in the warning colour.
  const QString enabled = !turnedOff          ? yesNo(item.runAtLoad)
                          : item.isAutostart() ? QStringLiteral("No (Hidden)")
                                               : QStringLiteral("No (masked)");
  job->addRow(new InspectorRow(QStringLiteral("Enabled"),
                               new InspectorValue(enabled, turnedOff ? Theme::warn() : Theme::textPrimary(), true)));
  // The answer may arrive after the card is built; loadReason() then builds again so that this row
  // can appear.
  if (const auto reason = notStarted())
    job->addRow(new InspectorRow(QStringLiteral("Not Started"), new InspectorValue(*reason, Theme::warn())));
  job->addRow(new InspectorRow(QStringLiteral("Restart"), new InspectorValue(item.keepAlive.value_or(QStringLiteral("No")))));
  job->addRow(new InspectorRow(QStringLiteral("Schedule"), new InspectorValue(item.schedule.value_or(dash()))));
  job->addRow(new PathRow(definitionFileTitle(item.plistPath), item.plistPath, dash()));

  if (item.needsReload)
    job->addRow(new InspectorRow(
        QStringLiteral("Changed on Disk"),
        new InspectorValue(QStringLiteral("Its files changed since the manager loaded them: it runs what is shown here "
                                          "until the manager reloads."),
                           Theme::warn())));

  InspectorSection* program = add(QStringLiteral("Program"));
  program->addRow(new PathRow(QStringLiteral("Executable"), item.program, QStringLiteral("Not set")));
  // The main process's image where it is not the executable above (a script that exec'd another program).
  if (item.nowRunning) {
    // An ellipsis stands in for a signature that is absent, which keeps it apart from a verdict.
    const QString verdict = item.nowRunning->signature ? signingLabel(*item.nowRunning->signature) : QStringLiteral("…");
    program->addRow(new InspectorRow(QStringLiteral("Now Running"),
                                     new InspectorValue(item.nowRunning->path + QStringLiteral(" · ") + verdict,
                                                        Theme::textPrimary(), true)));
  }
  // argv[0] is only the name the program is given; what runs is the executable above.
  if (!item.arguments.isEmpty() && item.program && item.arguments.first() != *item.program)
    program->addRow(new InspectorRow(QStringLiteral("Named"),
                                     new InspectorValue(item.arguments.first(), Theme::textPrimary(), true)));
  // A single entry is just the program's name and gets no block. For "/usr/bin/foo" and "-d", only
  // "-d" is shown.
  if (item.arguments.size() >= 2) {
    m_arguments = new QWidget;
    QVBoxLayout* column = block(m_arguments, 6);
    column->addWidget(plainLabel(QStringLiteral("Arguments"), Fonts::system(12), Theme::textSecondary()));
    // The first argument is the program itself.
    column->addWidget(new SelectableText(SystemActions::shellQuoted(item.arguments.mid(1)), Fonts::monospaced(10.5),
                                         Theme::textPrimary(), Qt::AlignLeft, 1.5));
    program->addRow(m_arguments);
  }

  // The section exists only when the item's PID was found in the store's process table, so an item
  // can show a PID above and still lack this section.
  if (m_entry) {
    const ProcessEntry entry = *m_entry;
    InspectorSection* running = add(QStringLiteral("Running Process"));
    // Its icon, its name and its pid.
    auto* link = new LinkButton(entry.name);
    link->setSuffix(QStringLiteral(" (") + QString::number(entry.pid) + QLatin1Char(')'));
    link->setProcessIcon(entry);
    link->setElideMode(Qt::ElideMiddle);
    link->setToolTip(QStringLiteral("Inspect in Processes"));
    // Captures the PID alone, by value, because m_entry may be reset or replaced while the link is
    // on screen.
    connect(link, &QAbstractButton::clicked, &m_store, [this, pid = entry.pid] {
      m_store.revealProcess(pid);
    });
    running->addRow(new InspectorRow(QStringLiteral("Process"), link));
    running->addRow(new InspectorRow(
        QStringLiteral("User"),
        new InspectorValue(entry.user + QStringLiteral(" (") + QString::number(entry.uid) + QLatin1Char(')'),
                           Theme::textPrimary(), true)));
    // Created empty and filled by updateRunning(), which does nothing while m_running is null, so
    // the pointer has to be set before that call.
    m_running = new InspectorValue(QString(), Theme::textPrimary(), true);
    running->addRow(new InspectorRow(QStringLiteral("Running"), m_running));
    updateRunning();
  }

  InspectorSection* signature = add(QStringLiteral("Package"));
  // Three cases in turn: a program that is unset or not absolute, such as "foo", gets a fixed
  // note; a missing signature gets an ellipsis; otherwise the badge and package details are shown.
  if (!item.program || !item.program->startsWith(QLatin1Char('/'))) {
    signature->addRow(new InspectorRow(QStringLiteral("Kind"), new InspectorValue(QStringLiteral("No absolute program path"),
                                                                                 Theme::textTertiary())));
  } else if (!item.signature) {
    signature->addRow(new InspectorRow(QStringLiteral("Kind"), new InspectorValue(QStringLiteral("…"), Theme::textTertiary(), true)));
  } else {
    const SignatureInfo& info = *item.signature;
    auto* badge = new SignatureBadge(info);
    badge->setToolTip(plainToolTip(SignatureBadge::toolTipText(info)));
    signature->addRow(new InspectorRow(QStringLiteral("Kind"), badge));
    signature->addRow(new InspectorRow(QStringLiteral("Package"), valueOrDash(info.identifier, Theme::textPrimary(), true)));
    // Only the first authority is shown, and the test is needed because first() must not be called
    // on an empty list.
    if (!info.authorities.isEmpty())
      signature->addRow(new InspectorRow(QStringLiteral("Distribution"), new InspectorValue(info.authorities.first())));
    if (info.error)
      signature->addRow(new InspectorRow(QStringLiteral("Error"), new InspectorValue(*info.error, Theme::danger())));
  }

  // The section is left out when all three lists are empty, so most of the plain cases have no
  // empty card.
  if (!item.startPre.isEmpty() || !item.startPost.isEmpty() || !item.otherCode.isEmpty()) {
    InspectorSection* code = add(QStringLiteral("Other Programs"));
    for (const QString& line : item.startPre)
      code->addRow(new InspectorRow(QStringLiteral("ExecStartPre"), new InspectorValue(line, Theme::textPrimary(), true)));
    for (const QString& line : item.startPost)
      code->addRow(new InspectorRow(QStringLiteral("ExecStartPost"), new InspectorValue(line, Theme::textPrimary(), true)));
    for (const LaunchCode& other : item.otherCode) {
      const QString verdict = other.signature ? signingLabel(*other.signature) : QStringLiteral("…");
      code->addRow(new InspectorRow(other.role, new InspectorValue(other.path + QStringLiteral(" · ") + verdict,
                                                                   Theme::textPrimary(), true)));
    }
  }

  InspectorSection* raw = add(QStringLiteral("Raw File"));
  m_rawBody = new QWidget;
  // Installs the vertical layout that buildRawBody() casts to and fills, so it has to come before
  // that call.
  block(m_rawBody, 8);
  raw->addRow(m_rawBody);
  buildRawBody();
}

// Runs from build(), when a read finishes and when the toggle changes. It empties the body and
// fills it again each time, leaving the section itself in place.
void LaunchItemDetailView::buildRawBody() {
  // There is no body until build() has run for the first time.
  if (!m_rawBody) return;
  qDeleteAll(m_rawBody->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  // The old label was among the children just deleted.
  m_rawText = nullptr;
  auto* column = static_cast<QVBoxLayout*>(m_rawBody->layout());
  // Only the text read from this item's own file counts; another job's text is never offered.
  const std::optional<QString> text = rawPlist();
  m_rawToggle = new TextButton(m_showRaw ? QStringLiteral("Hide") : QStringLiteral("Show"));
  // Without text for this item the button is dimmed, and the reason is given below it.
  m_rawToggle->setEnabled(text.has_value());
  connect(m_rawToggle, &QAbstractButton::clicked, this, [this] { setShowRaw(!m_showRaw); });
  column->addWidget(m_rawToggle, 0, Qt::AlignLeft);
  if (m_showRaw) {
    m_rawText = new SelectableText(text.value_or(QString()), Fonts::monospaced(10.5), Theme::textPrimary());
    column->addWidget(m_rawText);
  } else if (!text) {
    // The size flag keeps its value from the previous read until the next one finishes, so it
    // counts only when m_rawPath names the current item's file.
    const bool tooLarge = m_rawTooLarge && m_item && m_rawPath == m_item->plistPath;
    const bool entry = definitionFileTitle(m_item ? m_item->plistPath : QString()) == QLatin1String("Desktop Entry");
    // The most specific reason wins: the size limit, then the item's own message about why it was
    // unreadable, then the bare statement.
    const QString why = tooLarge ? (entry ? QStringLiteral("This desktop entry is too large to show.")
                                          : QStringLiteral("This unit file is too large to show."))
                        : m_item && !m_item->unreadable.isEmpty() ? QStringLiteral("Not readable: ") + m_item->unreadable
                                                                  : QStringLiteral("Not readable");
    m_rawText = plainLabel(why,
                           Fonts::system(11.5), Theme::textTertiary());
    column->addWidget(m_rawText);
  }
}

void LaunchItemDetailView::updateRunning() {
  if (!m_running || !m_entry) return;
  // Measured to the last refresh, so it stands still while refreshing is paused.
  m_running->setText(Format::duration(double(m_entry->startTime.msecsTo(m_store.lastRefresh())) / 1000.0));
}

// Widens the usual minimum so that the row of buttons fits. Before the first build there are no
// buttons, and the plain hint is returned.
QSize LaunchItemDetailView::minimumSizeHint() const {
  const QSize least = QWidget::minimumSizeHint();
  if (m_actions.isEmpty()) return least;
  // The row's left offset is measured in this widget's coordinates and doubled, which takes the
  // right margin to equal the left.
  const QWidget* row = m_actions.first()->parentWidget();
  // The pane's margins on both sides of the row, and its scroll bar.
  int need = 2 * row->mapTo(this, QPoint(0, 0)).x() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // With an offset of 16, a scroll bar of 14, buttons of 100, 80, 70 and 90 and a spacing of 8,
  // the need is 32 + 14 + 340 + 3 × 8 = 410.
  for (const InspectorActionLabel* button : m_actions) need += button->sizeHint().width();
  need += row->layout()->spacing() * int(m_actions.size() - 1);
  return {std::max(least.width(), need), least.height()};
}

// Finds a button by its exact title, or gives null. The first button's title changes with the
// item's loaded state, and the pointer is good only until the next build().
InspectorActionLabel* LaunchItemDetailView::action(const QString& title) const {
  for (InspectorActionLabel* button : m_actions)
    if (button->title() == title) return button;
  return nullptr;
}

// Gives null for a section the current item does not have, such as "Running Process" without a
// process. The first card is titled "Entry" or "Unit" depending on the item, so a lookup has to
// use the matching one.
InspectorSection* LaunchItemDetailView::section(const QString& title) const {
  for (InspectorSection* section : m_sectionList)
    if (section->title() == title) return section;
  return nullptr;
}
