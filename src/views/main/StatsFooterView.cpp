/*
 * Paints a meter, columns of figures and a bar chart for the store's current tab; only the tab
 * buttons are child widgets. The store's signals lead through one queued call to updateFigures(),
 * which gathers the figures anew, compares them with those in m_shown and asks for a repaint of
 * the areas that differ. paintEvent() draws from m_shown when that is up to date and from the
 * store otherwise. m_places keeps the layout between calls, and clearing m_shown makes the next
 * comparison repaint everything.
 */
#include "views/main/StatsFooterView.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHash>
#include <QHBoxLayout>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QtMath>
#include <limits>

#include "services/Format.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

// minimumSizeHint(), shownColumnCount() and layout() add up the same widths; they must agree, or
// the figures would run into the chart.
constexpr int kPadding = 18;
constexpr int kSpacing = 30;
constexpr int kMetersWidth = 270;
constexpr int kChartWidth = 250;
constexpr int kRowWidth = 180;
constexpr int kColumnGap = 44;
constexpr int kBarsHeight = 34;

QString percent(double value) { return QString::asprintf("%.2f %%", value); }

// A figure made from two readings shows no number before the second one: a placeholder of 0 %
// load or 100 % idle would read as a measurement.
QString notYet() { return QStringLiteral("\u2014"); }

QString percent(double value, bool measured) { return measured ? percent(value) : notYet(); }

QString bytes(quint64 value) {
  // A count above the largest qint64 would turn negative once held in a signed 64-bit number, so
  // it is capped there.
  constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
  return Format::bytes(std::min(value, largest));
}

QString count(quint64 value) {
  const QString text = Format::count(value);
  // Plain digits stand in when the formatter returns an empty text.
  return text.isEmpty() ? QString::number(value) : text;
}

// The font belongs to the key because the same text has another width in another font.
struct WidthKey {
  QFont font;
  QString text;
  bool operator==(const WidthKey&) const = default;
};
// QHash finds this through the key's namespace. It must use no field that operator== leaves out,
// or equal keys could hash apart.
size_t qHash(const WidthKey& key, size_t seed = 0) { return qHashMulti(seed, key.font, key.text); }

// The width of a text in a font, remembered: the labels never change and the figures repeat, and
// shaping them again at every refresh was most of the work of laying the row out. GUI thread only.
qreal advance(const QFont& font, const QString& text) {
  // Never destroyed: its fonts would outlive the application object that their engines belong to.
  static auto* widths = new QHash<WidthKey, qreal>;
  WidthKey key{font, text};
  if (const auto it = widths->constFind(key); it != widths->cend()) return *it;
  // Dropping the whole table at 512 entries keeps it bounded; the labels are simply measured once
  // more.
  if (widths->size() >= 512) widths->clear();  // figures that keep changing
  return *widths->insert(std::move(key), QFontMetricsF(font).horizontalAdvance(text));
}

QFont caps() {
  QFont font = Fonts::system(9.5, QFont::DemiBold);
  // The spacing adds to the width of each letter, so these titles must be measured and drawn with
  // this same font.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return font;
}

// One segment of the tab control: the tab's name on a rounded fill when selected.
class SegmentButton : public QAbstractButton {
 public:
  SegmentButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  void setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    update();
  }
  // Measured semibold whether selected or not, so the tray keeps its width when the tab changes.
  // The text is centred, which makes the 28 and 10 into margins of 14 px at each side and 5 px
  // above and below.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(Fonts::system(11.5, QFont::DemiBold));
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 28, int(std::ceil(metrics.height())) + 10};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(Theme::bgElevated());
      p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    p.setFont(Fonts::system(11.5, m_selected ? QFont::DemiBold : QFont::Normal));
    p.setPen(m_selected ? Theme::textPrimary() : Theme::textSecondary());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  }

 private:
  bool m_selected = false;
};

// The rounded, bordered tray the segments sit in.
class SegmentTray : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::stroke(), 1));
    p.setBrush(Theme::bgApp());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
  }
};

}  // namespace

