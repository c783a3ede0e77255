/*
 * Lists the processes that use the most CPU or memory and keeps the list current. refreshLive
 * takes the top entries from the store, rowsOf turns them into plain rows of text, bar widths and
 * colours, and the result is compared with the rows last shown. If they differ, widgets are added
 * or removed at the end and the rest are filled again by position. The static rows() runs a given
 * list of processes through the same rowsOf, without any widgets.
 */
#include "views/ask/AskTopProcessesView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "models/AskWidgets.h"
#include "services/Format.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskCell.h"
#include "views/ask/AskNavigation.h"
#include "views/ask/AskRow.h"
#include "views/ask/AskTopSelections.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

namespace {

constexpr int kPidWidth = 56;
// Has to hold a bar, a gap of 12 and a figure: 220 + 12 + 44 for CPU and 200 + 12 + 64 for memory
// both make 276. The header's caption takes the same width, so a change to trackWidth() or to the
// figure's width belongs here too.
constexpr int kValueGroupWidth = 276;

// A capsule track with a filled part of a given width.
class Bar : public QWidget {
 public:
  explicit Bar(int trackWidth) { setFixedSize(trackWidth, 6); }
  void set(double fill, const QColor& colour) {
    // Every changed refresh sets all the bars, so one that stays the same skips its repaint.
    if (fill == m_fill && colour == m_colour) return;
    m_fill = fill;
    m_colour = colour;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::bgElevated());
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    if (m_fill > 0) {
      painter.setBrush(m_colour);
      // A fill above zero is at least one pixel wide, so that a small share can still be seen;
      // zero leaves the bare track.
      painter.drawRoundedRect(QRectF(0, 0, std::max(m_fill, 1.0), height()), 3, 3);
    }
  }

 private:
  double m_fill = 0;
  QColor m_colour;
};

QLabel* plainLabel(const QString& text, const QColor& colour) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

// These pointers own nothing: refreshLive deletes the row widget itself before it drops the entry.
struct AskTopProcessesView::RowWidgets {
  AskRow* row = nullptr;
  AskCell* name = nullptr;
  AskCell* pid = nullptr;
  Bar* bar = nullptr;
  AskCell* value = nullptr;
};

