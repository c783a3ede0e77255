/*
 * Builds the pane body for one finding from a snapshot, then moves only the running times on. The
 * constructor fills m_facts through facts() before any card is made, and the builders take the
 * finding and its owner from that snapshot, while the store supplies the last refresh time and
 * carries out the button actions. Actions on a process pass a pid together with the start time
 * seen in the snapshot. Some widgets exist only for certain findings, so refresh() tests their
 * pointers before using them.
 */
#include "views/triage/FindingDetailContent.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include "platform/RevealablePath.h"
#include "services/Format.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorSection.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/PathRow.h"
#include "views/inspector/SelectableText.h"
#include "views/inspector/SignatureSection.h"
#include "views/kit/Fonts.h"
#include "views/kit/LinkButton.h"
#include "views/kit/PlainText.h"
#include "views/kit/ProcessActionsMenu.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/Theme.h"
#include "views/triage/InstanceRow.h"
#include "views/triage/SeverityBadge.h"

namespace {

// Copies only the fields the pane shows. FindingDetailView compares these facts to decide on a
// rebuild, so a change in any other field of the entry leaves the pane as it is.
std::optional<FindingDetailContent::ProcessFacts> processFacts(const std::optional<ProcessEntry>& entry) {
  if (!entry) return std::nullopt;
  return FindingDetailContent::ProcessFacts{entry->user, entry->uid, entry->path, entry->signature, entry->startTime,
                                            entry->image};
}

// A finding may name a pid that is no longer listed; that gives an empty optional, not an error.
std::optional<ProcessEntry> listedPid(const ProcessListViewModel& model, qint32 pid) {
  const auto it = model.byPid().constFind(pid);
  if (it == model.byPid().cend()) return std::nullopt;
  return *it;
}

// Counts whole seconds: from 12:00:00 to 12:01:30 passes 90.0 to the formatter. A `to` earlier
// than `from` passes a negative number.
QString durationTo(const QDateTime& from, const QDateTime& to) { return Format::duration(double(from.secsTo(to))); }

}  // namespace

// The view calls this again with the current model and compares the result with shownFacts(). A
// value that changes on each refresh must stay out of Facts, or the pane would be rebuilt each
// time and lose the reader's text selection.
FindingDetailContent::Facts FindingDetailContent::facts(const ProcessListViewModel& model, const Finding& finding) {
  Facts out;
  out.finding = finding;
  out.owner = processFacts(model.findingOwner(finding));
  // The list stays empty below two pids. From two on it has one slot per pid in the same order,
  // with an empty slot for an unlisted pid, so an index into pids is also an index into instances.
  if (finding.pids.size() >= 2)
    for (qint32 pid : finding.pids) out.instances.append(processFacts(listedPid(model, pid)));
  out.myPID = model.myPID();
  return out;
}