StatsFooterView::StatsFooterView(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Qt no longer clears the background before a paint, so paintEvent() has to fill it itself.
  setAttribute(Qt::WA_OpaquePaintEvent);

  m_control = new SegmentTray(this);
  auto* layout = new QHBoxLayout(m_control);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(0);
  for (StatsTab tab : allStatsTabs()) {
    auto* button = new SegmentButton(toRaw(tab), m_control);
    button->setObjectName(toRaw(tab));
    connect(button, &QAbstractButton::clicked, this, [this, tab] { m_store.setStatsTab(tab); });
    layout->addWidget(button);
    m_buttons.append(button);
  }
  // The footer has no layout of its own: the tray is sized by hand here and moved into place by
  // placeControl().
  m_control->adjustSize();

  // Another tab lays its figures out anew.
  const auto retab = [this] {
    for (int i = 0; i < m_buttons.size(); ++i)
      static_cast<SegmentButton*>(m_buttons[i])->setSelected(allStatsTabs().at(i) == m_store.statsTab());
    // Without this paintEvent() would take the stored figures as current and draw those of the tab
    // just left.
    m_shown.reset();
    update();
  };
  connect(&m_store, &ProcessListViewModel::statsTabChanged, this, retab);
  // The list works only while these signals share one pointer type; a signal with other parameters
  // needs its own connect.
  for (auto signal : {&ProcessListViewModel::cpuChanged, &ProcessListViewModel::memoryChanged,
                      &ProcessListViewModel::diskChanged, &ProcessListViewModel::cpuHistoryChanged,
                      &ProcessListViewModel::memoryHistoryChanged, &ProcessListViewModel::diskHistoryChanged,
                      &ProcessListViewModel::processesChanged, &ProcessListViewModel::intervalChanged})
    connect(&m_store, signal, this, &StatsFooterView::scheduleFigures);
  // Marks the tab that is current at the start, as statsTabChanged reports only later changes.
  retab();
}

// One refresh sends several of the signals; the figures are compared once, after all of them.
void StatsFooterView::scheduleFigures() {
  // The first signal sets the flag and queues the call; those that follow return here until it has
  // run. Five signals in one refresh thus cost one comparison.
  if (std::exchange(m_figuresPending, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the comparison, so that a signal sent from here on queues another one.
        // paintEvent() also reads the flag to tell whether m_shown may be out of date.
        m_figuresPending = false;
        updateFigures();
      },
      Qt::QueuedConnection);
}

namespace {

// The number of rows in each column: {3, 3} for the CPU tab, and from {4, 2} to {4, 4} for memory,
// depending on whether zswap and zram are there.
QList<qsizetype> shape(const QList<StatsFooterView::Column>& columns) {
  QList<qsizetype> out;
  for (const StatsFooterView::Column& column : columns) out.append(column.size());
  return out;
}

}  // namespace

const StatsFooterView::Layout& StatsFooterView::places(const Shown& shown) {
  // The key is the row counts followed by the widths, such as 3, 3, 180, 180. The footer's own
  // width is not in it, which is why placeControl() has to clear m_places on a resize.
  QList<qsizetype> rows = shape(shown.columns);
  for (int w : shown.widths) rows.append(w);  // a wider figure widens its column
  if (!m_places || m_places->first != rows) m_places = std::pair{std::move(rows), layout(shown.columns, shown.widths)};
  return m_places->second;
}

void StatsFooterView::updateFigures() {
  // Hidden, nothing is compared: showing paints it all anew.
  if (!isVisible()) {
    // Dropped rather than kept, since the figures go on changing while hidden and a later paint
    // must not draw the old ones.
    m_shown.reset();
    return;
  }
  Shown now = shown();
  // Rows that come or go, or a column that widens, move the others.
  if (!m_shown || shape(m_shown->columns) != shape(now.columns) || m_shown->widths != now.widths) {
    update();
  } else if (!(*m_shown == now)) {
    // Each figure stays where it is until a resize or another tab: only those that moved repaint.
    const Layout& places = this->places(now);
    QRegion moved;
    const auto add = [&moved, this](const QRectF& area) {
      // A glyph's antialiased edge may stray a pixel out of its line.
      moved += area.toAlignedRect().adjusted(-2, -2, 2, 2) & rect();
    };
    if (!(m_shown->meter == now.meter)) add(places.meter);
    // The window label is part of the chart's heading, so a new interval repaints the chart even
    // when the samples are the same.
    if (!(m_shown->chart == now.chart) || m_shown->window != now.window) add(places.chart);
    // Both sets have the same shape in this branch, so one pair of indices fits both. Columns that
    // the footer has no room for have no place and are not compared.
    for (int c = 0; c < places.rows.size(); ++c)
      for (int r = 0; r < places.rows[c].size(); ++r)
        if (m_shown->columns[c][r] != now.columns[c][r]) add(places.rows[c][r]);
    // Nothing is marked when the only changes are in columns that are not shown.
    if (!moved.isEmpty()) update(moved);
  }
  // Stored last, because the comparison above needs the older set; the repaint just asked for
  // comes later and draws from this one.
  m_shown = std::move(now);
}

