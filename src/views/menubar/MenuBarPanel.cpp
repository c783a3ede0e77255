/*
 * Builds the tray panel as a fixed column of header, stat tiles, sparkline, findings and actions,
 * then refills it from the store. The constructor makes everything except the finding rows once;
 * the store's signals go through m_refresh to update_(), which pushes new values into the existing
 * widgets and calls rebuildFindings() for the rows. Clicks act on the store or leave as
 * openMainWindow and quitRequested for the owner to handle. The owner calls prepareToShow() before
 * placing the panel, because its height depends on the findings.
 */
#include "views/menubar/MenuBarPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "models/Loopback.h"
#include "models/ProcessSamples.h"
#include "viewmodels/ProcessListViewModel.h"
#include "viewmodels/StoreTypes.h"
#include "views/kit/Fonts.h"
#include "views/kit/PillLabel.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

QColor severityColor(Severity level) {
  switch (level) {
    case Severity::critical: return Theme::danger();
    case Severity::medium: return Theme::warn();
    case Severity::low: return Theme::info();
  }
  // Reached only by a value outside the enumeration; it gets the mildest colour.
  return Theme::info();
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text keeps QLabel from guessing at markup in the string.
  label->setTextFormat(Qt::PlainText);
  QFont font = Fonts::system(10, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Theme::textTertiary());
  label->setPalette(palette);
  return label;
}

QString pressureText(MemoryPressureLevel level) {
  switch (level) {
    case MemoryPressureLevel::normal: return QStringLiteral("Normal");
    case MemoryPressureLevel::warning: return QStringLiteral("Warning");
    case MemoryPressureLevel::critical: return QStringLiteral("Critical");
  }
  return QStringLiteral("Normal");
}

QColor pressureTint(MemoryPressureLevel level) {
  switch (level) {
    case MemoryPressureLevel::normal: return Theme::accent();
    case MemoryPressureLevel::warning: return Theme::warn();
    case MemoryPressureLevel::critical: return Theme::danger();
  }
  return Theme::accent();
}

}  // namespace

