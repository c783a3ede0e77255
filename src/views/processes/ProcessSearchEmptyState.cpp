/*
 * Builds the page shown in place of an empty process table, explaining why nothing is listed and
 * offering ways out. Store signals lead to storeChanged, which rebuilds at once when visible and
 * otherwise leaves a stale mark for showEvent. rebuild takes a fresh diagnosis, stops if nothing
 * shown would change, picks one of four situations and replaces the whole page with the widgets
 * for it. The buttons and chips do not edit the page: they change the store's search text, filters
 * or selection, and the resulting signals bring the page up to date. The static text functions
 * depend only on their arguments.
 */
#include "views/processes/ProcessSearchEmptyState.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/EmptyStateButtonStyle.h"
#include "views/kit/FlowLayout.h"
#include "views/kit/Fonts.h"
#include "views/kit/SearchMiss.h"
#include "views/kit/HiddenMatchRow.h"
#include "views/kit/IconTile.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/SuggestionRow.h"
#include "views/kit/Symbols.h"
#include "views/kit/TextBlock.h"
#include "views/kit/Theme.h"
#include "views/kit/TokenChip.h"
#include "views/kit/TokenText.h"
#include "views/processes/CentredBox.h"
#include "views/processes/FieldList.h"
#include "views/processes/RemoveGlyphButton.h"