StatsFooterView::Shown StatsFooterView::shown() const {
  QList<Column> all = columns();
  // Measured first, since the return below moves the columns away.
  QList<int> widths = columnWidths(all);
  return {meter(), std::move(all), chart(), windowLabel(), std::move(widths)};
}

QAbstractButton* StatsFooterView::tabButton(StatsTab tab) const { return m_buttons.value(int(allStatsTabs().indexOf(tab))); }

QSize StatsFooterView::sizeHint() const { return {1200, kHeight}; }

QSize StatsFooterView::minimumSizeHint() const {
  // Room for the meter and the chart alone: 36 + 270 + 60 + 250 = 616 px. At that width
  // shownColumnCount() gives 0 and no figures are drawn.
  return {2 * kPadding + kMetersWidth + 2 * kSpacing + kChartWidth, kHeight};
}

// The two shares may add up to a little over 100 through rounding: 60.1 and 40 give 100, not
// 100.1.
double StatsFooterView::load() const { return std::min(100.0, m_store.cpu().user + m_store.cpu().system); }

double StatsFooterView::usedFraction() const {
  const MemorySnapshot& m = m_store.memory();
  // Avoids a division by zero while no physical size is known.
  if (m.physical == 0) return 0;
  // This share counts wired and compressed memory, not the "Memory Used" figure: 3 GiB and 1 GiB
  // out of 16 give 0.25.
  return std::min(1.0, double(m.wired + m.compressed) / double(m.physical));
}

const QColor& StatsFooterView::pressureColor() const {
  switch (m_store.memory().pressure) {
    case MemoryPressureLevel::normal: return Theme::accent();
    case MemoryPressureLevel::warning: return Theme::warn();
    case MemoryPressureLevel::critical: return Theme::danger();
  }
  return Theme::accent();
}

StatsFooterView::Meter StatsFooterView::meter() const {
  switch (m_store.statsTab()) {
    case StatsTab::cpu: {
      const double l = load();
      // The limits themselves belong to the lower step: a load of 60 is still in the accent colour
      // and 80 still in the warning colour.
      const QColor& tint = l > 80 ? Theme::danger() : l > 60 ? Theme::warn() : Theme::accent();
      return {QStringLiteral("CPU LOAD"), percent(l, m_store.cpu().sharesMeasured), l / 100.0, tint};
    }
    case StatsTab::memory: {
      QString word = QStringLiteral("Normal");
      if (m_store.memory().pressure == MemoryPressureLevel::warning) word = QStringLiteral("Warning");
      if (m_store.memory().pressure == MemoryPressureLevel::critical) word = QStringLiteral("Critical");
      return {QStringLiteral("MEMORY PRESSURE"), word, usedFraction(), pressureColor()};
    }
    case StatsTab::disk: {
      const DiskSnapshot& d = m_store.disk();
      // A rate in bytes is no share of anything, so the bar takes the newest history sample
      // instead, or 0 while there is none.
      const QList<double>& history = m_store.diskHistory();
      return {QStringLiteral("DISK THROUGHPUT"),
              d.ratesMeasured ? Format::bytesPerSecond(d.bytesReadPerSecond + d.bytesWrittenPerSecond) : notYet(),
              history.isEmpty() ? 0.0 : history.last(), Theme::info()};
    }
  }
  return {};
}

StatsFooterView::Chart StatsFooterView::chart() const {
  const Meter m = meter();
  switch (m_store.statsTab()) {
    case StatsTab::cpu:
      return {m.title, m.value, padded(m_store.cpuHistory()), Theme::accentDim(), Theme::warn()};
    case StatsTab::memory: {
      // A copy made fainter for the ordinary bars; the peaks keep the full colour.
      QColor tint = pressureColor();
      tint.setAlphaF(0.35f);
      // The meter's value is a word on this tab, so the chart shows the percentage instead of
      // repeating it.
      return {m.title, percent(usedFraction() * 100.0), padded(m_store.memoryHistory()), tint, pressureColor()};
    }
    case StatsTab::disk: {
      QColor tint = Theme::info();
      tint.setAlphaF(0.35f);
      return {m.title, m.value, padded(m_store.diskHistory()), tint, Theme::info()};
    }
  }
  return {};
}