MenuBarPanel::MenuBarPanel(ProcessListViewModel& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_refresh(this, [this] { update_(); }) {
  // Only the height varies, with the number of findings.
  setFixedWidth(kWidth);
  setAutoFillBackground(false);
  setAccessibleName(QStringLiteral("Quorvane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header.
  auto* header = new QWidget(this);
  header->setFixedHeight(40);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(14, 0, 14, 0);
  headerRow->setSpacing(8);
  auto* name = new QLabel(QStringLiteral("Quorvane"), header);
  name->setTextFormat(Qt::PlainText);
  name->setFont(Fonts::system(12.5, QFont::DemiBold));
  QPalette namePalette = name->palette();
  namePalette.setColor(QPalette::WindowText, Theme::textPrimary());
  name->setPalette(namePalette);
  headerRow->addWidget(name);
  headerRow->addStretch(1);
  headerRow->addSpacing(8);
  // Decided once at construction: without root m_root stays null, which is what showsRootPill()
  // reports.
  if (store.myUID() == 0) {
    m_root = new RootPillLabel(header);
    headerRow->addWidget(m_root);
  }
  m_live = new LivePillLabel(store.isLive(), label(store.interval()), header);
  headerRow->addWidget(m_live);
  column->addWidget(header);
  column->addWidget(rule());

  // Stats.
  auto* stats = new QWidget(this);
  auto* statsColumn = new QVBoxLayout(stats);
  statsColumn->setContentsMargins(14, 12, 14, 12);
  statsColumn->setSpacing(12);
  for (int row = 0; row < 2; ++row) {
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    for (int i = 0; i < 2; ++i) {
      auto* tile = new PanelTile(stats);
      // Appended row by row, so the order is top left, top right, bottom left, bottom right;
      // faces() lists its figures in this same order.
      m_tiles.append(tile);
      line->addWidget(tile, 1);
    }
    statsColumn->addLayout(line);
  }
  column->addWidget(stats);
  column->addWidget(rule());

  // Sparkline.
  auto* spark = new QWidget(this);
  auto* sparkColumn = new QVBoxLayout(spark);
  sparkColumn->setContentsMargins(14, 12, 14, 12);
  sparkColumn->setSpacing(8);
  m_sparkCaption = captionLabel(QString(), spark);
  sparkColumn->addWidget(m_sparkCaption);
  m_sparkline = new PanelSparkline(spark);
  sparkColumn->addWidget(m_sparkline);
  column->addWidget(spark);
  column->addWidget(rule());

  // Findings.
  m_findings = new QWidget(this);
  m_findingsLayout = new QVBoxLayout(m_findings);
  m_findingsLayout->setContentsMargins(0, 4, 0, 4);
  m_findingsLayout->setSpacing(0);
  // Stays in the layout for good as its first item and is only shown or hidden; the finding rows
  // are added after it.
  m_nothing = new QWidget(m_findings);
  m_nothing->setFixedHeight(44);
  auto* nothingRow = new QHBoxLayout(m_nothing);
  nothingRow->setContentsMargins(14, 0, 14, 0);
  nothingRow->setSpacing(8);
  auto* shield = new QLabel(m_nothing);
  shield->setPixmap(Symbols::pixmap(QStringLiteral("checkmark.shield"), Theme::accent(), 13, devicePixelRatioF()));
  nothingRow->addWidget(shield);
  auto* nothingText = new QLabel(QStringLiteral("Nothing to triage"), m_nothing);
  nothingText->setTextFormat(Qt::PlainText);
  nothingText->setFont(Fonts::system(12));
  QPalette nothingPalette = nothingText->palette();
  nothingPalette.setColor(QPalette::WindowText, Theme::textSecondary());
  nothingText->setPalette(nothingPalette);
  nothingRow->addWidget(nothingText);
  nothingRow->addStretch(1);
  m_findingsLayout->addWidget(m_nothing);
  column->addWidget(m_findings);
  column->addWidget(rule());

  // Actions.
  auto* actions = new QWidget(this);
  actions->setFixedHeight(42);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(14, 0, 14, 0);
  actionRow->setSpacing(14);
  auto* open = new PanelAction(QStringLiteral("Open Quorvane"), Theme::textSecondary(), actions);
  connect(open, &QAbstractButton::clicked, this, &MenuBarPanel::openMainWindow);
  m_pause = new PanelAction(store.isLive() ? QStringLiteral("Pause") : QStringLiteral("Resume"),
                            Theme::textSecondary(), actions);
  connect(m_pause, &QAbstractButton::clicked, this, [this] {
    m_store.togglePause();
  });
  auto* refresh = new PanelAction(QStringLiteral("Refresh"), Theme::textSecondary(), actions);
  connect(refresh, &QAbstractButton::clicked, this, [this] { m_store.refresh(); });
  auto* quit = new PanelAction(QStringLiteral("Quit"), Theme::danger(), actions);
  connect(quit, &QAbstractButton::clicked, this, &MenuBarPanel::quitRequested);
  // Kept in the order they stand in the row, left to right.
  m_actions = {open, m_pause, refresh, quit};
  actionRow->addWidget(open);
  actionRow->addWidget(m_pause);
  actionRow->addWidget(refresh);
  actionRow->addStretch(1);
  actionRow->addSpacing(4);
  actionRow->addWidget(quit);
  column->addWidget(actions);
  // Taller than its content (a host that sizes it), the sections stay together at the top.
  column->addStretch(1);

  for (auto signal : {&ProcessListViewModel::findingsChanged, &ProcessListViewModel::mutedFindingsChanged,
                      &ProcessListViewModel::severityFilterChanged, &ProcessListViewModel::cpuChanged,
                      &ProcessListViewModel::cpuHistoryChanged, &ProcessListViewModel::memoryChanged,
                      &ProcessListViewModel::portsChanged, &ProcessListViewModel::intervalChanged})
    connect(&store, signal, this, [this] { m_refresh.schedule(); });
  // Fills the widgets left blank above, such as the tiles and the caption, so it has to follow
  // their creation.
  update_();
}

QWidget* MenuBarPanel::rule() {
  auto* line = new QWidget(this);
  line->setFixedHeight(1);
  // A plain QWidget paints its Window colour only with this on; without it the rule would be
  // invisible.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, Theme::stroke());
  line->setPalette(palette);
  return line;
}

void MenuBarPanel::prepareToShow() {
  // The contents come first, since the number of finding rows decides the height measured below.
  update_();
  // Polishing may change fonts and margins: measured before it, the first opening came out
  // smaller than what showed.
  ensurePolished();
  // Applies layout changes still pending, so adjustSize() measures the present rows.
  if (QLayout* column = layout()) column->activate();
  adjustSize();
}

void MenuBarPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  update_();  // a hidden panel catches up when it is shown
}

void MenuBarPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::bgApp());
}

int MenuBarPanel::exposedCount(const QList<PortEntry>& ports) {
  return int(std::count_if(ports.begin(), ports.end(),
                           [](const PortEntry& row) { return row.isListening && !isLoopback(row.localAddress); }));
}

// Severity comes from the finding's rule, muting from its id, so muting one finding leaves others
// of the same rule counted.
int MenuBarPanel::criticalCount(const QList<Finding>& findings, const QSet<QString>& muted) {
  return int(std::count_if(findings.begin(), findings.end(), [&muted](const Finding& f) {
    return severity(f.rule) == Severity::critical && !muted.contains(f.id());
  }));
}