// m_facts is set in the initializer list because the builders called in the body read it.
FindingDetailContent::FindingDetailContent(ProcessListViewModel& model, const Finding& finding,
                                           const ReferenceCardFactory& referenceCard, QWidget* parent)
    : QWidget(parent), m_store(model), m_facts(facts(model, finding)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The pane's column holds the insets; the parts keep its 14 between them.
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(14);
  m_column->addWidget(header());
  m_column->addWidget(actions());
  m_column->addWidget(evidence());

  // The "What is this?" card goes here once it exists.
  m_referenceSlot = new QWidget;
  auto* slotLayout = new QVBoxLayout(m_referenceSlot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  if (referenceCard) {
    // The factory may return null, which leaves the slot without a card.
    if (QWidget* card = referenceCard(finding, model.findingOwner(finding))) slotLayout->addWidget(card);
  }
  // A hidden widget takes no spacing in the layout. An empty but visible slot would put two gaps
  // of 14, so 28, between the Evidence card and the next one.
  m_referenceSlot->setVisible(slotLayout->count() > 0);
  m_column->addWidget(m_referenceSlot);

  if (finding.pids.size() >= 2) m_column->addWidget(instances());
  // Each of these three conditions adds at least one row in timeline(), so the card is never made
  // empty. A new kind of row there needs its condition here too.
  if (finding.firstSeen || m_facts.owner || launchJobDate()) m_column->addWidget(timeline());
  m_column->addWidget(process());
}

qint32 FindingDetailContent::firstPid() const {
  return m_facts.finding.pids.isEmpty() ? 0 : m_facts.finding.pids.first();
}

// Index 0 reads the owner because instances is empty for a finding with one pid. An index outside
// pids gives a default identity, and a pid that was not listed gets a null start time. The const
// reference keeps the temporary made by the conditional alive until the return.
ProcessIdentity FindingDetailContent::instance(int index) const {
  const QList<qint32>& pids = m_facts.finding.pids;
  if (index < 0 || index >= pids.size()) return {};
  const std::optional<ProcessFacts>& seen = index == 0 ? m_facts.owner : m_facts.instances.value(index);
  return {pids[index], seen ? seen->startTime : QDateTime()};
}

// A path alone is not enough: RevealablePath must also accept it together with the image recorded
// for the owner. The order of the tests keeps an empty optional from being dereferenced.
bool FindingDetailContent::canReveal() const {
  return m_facts.owner && m_facts.owner->path && RevealablePath::revealable(*m_facts.owner->path, m_facts.owner->image);
}

std::optional<QDateTime> FindingDetailContent::launchJobDate() const {
  if (m_facts.finding.rule != FindingRule::newLaunchJob) return std::nullopt;
  return m_facts.finding.timestamp;
}

QString FindingDetailContent::processCardTitle() const {
  return m_facts.finding.pids.size() >= 2 ? QStringLiteral("Binary") : QStringLiteral("Process");
}

// Only direct children count, so a section inside the reference slot is left out. The cards
// qualify because adding them to the column's layout makes them children of this widget.
QList<InspectorSection*> FindingDetailContent::sections() const {
  return findChildren<InspectorSection*>(QString(), Qt::FindDirectChildrenOnly);
}

// The title must match exactly. The last card is named by processCardTitle(), so looking for
// "Process" finds nothing when the finding has two or more pids.
InspectorSection* FindingDetailContent::section(const QString& title) const {
  for (InspectorSection* s : sections())
    if (s->title() == title) return s;
  return nullptr;
}

QWidget* FindingDetailContent::header() {
  const Finding& f = m_facts.finding;
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(new SeverityBadge(severity(f.rule)), 0, Qt::AlignLeft);
  layout->addWidget(new SelectableText(f.title(), Fonts::system(17, QFont::DemiBold), Theme::textPrimary(),
                                       Qt::AlignLeft, 5));
  layout->addWidget(new SelectableText(f.body(), Fonts::system(12), Theme::textSecondary(), Qt::AlignLeft, 6.6));
  return box;
}

QWidget* FindingDetailContent::actions() {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  const Finding& f = m_facts.finding;
  // With several pids there is no single process for this button to mean, so m_terminate stays
  // null and each process gets its own row in the Instances card.
  if (f.pids.size() == 1) {
    const ProcessIdentity process = instance(0);
    m_terminate = new InspectorActionLabel(QStringLiteral("Terminate process"), QStringLiteral("stop.circle"),
                                           InspectorActionLabel::destructive(), true);
    // Pids 0 and 1 are excluded, 1 being the init process on Unix systems, and so is the pid the
    // model reports as its own. Pid 2 is the lowest that can enable the button.
    m_terminate->setEnabled(process.pid >= 2 && process.pid != m_facts.myPID);
    // The identity is captured by value, so the request names the process seen when the button was
    // built, start time included.
    connect(m_terminate, &QAbstractButton::clicked, this, [this, process] { m_store.requestKill(process, false); });
    layout->addWidget(m_terminate);
  }

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  m_reveal = new InspectorActionLabel(QStringLiteral("Reveal"), QStringLiteral("folder"), InspectorActionLabel::neutral());
  m_reveal->setEnabled(canReveal());
  connect(m_reveal, &QAbstractButton::clicked, this, [this] {
    // The live process's executable, looked up again at the click; never a later holder's.
    const std::optional<ProcessEntry> owner = m_store.listed(instance(0));
    if (owner && owner->path) ProcessActionsMenu::reveal(*owner->path);
  });
  m_mute = new InspectorActionLabel(QStringLiteral("Mute"), QStringLiteral("bell.slash"), InspectorActionLabel::neutral());
  m_mute->setToolTip(plainToolTip(QStringLiteral("Hide this finding until you unmute it")));
  const QString id = f.id();
  connect(m_mute, &QAbstractButton::clicked, this, [this, id] { m_store.mute(id); });
  row->addWidget(m_reveal);
  row->addWidget(m_mute);
  row->addStretch(1);
  layout->addLayout(row);
  return box;
}

InspectorSection* FindingDetailContent::evidence() {
  auto* card = new InspectorSection(QStringLiteral("Evidence"));
  // Rows keep the order of the finding's evidence, and the executable row comes after them even
  // when there is no evidence.
  for (const Evidence& e : m_facts.finding.evidence)
    card->addRow(new InspectorRow(e.label, new InspectorValue(e.value, Theme::textPrimary(), true)));
  // The owner's image when the path is the owner's: a finding's path is its process's executable.
  const std::optional<ImageIdentity> image =
      m_facts.owner && m_facts.owner->path == m_facts.finding.path ? m_facts.owner->image : std::nullopt;
  card->addRow(new PathRow(QStringLiteral("Executable"), m_facts.finding.path, QStringLiteral("Unknown"), image));
  return card;
}

InspectorSection* FindingDetailContent::instances() {
  const QList<qint32>& pids = m_facts.finding.pids;
  // The plural needs no check, since the constructor calls this only for two or more pids.
  auto* card = new InspectorSection(QStringLiteral("Instances"), QString::number(pids.size()) + QStringLiteral(" processes"));
  for (int i = 0; i < pids.size(); ++i) {
    auto* row = new InstanceRow(m_store, instance(i));
    // The card shows the rows; this list is kept so that refresh() can reach them.
    m_instances.append(row);
    card->addRow(row);
  }
  return card;
}

InspectorSection* FindingDetailContent::timeline() {
  auto* card = new InspectorSection(QStringLiteral("Timeline"));
  const Finding& f = m_facts.finding;
  // Read once, so both durations below are measured to the same moment. They run to the last
  // refresh and not to the current time, as in refresh().
  const QDateTime refreshed = m_store.lastRefresh();
  if (f.firstSeen) {
    card->addRow(new InspectorRow(QStringLiteral("First seen by Quorvane"),
                                  new InspectorValue(Format::dateTime(*f.firstSeen))));
    m_reportedFor = new InspectorValue(durationTo(*f.firstSeen, refreshed), Theme::textPrimary(), true);
    card->addRow(new InspectorRow(QStringLiteral("Reported for"), m_reportedFor));
  }
  // The owner is absent when its process was not listed; the start and running rows are then left
  // out and m_running stays null.
  if (m_facts.owner) {
    card->addRow(new InspectorRow(QStringLiteral("Process started"),
                                  new InspectorValue(Format::dateTime(m_facts.owner->startTime))));
    m_running = new InspectorValue(durationTo(m_facts.owner->startTime, refreshed), Theme::textPrimary(), true);
    card->addRow(new InspectorRow(QStringLiteral("Running"), m_running));
  }
  // The finding may bring its own label for this date; the fixed text is used only when it has
  // none.
  if (const std::optional<QDateTime> written = launchJobDate()) {
    card->addRow(new InspectorRow(f.timestampLabel.value_or(QStringLiteral("Unit file written")),
                                  new InspectorValue(Format::dateTime(*written))));
  }
  return card;
}

InspectorSection* FindingDetailContent::process() {
  const Finding& f = m_facts.finding;
  auto* card = new InspectorSection(processCardTitle());
  if (f.pids.isEmpty()) {
    // No process to go to: the name alone, never a link to pid 0.
    card->addRow(new InspectorRow(QStringLiteral("Process"), new InspectorValue(f.processName, Theme::textPrimary())));
  } else {
    const ProcessIdentity process = instance(0);
    m_processLink = new LinkButton(f.processName);
    m_processLink->setSuffix(QStringLiteral(" (") + QString::number(process.pid) + QLatin1Char(')'));
    // Elided in a narrow pane, so the whole label is in the help text.
    m_processLink->setElideMode(Qt::ElideMiddle);
    m_processLink->setTrailingAligned(true);
    m_processLink->setToolTip(plainToolTip(m_processLink->displayText()));
    connect(m_processLink, &QAbstractButton::clicked, this, [this, process] {
      m_store.revealProcess(process);
    });
    card->addRow(new InspectorRow(QStringLiteral("Process"), m_processLink));
  }
  // An owner that was not listed has no known user, so a dash stands in its place.
  const QString user = m_facts.owner ? m_facts.owner->user + QStringLiteral(" (") + QString::number(m_facts.owner->uid) +
                                           QStringLiteral(")")
                                     : QStringLiteral("—");
  card->addRow(new InspectorRow(QStringLiteral("User"), new InspectorValue(user, Theme::textPrimary(), true)));
  // Where the file comes from; the package rows below name the package. Nothing reads the origin of a process
  // that ended, so it has none rather than a "…" that waits forever.
  QWidget* origin = m_facts.owner ? static_cast<QWidget*>(new SignatureBadge(m_facts.owner->signature))
                                  : new InspectorValue(QStringLiteral("—"), Theme::textPrimary(), true);
  card->addRow(new InspectorRow(QStringLiteral("Origin"), origin));
  // The signature is tested before it is dereferenced. Package rows follow only a package verdict;
  // with any other verdict, or none yet, the badge stands alone.
  if (m_facts.owner && m_facts.owner->signature && isPackageVerdict(*m_facts.owner->signature))
    for (InspectorRow* row : SignatureSection::packageRows(*m_facts.owner->signature)) card->addRow(row);
  return card;
}

// The start times come from the snapshot, which is still right because the view calls this only
// after finding the current facts equal to it. Anything else that changes needs a new content
// widget.
void FindingDetailContent::refresh() {
  const QDateTime refreshed = m_store.lastRefresh();
  if (m_reportedFor && m_facts.finding.firstSeen) {
    const QString text = durationTo(*m_facts.finding.firstSeen, refreshed);
    // Text is set only when it differs, so a value that reads the same is left untouched.
    if (text != m_reportedFor->text()) m_reportedFor->setText(text);
  }
  if (m_running && m_facts.owner) {
    const QString text = durationTo(m_facts.owner->startTime, refreshed);
    if (text != m_running->text()) m_running->setText(text);
  }
  // std::as_const keeps the loop from detaching the list, which would copy it if it were shared.
  for (InstanceRow* row : std::as_const(m_instances)) row->refresh();
}