QList<StatsFooterView::Column> StatsFooterView::columns() const {
  switch (m_store.statsTab()) {
    case StatsTab::cpu: {
      const CPUSnapshot& c = m_store.cpu();
      // Joined below with two spaces into one figure, such as "0.52  0.48  0.40", which is what
      // can make this column wider than the others.
      QStringList loads;
      for (double v : c.loadAverage) loads.append(QString::asprintf("%.2f", v));
      return {{{QStringLiteral("System"), percent(c.system, c.sharesMeasured)},
               {QStringLiteral("User"), percent(c.user, c.sharesMeasured)},
               {QStringLiteral("Idle"), percent(c.idle, c.sharesMeasured)}},
              {{QStringLiteral("Processes"), QString::number(m_store.processes().size())},
               {QStringLiteral("Threads"),
                QString::number(c.threads) + (c.threadsArePartial ? QStringLiteral("+") : QString())},
               {QStringLiteral("Load Average"), loads.join(QStringLiteral("  "))}}};
    }
    case StatsTab::memory: {
      // The figures as Linux itself names them (free(1), /proc/meminfo); the compressed pools
      // only where the kernel keeps one.
      const MemorySnapshot& m = m_store.memory();
      // Highlighted above four fifths: with 16 GiB, from just over 12.8 GiB. Without the zero
      // check any use would count as high while the physical size is 0.
      const bool high = m.physical != 0 && double(m.used) > 0.8 * double(m.physical);
      Column pools{{QStringLiteral("Buffers & Cache"), bytes(m.buffersAndCache)},
                   {QStringLiteral("Shared"), bytes(m.shared)}};
      // Each optional row changes the column's shape, which makes updateFigures() repaint the
      // whole footer.
      if (m.zswap) pools.append({QStringLiteral("Zswap Pool"), bytes(*m.zswap)});
      if (m.zram) pools.append({QStringLiteral("Zram"), bytes(*m.zram)});
      return {{{QStringLiteral("Physical Memory"), bytes(m.physical)},
               {QStringLiteral("Memory Used"), bytes(m.used), high},
               {QStringLiteral("Available"), bytes(m.available)},
               {QStringLiteral("Swap Used"), bytes(m.swapUsed)}},
              pools};
    }
    case StatsTab::disk: {
      const DiskSnapshot& d = m_store.disk();
      // Wraps only the per-second figures; the totals are shown whatever ratesMeasured says.
      const auto measured = [&d](const QString& text) { return d.ratesMeasured ? text : notYet(); };
      return {{{QStringLiteral("Reads in"), count(d.reads)},
               {QStringLiteral("Writes out"), count(d.writes)},
               {QStringLiteral("Reads in/sec"), measured(Format::rate(d.readsPerSecond))},
               {QStringLiteral("Writes out/sec"), measured(Format::rate(d.writesPerSecond))}},
              {{QStringLiteral("Data read"), bytes(d.bytesRead)},
               {QStringLiteral("Data written"), bytes(d.bytesWritten)},
               {QStringLiteral("Data read/sec"), measured(Format::bytesPerSecond(d.bytesReadPerSecond))},
               {QStringLiteral("Data written/sec"), measured(Format::bytesPerSecond(d.bytesWrittenPerSecond))}}};
    }
  }
  return {};
}

QString StatsFooterView::windowLabel() const {
  const RefreshInterval interval = m_store.interval();
  if (interval == RefreshInterval::paused) return QStringLiteral("paused");
  // The time a full chart covers, taking one bar as one interval: 40 bars at 2 seconds would read
  // "80s".
  return QString::number(qRound(kBars * toRaw(interval))) + QStringLiteral("s");
}

QList<double> StatsFooterView::padded(const QList<double>& values) {
  // Only the newest kBars samples are kept.
  const QList<double> last = values.size() > kBars ? values.mid(values.size() - kBars) : values;
  // Zeros go in front of a short history, so the newest sample stays at the right edge and the
  // result has kBars entries.
  QList<double> out(kBars - last.size(), 0.0);
  // std::clamp() would let a NaN through, as its comparisons with one are false; hence the
  // separate test.
  for (double v : last) out.append(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0));
  return out;
}

int StatsFooterView::shownColumnCount(int footerWidth, int columnCount) {
  return shownColumnCount(footerWidth, QList<int>(columnCount, kRowWidth));
}