QList<PanelTile::Face> MenuBarPanel::faces(double load, MemoryPressureLevel pressure, int exposed, int critical) {
  // Both limits are exclusive: exactly 60 keeps the accent colour and exactly 80 is still a
  // warning. The colour uses the raw load and only the text is capped, so 104.3 reads "100.00 %"
  // in the danger colour.
  const QColor cpuTint = load > 80 ? Theme::danger() : load > 60 ? Theme::warn() : Theme::accent();
  return {
      {QStringLiteral("CPU"), QString::asprintf("%.2f %%", std::min(load, 100.0)), cpuTint},
      {QStringLiteral("PRESSURE"), pressureText(pressure), pressureTint(pressure)},
      {QStringLiteral("EXPOSED"), QString::number(exposed), exposed >= 1 ? Theme::warn() : Theme::textSecondary()},
      {QStringLiteral("CRITICAL"), QString::number(critical), critical >= 1 ? Theme::danger() : Theme::textSecondary()},
  };
}

QList<PanelTile::Face> MenuBarPanel::faces(const ProcessListViewModel& store) {
  // The load is user and system time added together, which is why the other overload caps what it
  // prints.
  return faces(store.cpu().user + store.cpu().system, store.memory().pressure, exposedCount(store.ports()),
               criticalCount(store.findings(), store.mutedFindings()));
}

void MenuBarPanel::update_() {
  m_live->setState(m_store.isLive(), label(m_store.interval()));
  const QList<PanelTile::Face> figures = faces(m_store);
  // Pairs by position: faces() must return at least as many entries as there are tiles, four at
  // present.
  for (int i = 0; i < m_tiles.size(); ++i) m_tiles[i]->setFace(figures[i]);
  m_sparkCaption->setText(QStringLiteral("CPU · ") + m_store.sampleSpanLabel());
  m_sparkline->setValues(SampleBuffer::padded(m_store.cpuHistory(), PanelSparkline::kBars));
  m_pause->setText(m_store.isLive() ? QStringLiteral("Pause") : QStringLiteral("Resume"));
  // "Pause" and "Resume" differ in width, so the row has to be laid out again.
  m_pause->updateGeometry();
  rebuildFindings();
}

void MenuBarPanel::rebuildFindings() {
  const QList<Finding> preview = m_store.findingPreview();
  QStringList ids;
  // The key holds what a row displays as well as its id, so a changed title or process name also
  // rebuilds. The null character keeps the parts apart: without it "ab" and "c" would give the
  // same key as "a" and "bc".
  for (const Finding& f : preview) ids.append(f.id() + QChar(0) + f.title() + QChar(0) + f.processName);
  // An unchanged preview keeps its widgets, so a refresh does not replace a row under the pointer.
  if (ids == m_rowIds && !m_rows.isEmpty() == !preview.isEmpty()) return;
  m_rowIds = ids;
  // Deleting a widget also takes it out of its layout, so m_findingsLayout needs no clean-up of
  // its own.
  qDeleteAll(m_rows);
  m_rows.clear();
  m_nothing->setVisible(preview.isEmpty());
  m_findingsLayout->setContentsMargins(0, preview.isEmpty() ? 0 : 4, 0, preview.isEmpty() ? 0 : 4);
  for (const Finding& f : preview) {
    auto* row = new PanelFindingRow(severityColor(severity(f.rule)), f.title(), f.processName, m_findings);
    // Copied for the click handler, which runs long after preview and the reference f are gone.
    const QString id = f.id();
    connect(row, &QAbstractButton::clicked, this, [this, id] {
      // Mode and selection are set before the signal, so they are already in the store when the
      // main window is asked for.
      m_store.setMode(AppMode::triage);
      m_store.setFindingSelection(id);
      Q_EMIT openMainWindow();
    });
    m_findingsLayout->addWidget(row);
    m_rows.append(row);
  }
  // More or fewer rows change the height; while the panel is open, the resize also makes
  // MenuBarExtra place it again.
  adjustSize();
}

QList<PanelTile::Face> MenuBarPanel::tiles() const {
  QList<PanelTile::Face> out;
  for (const PanelTile* tile : m_tiles) out.append(tile->face());
  return out;
}

bool MenuBarPanel::showsRootPill() const { return m_root != nullptr; }
QString MenuBarPanel::liveText() const { return m_live->text(); }
QString MenuBarPanel::sparkCaption() const { return m_sparkCaption->text(); }
QList<double> MenuBarPanel::sparkValues() const { return m_sparkline->values(); }
QList<PanelFindingRow*> MenuBarPanel::findingRows() const { return m_rows; }
// isHidden() reads the widget's own flag, so the answer holds even while the whole panel is
// closed; isVisible() would be false then.
bool MenuBarPanel::showsNothingToTriage() const { return m_rows.isEmpty() && !m_nothing->isHidden(); }
QList<PanelAction*> MenuBarPanel::actions() const { return m_actions; }