AskTopProcessesView::AskTopProcessesView(Kind kind, ProcessListViewModel& store, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_store(store) {
  auto* frame = new RoundedBox(Qt::transparent, Theme::stroke(), 9);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->setSpacing(0);

  auto* header = new RoundedBox(Theme::bgRowAlt(), Qt::transparent, 0);
  // The header's labels set no font of their own and inherit this one.
  header->setFont(Fonts::system(11, QFont::DemiBold));
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(14, 7, 14, 7);
  headerLayout->setSpacing(12);
  QLabel* heading = plainLabel(title(kind), Theme::textSecondary());
  heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  headerLayout->addWidget(heading, 1);
  QLabel* pid = plainLabel(QStringLiteral("PID"), Theme::textTertiary());
  pid->setFixedWidth(kPidWidth);
  headerLayout->addWidget(pid);
  QLabel* value = plainLabel(kind == Kind::cpu ? QStringLiteral("% of one core") : QStringLiteral("Memory"),
                             Theme::textTertiary());
  value->setFixedWidth(kValueGroupWidth);
  headerLayout->addWidget(value);
  frameLayout->addWidget(header);
  frameLayout->addWidget(new Rule(Theme::stroke()));

  m_empty = plainLabel(emptyText(kind), Theme::textTertiary());
  m_empty->setFont(Fonts::system(12));
  m_empty->setContentsMargins(12, 12, 12, 12);
  frameLayout->addWidget(m_empty);
  auto* rows = new QWidget;
  m_rowsLayout = new QVBoxLayout(rows);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(0);
  frameLayout->addWidget(rows);
  frame->clipChildren(Theme::bgApp());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  // Comes last, as it needs m_empty and m_rowsLayout.
  refreshLive();
}

// Defaulted here, where RowWidgets is a complete type, as destroying the unique_ptrs to it
// requires.
AskTopProcessesView::~AskTopProcessesView() = default;

QString AskTopProcessesView::title(Kind kind) {
  return kind == Kind::cpu ? QStringLiteral("Busiest processes · live") : QStringLiteral("Busiest by memory · live");
}

QString AskTopProcessesView::emptyText(Kind kind) {
  return kind == Kind::cpu ? QStringLiteral("No process is using CPU right now.")
                           : QStringLiteral("No memory figures are available yet.");
}

int AskTopProcessesView::trackWidth(Kind kind) { return kind == Kind::cpu ? 220 : 200; }

QList<AskTopProcessesView::Row> AskTopProcessesView::rows(Kind kind, const QList<ProcessEntry>& processes) {
  return rowsOf(kind, kind == Kind::cpu ? AskWidgets::topCPU(processes, kLimit) : AskWidgets::topMemory(processes, kLimit));
}

// `top` must be sorted largest first, since its first entry sets the scale for all the bars.
QList<AskTopProcessesView::Row> AskTopProcessesView::rowsOf(Kind kind, const QList<ProcessEntry>& top) {
  QList<Row> out;
  out.reserve(top.size());
  const double track = trackWidth(kind);
  double scale = kind == Kind::cpu ? 100.0 : 1.0;
  if (!top.isEmpty()) {
    // CPU bars are measured against a full core or the busiest process, whichever is more: at 40%
    // the first bar is 40 / 100 * 220 = 88 wide, while at 250% it fills the track and a process at
    // 125% gets 110. For memory the largest process fills the track, and the floor of 1 avoids
    // dividing by zero.
    scale = kind == Kind::cpu ? std::max(100.0, top.first().cpu.value_or(0))
                              : std::max(1.0, double(top.first().rss.value_or(0)));
  }
  for (const ProcessEntry& e : top) {
    Row row;
    row.pid = e.pid;
    row.name = e.name;
    const double figure = kind == Kind::cpu ? e.cpu.value_or(0) : double(e.rss.value_or(0));
    row.barWidth = std::min(figure / scale, 1.0) * track;
    if (kind == Kind::cpu) {
      row.value = QString::asprintf("%.1f%%", figure);
      row.barColour = row.valueColour = figure >= 50 ? Theme::warn() : Theme::textSecondary();
    } else {
      // A process with no memory figure gets a dash and an empty bar, which keeps it apart from
      // one that really reports zero. A missing CPU figure is shown as 0.0%.
      row.value = e.rss ? Format::bytes(*e.rss) : QStringLiteral("—");
      row.barColour = Theme::info();
      row.valueColour = Theme::textSecondary();
    }
    out.append(row);
  }
  return out;
}

QList<AskRow*> AskTopProcessesView::rowWidgets() const {
  QList<AskRow*> out;
  for (const auto& w : m_rows) out.append(w->row);
  return out;
}

void AskTopProcessesView::refreshLive() {
  const QList<Row> rows = rowsOf(m_kind, m_kind == Kind::cpu ? AskTopSelections::topCPU(m_store, kLimit)
                                                             : AskTopSelections::topMemory(m_store, kLimit));
  // An empty first result equals the still empty m_shown; without m_built the refresh would stop
  // here and never settle whether the empty text shows.
  if (m_built && rows == m_shown) return;
  m_built = true;
  // Widgets go and come at the end only, so the alternating row colours, fixed by position when a
  // row is made, stay in step.
  while (m_rows.size() > size_t(rows.size())) {
    delete m_rows.back()->row;
    m_rows.pop_back();
  }
  while (m_rows.size() < size_t(rows.size())) {
    const int i = int(m_rows.size());
    auto w = std::make_unique<RowWidgets>();
    w->row = new AskRow(i % 2 == 0 ? Theme::bgPanel() : Theme::bgRowAlt(), QMargins(14, 6, 14, 6));
    w->name = new AskCell(QString(), Fonts::system(12.5), Theme::textPrimary());
    w->pid = new AskCell(QString(), Fonts::monospaced(11.5), Theme::textSecondary(), kPidWidth);
    auto* group = new QWidget;
    group->setFixedWidth(kValueGroupWidth);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(12);
    w->bar = new Bar(trackWidth(m_kind));
    w->value = new AskCell(QString(), Fonts::monospaced(11.5), Theme::textSecondary(), m_kind == Kind::cpu ? 44 : 64,
                           Qt::AlignRight);
    groupLayout->addWidget(w->bar, 0, Qt::AlignVCenter);
    groupLayout->addWidget(w->value);
    groupLayout->addStretch();
    w->row->cells()->addWidget(w->name, 1);
    w->row->cells()->addWidget(w->pid);
    w->row->cells()->addWidget(group);
    m_rowsLayout->addWidget(w->row);
    m_rows.push_back(std::move(w));
  }
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    RowWidgets& w = *m_rows[size_t(i)];
    w.name->setText(row.name);
    w.pid->setText(QString::number(row.pid));
    w.bar->set(row.barWidth, row.barColour);
    w.value->setText(row.value);
    w.value->setColour(row.valueColour);
    // The action holds the pid and its label the name, so it is replaced only when one of them
    // changes; new figures alone leave it be. Going from 3 rows to 5, rows 3 and 4 lie past
    // m_shown and get their first action. m_shown must hold the previous rows until this loop is
    // done.
    if (i >= m_shown.size() || m_shown[i].pid != row.pid || m_shown[i].name != row.name) {
      // The action outlives this call, so it captures the store's address and a copy of the pid,
      // not `row`, which refers into a local list.
      ProcessListViewModel* store = &m_store;
      const qint32 pid = row.pid;
      w.row->setAction([store, pid] { AskNavigation::reveal(pid, *store); },
                       QStringLiteral("Reveal ") + row.name + QStringLiteral(" in Processes"));
    }
  }
  m_empty->setVisible(rows.isEmpty());
  m_shown = rows;
}