int StatsFooterView::shownColumnCount(int footerWidth, const QList<int>& widths) {
  // What the row leaves for the figures between the meters and the chart.
  const int room = footerWidth - 2 * kPadding - kMetersWidth - kChartWidth - 3 * kSpacing;
  const int count = int(widths.size());
  // Two columns of 180 px need 404 px with the gap between them. The fixed parts take 646 px, so
  // both are shown from a footer width of 1050.
  int all = std::max(0, count - 1) * kColumnGap;
  for (int w : widths) all += w;
  if (room >= all) return count;
  // Otherwise it is the first column or none, with no number in between: two columns of 180 px
  // shrink to one below 1050 and to none below 826.
  if (count > 0 && room >= widths.first()) return 1;
  return 0;
}

int StatsFooterView::columnWidth(const Column& column) {
  // Each label and its figure whole: the column grows rather than cutting "Load Average".
  const QFont label = Fonts::system(11.5);
  const QFont value = Fonts::monospaced(11.5);
  qreal widest = 0;
  for (const Row& row : column) widest = std::max(widest, advance(label, row.label) + 12 + advance(value, row.value));
  // The 12 px are the smallest gap between label and figure, the same as in paintRow(), and the
  // last 2 px are slack for rounding. Widths of 110.4 and 75 give 197.4, then 198, then 200;
  // anything narrower than kRowWidth is raised to it.
  return std::max(kRowWidth, qCeil(widest) + 2);
}

QList<int> StatsFooterView::columnWidths(const QList<Column>& all) {
  QList<int> widths;
  for (const Column& column : all) widths.append(columnWidth(column));
  return widths;
}

int StatsFooterView::shownColumnCount() const { return shownColumnCount(width(), columnWidths(columns())); }

void StatsFooterView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeControl();
}

void StatsFooterView::placeControl() {
  m_control->adjustSize();
  const qreal headerHeight = QFontMetricsF(caps()).height();
  // The tray, a gap, the meter's heading, a gap and the 7 px bar, centred as one block. layout()
  // and paintMeter() use the same distances below the tray.
  const qreal stack = m_control->height() + 10 + headerHeight + 10 + 7;
  m_control->move(kPadding, int((kHeight - stack) / 2.0));
  // Both were made for the old width; if kept, the chart would be drawn where the right edge used
  // to be.
  m_shown.reset();
  m_places.reset();
}

StatsFooterView::Layout StatsFooterView::layout(const QList<Column>& all, const QList<int>& widths) const {
  Layout out;
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to get below it.
  const qreal meterTop = m_control->geometry().bottom() + 1 + 10;
  out.meter = QRectF(kPadding, meterTop, kMetersWidth, QFontMetricsF(caps()).height() + 10 + 7);

  // Only columns that fit get boxes, and both comparing and painting walk the boxes, so the rest
  // drop out of both.
  const int count = std::min(shownColumnCount(width(), widths), int(all.size()));
  const qreal line =
      std::max(QFontMetricsF(Fonts::system(11.5)).height(), QFontMetricsF(Fonts::monospaced(11.5)).height());
  int tallest = 0;
  for (int c = 0; c < count; ++c) tallest = std::max(tallest, int(all[c].size()));
  // The tallest column sets the block's height and all columns start at its top: four rows of 16
  // px with 5 px gaps make 79 px.
  const qreal blockHeight = tallest * line + std::max(0, tallest - 1) * 5;
  const qreal rowsTop = (height() - blockHeight) / 2.0;
  qreal left = kPadding + kMetersWidth + kSpacing;
  for (int c = 0; c < count; ++c) {
    QList<QRectF> boxes;
    for (int r = 0; r < all[c].size(); ++r) boxes.append(QRectF(left, rowsTop + r * (line + 5), widths[c], line));
    out.rows.append(boxes);
    left += widths[c] + kColumnGap;
  }

  // The title and the value use different fonts, so the taller one sets the height. paintChart()
  // gets it back by subtracting 8 and kBarsHeight from the area.
  const qreal headerHeight = std::max(QFontMetricsF(caps()).height(), QFontMetricsF(Fonts::monospaced(11.5)).height());
  const qreal block = headerHeight + 8 + kBarsHeight;
  out.chart = QRectF(width() - kPadding - kChartWidth, (height() - block) / 2.0, kChartWidth, block);
  return out;
}

