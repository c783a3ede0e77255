// The shared view kit: badges, pills, icons, symbols and the empty-state pieces.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ShotMachine.h"
#include "ShotRegistry.h"
#include "views/kit/EmptyStateButtonStyle.h"
#include "views/kit/Fonts.h"
#include "views/kit/FlowLayout.h"
#include "views/kit/HorizontalOverflow.h"
#include "views/kit/IconTile.h"
#include "views/kit/PillLabel.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/kit/TokenText.h"

namespace {

// A plain widget filled with one colour, optionally with a rounded stroke.
class Panel : public QWidget {
 public:
  // With only a fill given, the border is transparent and the radius 0, so the panel is a plain
  // square-cornered area without an outline.
  Panel(QColor fill, QColor border = Qt::transparent, qreal radius = 0, QWidget* parent = nullptr)
      : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The alpha of the border colour decides whether there is a stroke: 0, as in the default,
    // selects no pen, while any other alpha gets a pen 1 wide.
    p.setPen(m_border.alpha() ? QPen(m_border, 1) : QPen(Qt::NoPen));
    p.setBrush(m_fill);
    // The pen is centred on the path, so the path is moved in by half its width. In a panel 100
    // wide it runs from 0.5 to 99.5, and the stroke fills the pixels 0 to 1 and 99 to 100. On the
    // bare rectangle half of the stroke would fall outside the widget and be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
  }

 private:
  QColor m_fill;
  QColor m_border;
  qreal m_radius;
};

QLabel* caption(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(Fonts::system(11, QFont::DemiBold));
  // The label hands out its palette read-only, so a copy is changed and set back; the other colour
  // roles stay as they were.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Theme::textTertiary());
  label->setPalette(palette);
  return label;
}

// Entries made here differ only in name and path and share one pid, so nothing that takes them may
// tell them apart by pid. A path of nullopt stands for a process whose program file is not known.
ProcessEntry process(const QString& name, std::optional<QString> path) {
  ProcessEntry entry;
  entry.pid = 4021;
  entry.name = name;
  entry.path = std::move(path);
  return entry;
}

// A token chip as the search suggestions show it: 1 above and below, 6 at the sides.
QWidget* chip(const QString& key, const QString& value) {
  auto* frame = new Panel(Theme::bgApp(), Theme::stroke(), 4);
  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(6, 1, 6, 1);
  layout->addWidget(new TokenText(key, value, 11.5, false));
  // Fixed both ways, the chip stays at its size hint, and a roomier layout cannot stretch the
  // frame away from its text.
  frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return frame;
}

QPushButton* button(const QString& text, bool primary, const QString& symbol = {}) {
  auto* b = new QPushButton(text);
  // Without a symbol name no icon is set at all, which leaves a button of text alone.
  if (!symbol.isEmpty()) b->setIcon(Symbols::icon(symbol, Theme::textPrimary(), 12.5));
  EmptyStateButtonStyle::apply(b, primary);
  return b;
}

QWidget* badges() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(24);
  // The last two entries are different cases: a signature that is present but unknown, and no
  // signature information at all.
  const QList<std::optional<SignatureInfo>> all = {
      ShotMachine::packageVerdict(QStringLiteral("/usr/bin/bash")),
      ShotMachine::packageVerdict(QStringLiteral("/tmp/.x/update-helper")),
      ShotMachine::packageVerdict(QStringLiteral("/usr/bin/vim")),
      SignatureInfo::unknown(),
      std::nullopt,
  };
  for (const auto& one : all) layout->addWidget(new SignatureBadge(one));
  layout->addStretch();
  return row;
}