namespace {

// Qt's own upper bound for a widget's size, so a box given this maximum is in effect not limited.
constexpr int kUnlimited = QWIDGETSIZE_MAX;

QString clearSearchText() { return SearchMiss::clearTitle(); }

QFont withLetterSpacing(QFont font, qreal spacing) {
  // Absolute spacing adds this many pixels between letters, whatever the font size. The font is
  // taken by value, so the caller's stays as it was.
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

// "match" or "matches", "it" or "them": by a count.
QString matchWord(int count) { return count == 1 ? QStringLiteral("match") : QStringLiteral("matches"); }
QString itOrThem(int count) { return count == 1 ? QStringLiteral("it") : QStringLiteral("them"); }

// A container of a FlowLayout, `spaceAbove` over its first line.
QWidget* flow(int spacing, int lineSpacing, int spaceAbove, FlowLayout** layout) {
  // The widget has no parent yet; it gets one when the caller adds it to a layout. The FlowLayout
  // is handed back separately so that the caller can fill it without a cast.
  auto* box = new QWidget;
  auto* flowLayout = new FlowLayout(spacing, lineSpacing, box);
  flowLayout->setContentsMargins(0, spaceAbove, 0, 0);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The height of wrapped lines depends on the width. Without this flag the parent layout would
  // not ask for the height at the real width, and further lines could be cut off.
  policy.setHeightForWidth(true);
  box->setSizePolicy(policy);
  *layout = flowLayout;
  return box;
}

// A column whose items are centred, each bringing its own space above.
struct CentredColumn {
  // Must stay declared before `layout`, whose initialiser uses it. The struct does not delete the
  // widget: whoever takes it has to place it in a parent, which then owns it.
  QWidget* widget = new QWidget;
  QVBoxLayout* layout = new QVBoxLayout(widget);
  CentredColumn() {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  void add(QWidget* item, int spaceAbove = 0, int maxWidth = kUnlimited) {
    // The extra box carries the space above and the width limit, so the column itself needs no
    // spacing and each item can choose its own.
    layout->addWidget(new CentredBox(item, maxWidth, spaceAbove));
  }
};

QPushButton* stateButton(const QString& text, bool primary, const QString& symbol = {}) {
  auto* button = new QPushButton(text);
  if (!symbol.isEmpty()) button->setIcon(Symbols::icon(symbol, Theme::textPrimary(), 12.5));
  EmptyStateButtonStyle::apply(button, primary);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

// A box with a rounded fill and border around one row of widgets.
RoundedBox* roundedRow(const QColor& fill, const QColor& border, qreal radius, const QMargins& padding,
                       int spacing, const QList<QWidget*>& items) {
  auto* box = new RoundedBox(fill, border, radius);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(padding);
  row->setSpacing(spacing);
  // Adding the items to the layout makes them children of the box, so they are deleted with it and
  // callers can pass freshly made widgets.
  for (QWidget* item : items) row->addWidget(item, 0, Qt::AlignVCenter);
  box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return box;
}

// A panel of the empty state: rounded, clipped, bordered, at most its width.
RoundedBox* panel() {
  auto* box = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 8);
  box->clipChildren(Theme::bgApp());
  // hiddenPreview and suggestions fetch this layout back with a static_cast to QVBoxLayout, so the
  // type must not change without changing them.
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return box;
}

// The header row of a panel: a section label, room, an optional trailing text; a line under it.
QWidget* panelHeader(TextBlock* label, QWidget* trailing) {
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 9, 12, 9);
  row->setSpacing(0);
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Pins the label to its natural size, so that the stretching space beside it takes up all the
  // spare width and the text is not squeezed.
  label->setFixedSize(label->sizeHint());
  row->addWidget(label, 0, Qt::AlignVCenter);
  // Keeps at least 8 px after the label and grows from there, which pushes the trailing widget to
  // the right edge.
  row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
  column->addLayout(row);
  column->addWidget(new Rule(Theme::stroke()));
  return header;
}

// A clickable token chip of the field hints.
class HintChip : public TokenChip {
 public:
  HintChip(const ProcessSearchEmptyState::FieldHint& hint, QWidget* parent = nullptr)
      : TokenChip(hint.key, hint.value, false, Theme::bgPanel(), Theme::stroke(), QMargins(7, 3, 7, 3), parent) {
    setObjectName(QStringLiteral("hintChip"));
    setToolTip(plainToolTip(QStringLiteral("Add ") + hint.token() + QStringLiteral(" to the search")));
  }
};

}  // namespace

// Every signal that can change the page goes to the same slot, which decides whether to build now
// or later. The model is held by reference and has to outlive this widget.
ProcessSearchEmptyState::ProcessSearchEmptyState(ProcessListViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_frame(new FillingScrollArea(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
  connect(&m_model, &ProcessListViewModel::searchTextChanged, this, &ProcessSearchEmptyState::storeChanged);
  connect(&m_model, &ProcessListViewModel::onlyMineChanged, this, &ProcessSearchEmptyState::storeChanged);
  connect(&m_model, &ProcessListViewModel::onlyListeningChanged, this, &ProcessSearchEmptyState::storeChanged);
  // After a refresh every list is in place; the diagnosis read earlier (on processesChanged)
  // would pair the new processes with the old ports.
  connect(&m_model, &ProcessListViewModel::refreshed, this, &ProcessSearchEmptyState::storeChanged);
  // The first page is built straight away, visible or not; later ones go through storeChanged and
  // showEvent.
  rebuild();
}

// Tells the host whether this page is the right one for an empty table. With no processes loaded
// at all the search is not to blame, and without a search text or an active filter there is
// nothing to explain or undo; a text of blanks alone counts as no search.
bool ProcessSearchEmptyState::appliesTo(const ProcessListViewModel& model, bool tableHasRows) {
  if (tableHasRows || model.processes().isEmpty()) return false;
  return !SearchQuery::trimmedHorizontally(model.searchText()).isEmpty() || model.onlyMine() ||
         model.onlyListening();
}

// The order decides when several cases hold. Matches hidden by a filter come first, even if the
// query also names an unknown field, because turning the filter off does show something. "foo"
// alone is a plain miss, while "-foo", "port:80" and "foo bar" are structured ones.
ProcessSearchEmptyState::Situation ProcessSearchEmptyState::situation(const SearchQuery& query,
                                                                      const ProcessSearchDiagnosis& diagnosis) {
  if (diagnosis.hiddenCount >= 1) return Situation::hiddenByFilters;
  if (!query.unknownFields.isEmpty()) return Situation::unknownField;
  if (query.terms.size() == 1 && !query.terms.first().field && !query.terms.first().negated)
    return Situation::plainMiss;
  return Situation::structuredMiss;
}

// ---------------------------------------------------------------------------------------------
// Texts

QString ProcessSearchEmptyState::missTitle(const QString& searchText) {
  return QStringLiteral("No processes match “") + SearchQuery::trimmedHorizontally(searchText) +
         QStringLiteral("”");
}

QString ProcessSearchEmptyState::structuredTitle(const SearchQuery& query, const QString& searchText) {
  const qsizetype n = query.terms.size();
  if (n == 1) return missTitle(searchText);
  if (n == 2) return QStringLiteral("No process matches both terms");
  return QStringLiteral("No process matches all ") + QString::number(n) + QStringLiteral(" terms");
}

// Names only the first term that matches nothing, in the order of the statistics, even if there
// are more. For "foo port:80" with 0 and 3 matches the line is "foo matches nothing on its own.";
// with 2 and 3 it is the closing sentence. A query of fewer than two terms is answered without
// looking at the statistics.
QString ProcessSearchEmptyState::structuredSubtitle(const SearchQuery& query, const ProcessSearchDiagnosis& diagnosis) {
  if (query.terms.size() < 2) return QStringLiteral("Nothing running matches that term.");
  for (const ProcessSearchDiagnosis::TermStat& stat : diagnosis.termStats) {
    if (stat.matches == 0) return display(stat.term) + QStringLiteral(" matches nothing on its own.");
  }
  return QStringLiteral("Each term matches something on its own, just not together.");
}

// Puts the term together again from its parsed parts, so a negated user term with the value root
// reads "-user:root". A term without a field is just its value, after the minus if it has one.
QString ProcessSearchEmptyState::display(const SearchTerm& term) {
  QString text = term.negated ? QStringLiteral("-") : QString();
  if (term.field) text += toRaw(*term.field) + QLatin1Char(':');
  return text + term.value;
}

QString ProcessSearchEmptyState::portMessage(const ProcessSearchDiagnosis::PortStatus& status,
                                             const SearchQuery& query) {
  const QString port = QString::number(status.port);
  if (!status.isListening) return QStringLiteral("Nothing is listening on port ") + port + QLatin1Char('.');
  // Collects what else the query asks for besides this port. Something does listen on it, so one
  // of these terms must be what rules the listener out.
  QList<SearchTerm> others;
  for (const SearchTerm& term : query.terms) {
    if (term.field == SearchField::port && term.value == port) continue;
    others.append(term);
  }
  // Only a single, not negated signature term gets a sentence of its own; any other mix of terms
  // falls through to the general one.
  if (others.size() == 1 && others.first().field == SearchField::sig && !others.first().negated) {
    const QString& value = others.first().value;
    // The typed value may be just the beginning of "none", in any case: "sig:no" with port 8080
    // gives "Nothing from no package is listening on port 8080." Other values are put into the
    // sentence as they are.
    const bool none = QStringLiteral("none").startsWith(value, Qt::CaseInsensitive);
    return QStringLiteral("Nothing ") + (none ? QStringLiteral("from no package") : value) +
           QStringLiteral(" is listening on port ") + port + QLatin1Char('.');
  }
  return QStringLiteral("Something is listening on port ") + port + QStringLiteral(", but the other terms exclude it.");
}

QString ProcessSearchEmptyState::hiddenTitle(const QString& searchText) {
  const QString s = SearchQuery::trimmedHorizontally(searchText);
  // A filter can hide everything without any search, and then there is no text to quote.
  if (s.isEmpty()) return QStringLiteral("No visible processes");
  return QStringLiteral("No visible processes match “") + s + QStringLiteral("”");
}

QString ProcessSearchEmptyState::filterName(ProcessFilter filter) {
  return filter == ProcessFilter::onlyMine ? QStringLiteral("Only my processes") : QStringLiteral("Only listening");
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The order here is the order of the chips; a hint without a value leaves it for the user
// to type after the colon.
const QList<ProcessSearchEmptyState::FieldHint>& ProcessSearchEmptyState::fieldHints() {
  static const QList<FieldHint> hints = {
      {QStringLiteral("name:"), QString()},
      {QStringLiteral("port:"), QString()},
      {QStringLiteral("path:"), QString()},
      {QStringLiteral("-user:"), QStringLiteral("root")},
      {QStringLiteral("sig:"), QStringLiteral("none")},
  };
  return hints;
}

TextBlock* ProcessSearchEmptyState::title(const QString& text) {
  auto* block = new TextBlock(text, Fonts::system(15, QFont::DemiBold), Theme::textPrimary(), Qt::AlignHCenter, 2);
  // The space above is part of the block itself, which is why callers add titles and subtitles to
  // a column without giving any.
  block->setContentsMargins(0, 14, 0, 0);
  return block;
}

TextBlock* ProcessSearchEmptyState::subtitle(const QString& text) {
  auto* block = new TextBlock(text, Fonts::system(12.5), Theme::textSecondary(), Qt::AlignHCenter);
  block->setContentsMargins(0, 6, 0, 0);
  return block;
}

TextBlock* ProcessSearchEmptyState::note(const QString& text) {
  return new TextBlock(text, Fonts::system(11), Theme::textTertiary(), Qt::AlignHCenter);
}

TextBlock* ProcessSearchEmptyState::sectionLabel(const QString& text) {
  return new TextBlock(text, withLetterSpacing(Fonts::system(9.5, QFont::DemiBold), 0.8), Theme::textTertiary(),
                       Qt::AlignLeft);
}

// ---------------------------------------------------------------------------------------------
// Actions

void ProcessSearchEmptyState::clearSearch() { SearchMiss::clear(m_model); }

// Appends the token after exactly one space, or makes it the whole text if the search was blank:
// "foo  " and "port:" become "foo port:". The focus is requested after the text is set, so that
// the value can be typed right behind the colon.
void ProcessSearchEmptyState::insert(const QString& token) {
  const QString trimmed = SearchQuery::trimmedHorizontally(m_model.searchText());
  m_model.setSearchText(trimmed.isEmpty() ? token : trimmed + QLatin1Char(' ') + token);
  m_model.requestSearchFocus();
}

// The index is a term's position in the parsed query but is used on the raw tokens, so both have
// to split the text in the same way. Working on raw tokens avoids rebuilding the remaining ones
// from their parsed parts. Removing index 1 from "foo bar baz" leaves "foo baz"; an index that no
// longer fits the current text changes nothing.
void ProcessSearchEmptyState::removeTerm(int index) {
  QStringList tokens = SearchQuery::rawTokens(m_model.searchText());
  if (index < 0 || index >= tokens.size()) return;
  tokens.removeAt(index);
  m_model.setSearchText(tokens.join(QLatin1Char(' ')));
}

// The fixed order is also the order of the chips on the page.
QList<ProcessFilter> ProcessSearchEmptyState::activeFilters() const {
  QList<ProcessFilter> filters;
  if (m_model.onlyMine()) filters.append(ProcessFilter::onlyMine);
  if (m_model.onlyListening()) filters.append(ProcessFilter::onlyListening);
  return filters;
}

void ProcessSearchEmptyState::showHiddenMatches() {
  // A filter that hides none of the matches stays on.
  const QMap<ProcessFilter, int> counts = m_diagnosis.hiddenByFilter;
  // The counts were copied beforehand because each setFilter can lead back through storeChanged to
  // rebuild, which replaces m_diagnosis. Read from the member, the second filter could be judged
  // by figures that already reflect the first one being off.
  for (ProcessFilter filter : activeFilters()) {
    if (counts.value(filter, 0) > 0) m_model.setFilter(filter, false);
  }
}

// Turns off just the filters that hide this one process, so a filter that does not affect it stays
// on. The selection comes last, when those filters no longer keep the process out of the table.
void ProcessSearchEmptyState::showMatch(const HiddenMatch& match) {
  for (ProcessFilter reason : match.reasons) {
    const bool on = reason == ProcessFilter::onlyMine ? m_model.onlyMine() : m_model.onlyListening();
    if (on) m_model.setFilter(reason, false);
  }
  m_model.setSelection(match.entry.pid);
}

// ---------------------------------------------------------------------------------------------
// Building

void ProcessSearchEmptyState::storeChanged() {
  // The mark is set even when visible, and rebuild clears it. While hidden, any number of changes
  // cost nothing but this flag, and a single rebuild follows on the next show.
  m_stale = true;
  if (isVisible()) rebuild();
}

void ProcessSearchEmptyState::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Catches up on what changed while the page was hidden; if nothing did, the existing widgets are
  // shown again as they are.
  if (m_stale) rebuild();
}

void ProcessSearchEmptyState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::bgApp());
}

// Compares a snapshot of everything the page depends on with the last one shown, and builds new
// widgets only if they differ. A refresh that changes nothing visible therefore leaves the buttons
// and the scroll area's content in place.
void ProcessSearchEmptyState::rebuild() {
  m_stale = false;
  const ProcessSearchDiagnosis diagnosis = m_model.processSearchDiagnosis();
  // Holds its own copy of the diagnosis, so clearing figures in it below leaves the local original
  // complete.
  Shown shown{m_model.searchText(), m_model.onlyMine(), m_model.onlyListening(), diagnosis};
  // Figures that change with every sample (CPU, memory) are not shown here.
  for (HiddenMatch& match : shown.diagnosis.hiddenPreview) {
    match.entry.cpu.reset();
    match.entry.rss.reset();
  }
  if (m_shown == shown) return;
  // The diagnosis is stored in full while the snapshot lacks the CPU and memory figures. Both have
  // to be set before content() runs, since the builders read counts and previews from m_diagnosis.
  m_diagnosis = diagnosis;
  m_shown = shown;
  const SearchQuery query = SearchQuery::parse(m_model.searchText());
  m_situation = situation(query, m_diagnosis);

  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(20, 24, 20, 24);
  layout->setSpacing(0);
  // Equal stretch above and below centres the content vertically as long as there is room to
  // spare.
  layout->addStretch(1);
  layout->addWidget(content(query));
  layout->addStretch(1);
  m_frame->setContent(page);
}

// Relies on m_situation and m_diagnosis having been set by rebuild for this same query.
QWidget* ProcessSearchEmptyState::content(const SearchQuery& query) {
  switch (m_situation) {
    case Situation::hiddenByFilters:
      return hiddenByFilters();
    case Situation::unknownField: {
      CentredColumn column;
      // Only the first unknown field is dealt with; if there are more, the next has its turn once
      // this one is gone from the query.
      column.add(new FieldList(m_model, query.unknownFields.first()), 0, 600);
      return column.widget;
    }
    case Situation::plainMiss:
      return plainMiss();
    case Situation::structuredMiss:
      break;
  }
  // Placed after the switch so that the function returns a widget on every path.
  return structuredMiss(query);
}

QWidget* ProcessSearchEmptyState::plainMiss() {
  CentredColumn column;
  column.add(new IconTile(QStringLiteral("magnifyingglass"), Theme::textSecondary(), Theme::bgPanel(), Theme::stroke()));
  column.add(title(missTitle(m_model.searchText())));
  column.add(subtitle(QStringLiteral("Nothing running has that name, path, PID or port.")));
  FlowLayout* buttons = nullptr;
  QWidget* row = flow(8, 8, 18, &buttons);
  QPushButton* clear = stateButton(clearSearchText(), true);
  clear->setObjectName(QStringLiteral("clearSearch"));
  connect(clear, &QPushButton::clicked, this, &ProcessSearchEmptyState::clearSearch);
  buttons->addWidget(clear);
  column.add(row);
  // At most 440 px wide, so the hint chips wrap into a compact block even in a wide window.
  column.add(syntaxHints(), 26, 440);
  return column.widget;
}

// Shows the query as one chip per term, joined by AND, so that single terms can be judged and
// removed. Below it come the note on how terms combine, for two terms or more, and the suggestions
// if there are any.
QWidget* ProcessSearchEmptyState::structuredMiss(const SearchQuery& query) {
  CentredColumn column;
  column.add(new IconTile(QStringLiteral("magnifyingglass"), Theme::textSecondary(), Theme::bgPanel(), Theme::stroke()));
  column.add(title(structuredTitle(query, m_model.searchText())));
  column.add(subtitle(structuredSubtitle(query, m_diagnosis)));

  FlowLayout* chips = nullptr;
  QWidget* chipRow = flow(8, 8, 18, &chips);
  for (int i = 0; i < query.terms.size(); ++i) {
    if (i >= 1) {
      auto* connector = new QWidget;
      connector->setObjectName(QStringLiteral("andConnector"));
      connector->setFixedHeight(30);
      // The outer widget is taller than the small AND box and centres it, because the box is only
      // as high as its text and padding.
      auto* centre = new QVBoxLayout(connector);
      centre->setContentsMargins(0, 0, 0, 0);
      centre->addWidget(roundedRow(Qt::transparent, Theme::stroke(), 4, QMargins(6, 2, 6, 2), 0,
                                   {TextBlock::oneLine(QStringLiteral("AND"),
                                              withLetterSpacing(Fonts::system(9.5, QFont::DemiBold), 0.6),
                                              Theme::textTertiary())}),
                        0, Qt::AlignCenter);
      connector->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      chips->addWidget(connector);
    }
    std::optional<int> matches;
    // The statistics are matched to the terms by position. A term beyond the end of the list gets
    // no count at all, which is different from a count of 0.
    if (i < m_diagnosis.termStats.size()) matches = m_diagnosis.termStats.at(i).matches;
    chips->addWidget(termChip(query.terms.at(i), i, matches));
  }
  column.add(chipRow);
  if (query.terms.size() >= 2) {
    column.add(note(QStringLiteral("Terms combine with AND: a process has to match every one.")), 10);
  }
  // suggestions returns null when it has nothing to offer, and then no empty panel is added.
  if (QWidget* panel = suggestions(query)) column.add(panel, 22, 520);
  return column.widget;
}

QWidget* ProcessSearchEmptyState::syntaxHints() {
  auto* hints = new QWidget;
  auto* column = new QVBoxLayout(hints);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(10);
  heading->addWidget(new Rule(Theme::stroke()), 1, Qt::AlignVCenter);
  TextBlock* label = sectionLabel(QStringLiteral("NARROW IT WITH A FIELD"));
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // With the label fixed at its natural size, the two lines beside it, each with stretch 1, share
  // the remaining width equally and keep it centred.
  label->setFixedSize(label->sizeHint());
  heading->addWidget(label, 0, Qt::AlignVCenter);
  heading->addWidget(new Rule(Theme::stroke()), 1, Qt::AlignVCenter);
  column->addLayout(heading);

  FlowLayout* chips = nullptr;
  QWidget* chipRow = flow(6, 8, 0, &chips);
  for (const FieldHint& hint : fieldHints()) {
    auto* chip = new HintChip(hint);
    const QString token = hint.token();
    // The token is captured by value, so the connection holds its own copy after the loop has
    // moved on.
    connect(chip, &QAbstractButton::clicked, this, [this, token] { insert(token); });
    chips->addWidget(chip);
  }
  column->addWidget(chipRow);
  column->addWidget(note(QStringLiteral("Terms combine with AND · prefix - to exclude · hover the field for every option")));
  return hints;
}

// Explains that the filters, not the search, leave the table empty. Each filter can be turned off
// on its own chip, the main button turns off those that hide something, and the preview leads to
// single processes.
QWidget* ProcessSearchEmptyState::hiddenByFilters() {
  const int n = m_diagnosis.hiddenCount;
  const QString s = SearchQuery::trimmedHorizontally(m_model.searchText());
  CentredColumn column;
  column.add(new IconTile(QStringLiteral("line.3.horizontal.decrease"), Theme::warn(), Theme::warnDim(),
                          Theme::warnStroke()));
  column.add(title(hiddenTitle(s)));

  // Both words form their plural with "es": one hit reads "1 match", and three hidden processes
  // without a search read "3 processes".
  const QString counted = QString::number(n) + QLatin1Char(' ') +
                          (s.isEmpty() ? QStringLiteral("process") : QStringLiteral("match")) +
                          (n == 1 ? QString() : QStringLiteral("es"));
  // Two runs in one block let the count stand out in weight and colour while the sentence still
  // wraps as a whole.
  auto* sentence = new TextBlock(
      {TextBlock::Run{counted, Fonts::system(12.5, QFont::DemiBold), Theme::warn()},
       TextBlock::Run{QStringLiteral(" hidden by filters. Remove one to see ") + itOrThem(n) + QLatin1Char('.'),
                      Fonts::system(12.5), Theme::textSecondary()}},
      Qt::AlignHCenter);
  sentence->setObjectName(QStringLiteral("hiddenSentence"));
  sentence->setContentsMargins(0, 6, 0, 0);
  column.add(sentence);

  FlowLayout* filters = nullptr;
  QWidget* filterRow = flow(8, 8, 16, &filters);
  auto* active = new TextBlock(QStringLiteral("Active filters"), Fonts::system(11.5), Theme::textTertiary(),
                               Qt::AlignLeft | Qt::AlignVCenter, 1);
  // The height of 26 is the same as that of the filter chips, so the caption lines up with them in
  // the first line.
  active->setFixedSize(active->sizeHint().width(), 26);
  filters->addWidget(active);
  for (ProcessFilter filter : activeFilters()) filters->addWidget(filterChip(filter));
  column.add(filterRow);

  FlowLayout* actions = nullptr;
  QWidget* actionRow = flow(8, 8, 16, &actions);
  QPushButton* show = stateButton(QStringLiteral("Show ") + itOrThem(n), true, QStringLiteral("eye"));
  show->setObjectName(QStringLiteral("showHidden"));
  connect(show, &QPushButton::clicked, this, &ProcessSearchEmptyState::showHiddenMatches);
  actions->addWidget(show);
  // With a blank search the filters alone are at work, and there is no text to clear.
  if (!s.isEmpty()) {
    QPushButton* clear = stateButton(clearSearchText(), false);
    clear->setObjectName(QStringLiteral("clearSearch"));
    connect(clear, &QPushButton::clicked, this, &ProcessSearchEmptyState::clearSearch);
    actions->addWidget(clear);
  }
  column.add(actionRow);
  column.add(hiddenPreview(), 22, 600);
  return column.widget;
}

// Names the filter, how many matches it hides and a button that turns off this filter only. The
// figure is 0 if the diagnosis has no entry for it, and such a filter is also left on by
// showHiddenMatches.
QWidget* ProcessSearchEmptyState::filterChip(ProcessFilter filter) {
  const QString name = filterName(filter);
  auto* remove = new RemoveGlyphButton(QStringLiteral("Turn off ") + name, QString());
  remove->setObjectName(QStringLiteral("turnOffFilter"));
  connect(remove, &QAbstractButton::clicked, this, [this, filter] { m_model.setFilter(filter, false); });
  RoundedBox* chip = roundedRow(
      Theme::warnDim(), Theme::warnStroke(), -1, QMargins(12, 0, 5, 0), 8,
      {TextBlock::oneLine(name, Fonts::system(12.5, QFont::DemiBold), Theme::textPrimary()),
       TextBlock::oneLine(QStringLiteral("hides ") + QString::number(m_diagnosis.hiddenByFilter.value(filter, 0)),
                 Fonts::system(11.5), Theme::warn()),
       remove});
  chip->setObjectName(QStringLiteral("filterChip"));
  chip->setFixedHeight(26);
  return chip;
}

QWidget* ProcessSearchEmptyState::hiddenPreview() {
  RoundedBox* box = panel();
  box->setObjectName(QStringLiteral("hiddenPreview"));
  // Valid because panel() gives its box a QVBoxLayout.
  auto* column = static_cast<QVBoxLayout*>(box->layout());
  column->addWidget(panelHeader(sectionLabel(QStringLiteral("HIDDEN MATCHES")),
                                TextBlock::oneLine(QStringLiteral("Hidden because"), Fonts::system(11), Theme::textTertiary())));
  for (int i = 0; i < m_diagnosis.hiddenPreview.size(); ++i) {
    const HiddenMatch match = m_diagnosis.hiddenPreview.at(i);
    // The row's action keeps its own copy of the match, so it does not depend on the list in
    // m_diagnosis, which a later rebuild replaces. Odd rows are flagged for the alternate look, as
    // in the table.
    column->addWidget(new HiddenMatchRow(match, i % 2 == 1, [this, match] { showMatch(match); }));
  }
  // The preview may hold fewer entries than were counted: 12 hidden with 5 listed ends in "and 7
  // more". When all are listed the line is left out.
  const int more = m_diagnosis.hiddenCount - int(m_diagnosis.hiddenPreview.size());
  if (more >= 1) {
    auto* line = new TextBlock(QStringLiteral("and ") + QString::number(more) + QStringLiteral(" more"),
                               Fonts::system(11), Theme::textTertiary(), Qt::AlignLeft | Qt::AlignVCenter, 1);
    line->setObjectName(QStringLiteral("moreLine"));
    line->setContentsMargins(12, 0, 12, 0);
    line->setFixedHeight(26);
    column->addWidget(line);
  }
  return box;
}

// `index` is the term's position in the query and is what the remove button passes to removeTerm,
// so the chip is only good for the search text it was built from. A change of that text gives a
// new snapshot in rebuild and with it new chips.
QWidget* ProcessSearchEmptyState::termChip(const SearchTerm& term, int index, std::optional<int> matches) {
  auto* termRow = new QWidget;
  auto* termLayout = new QHBoxLayout(termRow);
  termLayout->setContentsMargins(0, 0, 0, 0);
  termLayout->setSpacing(0);
  // The minus is a label of its own, so it can have the warning colour while the rest of the term
  // keeps its own.
  if (term.negated) termLayout->addWidget(TextBlock::oneLine(QStringLiteral("-"), Fonts::monospaced(12), Theme::warn()));
  termLayout->addWidget(new TokenText(term.field ? toRaw(*term.field) + QLatin1Char(':') : QString(), term.value, 12,
                                      false));
  termRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (term.negated) termRow->setToolTip(QStringLiteral("Excludes processes matching this term"));

  QList<QWidget*> items{termRow};
  // No value means the count is not known, so the badge is left out; a known 0 does show, as "0
  // matches".
  if (matches) {
    RoundedBox* badge = roundedRow(Theme::bgElevated(), Qt::transparent, 4, QMargins(6, 1, 6, 1), 0,
                                   {TextBlock::oneLine(QString::number(*matches) + QLatin1Char(' ') + matchWord(*matches),
                                              Fonts::system(10.5), Theme::textSecondary())});
    badge->setObjectName(QStringLiteral("countBadge"));
    items.append(badge);
  }
  auto* remove = new RemoveGlyphButton(QStringLiteral("Remove term"), QStringLiteral("Remove this term"));
  remove->setObjectName(QStringLiteral("removeTerm"));
  connect(remove, &QAbstractButton::clicked, this, [this, index] { removeTerm(index); });
  items.append(remove);
  RoundedBox* chip = roundedRow(Theme::bgPanel(), Theme::stroke(), 7, QMargins(10, 5, 6, 5), 8, items);
  chip->setObjectName(QStringLiteral("termChip"));
  chip->setProperty("termIndex", index);
  return chip;
}

// Offers up to two ways out: dropping the term whose removal helps most, with the number of
// matches that gives, and opening the port view if the query is about a port. Returns null when
// neither applies, which the caller has to check.
QWidget* ProcessSearchEmptyState::suggestions(const SearchQuery& query) {
  const std::optional<std::pair<int, int>> removal = m_diagnosis.bestRemoval();
  const std::optional<ProcessSearchDiagnosis::PortStatus> port = m_diagnosis.portStatus;
  if (!removal && !port) return nullptr;
  RoundedBox* box = panel();
  box->setObjectName(QStringLiteral("suggestions"));
  auto* column = static_cast<QVBoxLayout*>(box->layout());
  column->addWidget(panelHeader(sectionLabel(QStringLiteral("TRY INSTEAD")), nullptr));

  // The index comes from the diagnosis and the terms from the query parsed in rebuild, so it is
  // checked against the list before use.
  if (removal && removal->first < query.terms.size()) {
    const auto [index, count] = *removal;
    const SearchTerm& term = query.terms.at(index);
    // Builds the part in front of the value as display() does, but separately, because TokenText
    // takes key and value as two texts.
    QString key = term.negated ? QStringLiteral("-") : QString();
    if (term.field) key += toRaw(*term.field) + QLatin1Char(':');
    auto* token = roundedRow(Theme::bgApp(), Theme::stroke(), 4, QMargins(6, 1, 6, 1), 0,
                             {new TokenText(key, term.value, 11.5, false)});
    auto* lead = TextBlock::oneLine(QStringLiteral("Try removing"), Fonts::system(12.5), Theme::textSecondary());
    auto* gain = TextBlock::oneLine(QString::number(count) + QLatin1Char(' ') + matchWord(count),
                           Fonts::system(12, QFont::DemiBold), Theme::accent());
    auto* row = new SuggestionRow(QStringLiteral("line.3.horizontal.decrease.circle"), Theme::accent(),
                                  [this, index] { removeTerm(index); }, {lead, token},
                                  {gain, new SymbolView(QStringLiteral("chevron.right"), Theme::textTertiary(), 10)});
    row->setObjectName(QStringLiteral("tryRemoving"));
    column->addWidget(row);
  }
  // The dividing line is needed only between two rows, not under a single one.
  if (removal && port) column->addWidget(new Rule(Theme::stroke()));
  if (port) {
    // A copy for the click action to capture, since the local optional is gone by the time the row
    // is clicked.
    const ProcessSearchDiagnosis::PortStatus status = *port;
    auto* message = new TextBlock(portMessage(status, query), Fonts::system(12.5), Theme::textSecondary(),
                                  Qt::AlignLeft);
    message->setObjectName(QStringLiteral("portMessage"));
    auto* open = TextBlock::oneLine(QStringLiteral("Open Ports?"), Fonts::system(12, QFont::DemiBold), Theme::info());
    auto* row = new SuggestionRow(QStringLiteral("network"), Theme::info(), [this, status] { m_model.openPorts(status); },
                                  {message}, {open, new SymbolView(QStringLiteral("arrow.up.right"), Theme::info(), 10)});
    row->setObjectName(QStringLiteral("openPorts"));
    column->addWidget(row);
  }
  return box;
}