void StatsFooterView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The painter is clipped to the region being repainted, so this clears only that part and the
  // other figures stay on screen.
  p.fillRect(rect(), Theme::bgPanel());

  // A refresh repaints a few figures; the others are not drawn again. With no comparison pending,
  // what the last one saw is what the store holds.
  const bool compared = m_shown && !m_figuresPending;
  const Shown now = compared ? *m_shown : shown();
  const Layout& places = this->places(now);
  const QRegion& dirty = event->region();
  // The same 2 px margin as in updateFigures(): what the fill has just cleared there must also be
  // drawn again.
  const auto touched = [&dirty](const QRectF& area) {
    return dirty.intersects(area.toAlignedRect().adjusted(-2, -2, 2, 2));
  };
  if (touched(places.meter)) paintMeter(p, places.meter, now.meter);
  for (int c = 0; c < places.rows.size(); ++c)
    for (int r = 0; r < places.rows[c].size(); ++r)
      if (touched(places.rows[c][r])) paintRow(p, places.rows[c][r], now.columns[c][r]);
  if (touched(places.chart)) paintChart(p, places.chart, now.chart, now.window);

  p.fillRect(QRectF(0, 0, width(), 1), Theme::stroke());
  // Figures newer than the last comparison may now be on screen beside older ones (or only in a
  // grab): the coming comparison cannot tell which, so it repaints them all.
  if (!compared && m_shown && !(*m_shown == now)) m_shown.reset();
}

void StatsFooterView::paintMeter(QPainter& p, const QRectF& area, const Meter& m) const {
  const QFont title = caps();
  const QFont value = Fonts::system(10, QFont::DemiBold);
  const qreal headerHeight = QFontMetricsF(title).height();
  // The value goes first because the title gets only the width it leaves, less a gap of 8 px.
  const qreal valueWidth = m_cells.draw(p, QRectF(area.left(), area.top(), area.width(), headerHeight), m.value, value,
                                        m.tint, Qt::AlignRight);
  m_cells.draw(p, QRectF(area.left(), area.top(), area.width() - valueWidth - 8, headerHeight), m.title, title,
               Theme::textTertiary());

  const QRectF bar(area.left(), area.top() + headerHeight + 10, area.width(), 7);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::bgApp());
  p.drawRoundedRect(bar, 4, 4);
  // A NaN counts as an empty bar. A load of 45 % fills 0.45 × 270 = 121.5 px.
  const double fraction = std::clamp(std::isnan(m.fraction) ? 0.0 : m.fraction, 0.0, 1.0);
  if (fraction > 0) {
    p.setBrush(m.tint);
    p.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * fraction, bar.height()), 4, 4);
  }
}

void StatsFooterView::paintRow(QPainter& p, const QRectF& box, const Row& row) const {
  const qreal valueWidth = m_cells.draw(p, box, row.value, Fonts::monospaced(11.5),
                                        row.highlight ? Theme::warn() : Theme::textPrimary(), Qt::AlignRight);
  // Kept from going negative when the figure alone takes up the box.
  const qreal labelWidth = std::max<qreal>(0, box.width() - valueWidth - 12);
  m_cells.draw(p, QRectF(box.left(), box.top(), labelWidth, box.height()), row.label, Fonts::system(11.5),
               Theme::textSecondary());
}

void StatsFooterView::paintChart(QPainter& p, const QRectF& area, const Chart& c, const QString& window) const {
  const QFont title = caps();
  const QFont value = Fonts::monospaced(11.5);
  const qreal headerHeight = area.height() - 8 - kBarsHeight;
  const qreal top = area.top();

  const qreal valueWidth =
      m_cells.draw(p, QRectF(area.left(), top, area.width(), headerHeight), c.value, value, Theme::textPrimary(),
                   Qt::AlignRight);
  m_cells.draw(p, QRectF(area.left(), top, area.width() - valueWidth - 8, headerHeight),
               c.title + QStringLiteral(" · ") + window, title, Theme::textTertiary());

  const qreal barsBottom = top + headerHeight + 8 + kBarsHeight;
  // The bars and the 2 px gaps between them fill the width exactly: 42 bars, for instance, would
  // leave 250 - 82 = 168 px, or 4 px each.
  const qreal barWidth = (area.width() - (kBars - 1) * 2.0) / kBars;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < c.samples.size(); ++i) {
    const double v = c.samples[i];
    // An empty sample still gets 1 px, so the padding at the left shows as a base line; a sample
    // of 0.5 gives 17 px.
    const qreal h = std::max(1.0, v * kBarsHeight);
    // Only samples strictly above 0.75 take the peak colour.
    p.setBrush(v > 0.75 ? c.peakTint : c.tint);
    p.drawRoundedRect(QRectF(area.left() + i * (barWidth + 2), barsBottom - h, barWidth, h), 1, 1);
  }
}