QWidget* pills() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(new LivePillLabel(true, QStringLiteral("1s")));
  layout->addWidget(new LivePillLabel(true, QStringLiteral("5s")));
  layout->addWidget(new LivePillLabel(false, QStringLiteral("1s")));
  layout->addWidget(new LivePillLabel(true, QString()));
  layout->addWidget(new RootPillLabel);
  layout->addSpacing(24);
  // The first entry has no path, so its icon has only the name to go by; the others carry a path
  // as well. The list is walked twice, to show the same processes at both sizes.
  const QList<ProcessEntry> entries = {
      process(QStringLiteral("postgres"), std::nullopt),
      process(QStringLiteral("python3.11"), QStringLiteral("/usr/bin/python3.11")),
      process(QStringLiteral("vim"), QStringLiteral("/usr/bin/vim")),
      process(QStringLiteral("bash"), QStringLiteral("/usr/bin/bash")),
      process(QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox")),
  };
  for (const ProcessEntry& entry : entries) {
    auto* icon = new ProcessIcon(entry, 15, 4);
    icon->setToolTip(entry.name);
    layout->addWidget(icon);
  }
  for (const ProcessEntry& entry : entries) layout->addWidget(new ProcessIcon(entry, 32, 8));
  layout->addStretch();
  return row;
}

QWidget* symbolSheet() {
  auto* sheet = new QWidget;
  auto* grid = new QGridLayout(sheet);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(6);
  // There are as many tints as columns, so the tint index i % 5 is also the column index, and each
  // column keeps one tint for its smaller symbols: the first textPrimary, the second accent, and
  // so on. Changing either count alone would make the tints wander from row to row.
  const QList<QColor> tints = {Theme::textPrimary(), Theme::accent(), Theme::warn(), Theme::danger(), Theme::info()};
  const QStringList names = Symbols::knownSymbols();
  const int columns = 5;
  for (int i = 0; i < names.size(); ++i) {
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Each symbol keeps its whole box: a squeezed row would cut it at the top and bottom.
    for (const auto& [size, tint] : {std::pair{15, tints[i % tints.size()]}, std::pair{24, Theme::textSecondary()}}) {
      auto* image = new QLabel;
      // The pixmap is asked for at the screen's pixel ratio, while the label around it is sized
      // from the symbol's nominal size alone.
      image->setPixmap(Symbols::pixmap(names[i], tint, size, qApp->devicePixelRatio()));
      image->setFixedSize(Symbols::boxSize(size), Symbols::boxSize(size));
      layout->addWidget(image);
    }
    auto* name = new QLabel(names[i]);
    name->setTextFormat(Qt::PlainText);
    name->setFont(Fonts::monospaced(11));
    layout->addWidget(name);
    layout->addStretch();
    // Cells fill the grid row by row: symbol 7 goes to row 7 / 5 = 1 and column 7 % 5 = 2.
    grid->addWidget(cell, i / columns, i % columns);
  }
  // Every row as tall as the larger symbol, asked for explicitly so no layout squeezes it.
  const int rows = int((names.size() + columns - 1) / columns);
  const int rowHeight = Symbols::boxSize(24);
  for (int r = 0; r < rows; ++r) grid->setRowMinimumHeight(r, rowHeight);
  // The row count is rounded up, so 12 symbols take (12 + 4) / 5 = 3 rows. Their height is three
  // row heights plus the two gaps of 6 between them; there is no gap after the last row.
  sheet->setMinimumHeight(rows * rowHeight + (rows - 1) * grid->verticalSpacing());
  return sheet;
}

QWidget* flow(int width) {
  auto* box = new Panel(Theme::bgPanel(), Theme::stroke(), 6);
  box->setFixedWidth(width);
  auto* layout = new FlowLayout(8, 8, box);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(new IconTile(QStringLiteral("magnifyingglass"), Theme::textSecondary(), Theme::bgPanel(), Theme::stroke()));
  layout->addWidget(new IconTile(QStringLiteral("line.3.horizontal.decrease"), Theme::warn(), Theme::warnDim(), Theme::warnStroke()));
  layout->addWidget(chip(QStringLiteral("port:"), QStringLiteral("3000")));
  layout->addWidget(chip(QStringLiteral("-user:"), QStringLiteral("root")));
  layout->addWidget(chip(QStringLiteral("sig:"), QStringLiteral("none")));
  // The value looks like markup on purpose of the picture: a chip that read it as rich text would
  // lose the tags and turn bold.
  layout->addWidget(chip(QStringLiteral("name:"), QStringLiteral("<b>not bold</b>")));
  layout->addWidget(new TokenText(QStringLiteral("pid:"), QString(), 13, true));
  layout->addWidget(button(QStringLiteral("Show them"), true, QStringLiteral("eye")));
  layout->addWidget(button(QStringLiteral("Clear Search"), false));
  // The width is settled by the caller, but the height stays free, because the same children wrap
  // into more rows at 300 than at 560.
  box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  return box;
}

QWidget* overflow(int width) {
  // A stand-in table 970 wide: a header strip with a mark every 100 px.
  class Ruler : public QWidget {
   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.fillRect(rect(), Theme::bgRowAlt());
      p.fillRect(QRect(0, 0, width(), 30), Theme::bgPanel());
      p.setPen(Theme::stroke());
      p.drawLine(0, 30, width(), 30);
      p.setFont(Fonts::system(11.5, QFont::DemiBold));
      // At a width of 970 the marks stand at 0, 100 and so on up to 900. A label starts 6 after
      // its mark and is 94 wide, so it ends just where the next mark begins.
      for (int x = 0; x < width(); x += 100) {
        p.setPen(Theme::stroke());
        p.drawLine(x, 0, x, height());
        p.setPen(Theme::textSecondary());
        p.drawText(QRect(x + 6, 0, 94, 30), Qt::AlignVCenter | Qt::AlignLeft, QString::number(x));
      }
      p.setPen(Theme::accent());
      // An outline drawn with a pen 1 wide reaches one pixel past the width and height of its
      // rectangle, so without the -1 the right and bottom edges would be clipped. It comes last to
      // lie over the fills and marks.
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  };
  // The ruler asks for 970, so at a width of 600 at least 370 of it lies out of view and has to be
  // scrolled to.
  auto* area = horizontalOverflow(new Ruler, 970);
  area->setFixedSize(width, 70);
  return area;
}

QWidget* kit() {
  auto* page = new Panel(Theme::bgApp());
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(8);
  layout->addWidget(caption(QStringLiteral("Signature badges")));
  layout->addWidget(badges());
  layout->addSpacing(10);
  layout->addWidget(caption(QStringLiteral("Pills and process icons (15/4 and 32/8)")));
  layout->addWidget(pills());
  layout->addSpacing(10);
  layout->addWidget(caption(QStringLiteral("Flow layout at 560 and 300 wide: tiles, tokens, buttons")));
  auto* flows = new QHBoxLayout;
  flows->setSpacing(24);
  // Aligned to the top, each box keeps its own height; otherwise the row would stretch the lower
  // one to match the taller.
  flows->addWidget(flow(560), 0, Qt::AlignTop);
  flows->addWidget(flow(300), 0, Qt::AlignTop);
  flows->addStretch();
  layout->addLayout(flows);
  layout->addSpacing(10);
  layout->addWidget(caption(QStringLiteral("Horizontal overflow: minimum 970 in a 600 wide area (scrolls)")));
  auto* overflows = new QHBoxLayout;
  overflows->setSpacing(24);
  overflows->addWidget(overflow(600));
  overflows->addStretch();
  layout->addLayout(overflows);
  layout->addStretch();
  return page;
}

// The symbols at 15 and 24 px on a page of their own: beside the flow layouts, whose height for
// width lets a top-level page shrink, their rows were squeezed and cut.
QWidget* symbols() {
  auto* page = new Panel(Theme::bgApp());
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(8);
  layout->addWidget(caption(QStringLiteral("Symbols at 15 and 24 px")));
  layout->addWidget(symbolSheet());
  layout->addStretch();
  return page;
}

// The initialiser of this constant does the registering, before main runs in the usual case. No
// QApplication exists then, and widgets need one, so the functions themselves are handed over and
// not called here. Nothing reads the constant, hence the attribute.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("kit"), QStringLiteral("the shared view kit: badges, pills, icons, flow layout"), kit});
  ShotRegistry::add({QStringLiteral("kit-symbols"), QStringLiteral("every symbol of the kit at 15 and 24 px"), symbols});
  return true;
}();

}  // namespace
