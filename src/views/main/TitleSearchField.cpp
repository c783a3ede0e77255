/*
 * Keeps a one-line search box in step with the store's search text, and paints what stands in the
 * box while it is empty. Typing goes out through textEdited to setSearchText(), and the change
 * comes back as searchTextChanged, on which follow() brings the edit, font, badge and clear button
 * into line. Clearing by button or Escape takes the same round trip, so the store stays the one
 * source of the text. The hint timer runs beside this: restartHints() starts or stops it from
 * focus and emptiness, and paintEvent() draws the hint that m_hintIndex points at.
 */
#include "views/main/TitleSearchField.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "models/SearchField.h"
#include "models/SearchQuery.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/main/IconButton.h"

// The result count on its rounded fill: danger on a danger tint for none, quiet otherwise.
class TitleSearchField::CountBadge : public QWidget {
 public:
  using QWidget::QWidget;
  void setCount(int count) {
    m_count = count;
    m_text = resultCountText(count);
    // The size hint depends on the text, so the layout has to be told; update() alone would
    // repaint the new count in the old width.
    updateGeometry();
    update();
  }
  const QString& text() const { return m_text; }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(Fonts::system(11, QFont::DemiBold));
    // Seven pixels either side of the text and two above and below; rounding up first keeps a
    // fractional advance from being cut off.
    return {int(std::ceil(metrics.horizontalAdvance(m_text))) + 14, int(std::ceil(metrics.height())) + 4};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize ideal = sizeHint();
    // The layout may make the badge taller than its text needs, so the fill keeps its ideal height
    // and is centred: 28 high with an ideal of 18 puts it at y 5.
    const QRectF box(0, (height() - ideal.height()) / 2.0, width(), ideal.height());
    p.setPen(Qt::NoPen);
    p.setBrush(m_count == 0 ? Theme::dangerDim() : QColor(255, 255, 255, 15));
    p.drawRoundedRect(box, 5, 5);
    p.setFont(Fonts::system(11, QFont::DemiBold));
    p.setPen(m_count == 0 ? Theme::danger() : Theme::textSecondary());
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_text);
  }

 private:
  int m_count = 0;
  QString m_text;
};

TitleSearchField::TitleSearchField(ProcessListViewModel& model, QWidget* parent) : QWidget(parent), m_store(model) {
  setFixedHeight(28);
  setMinimumWidth(160);
  setMaximumWidth(420);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setToolTip(searchHelp());

  auto* icon = new QLabel(this);
  icon->setPixmap(Symbols::pixmap(QStringLiteral("magnifyingglass"), Theme::textTertiary(), 14, devicePixelRatioF()));
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);

  m_edit = new QLineEdit(this);
  m_edit->setFrame(false);
  // paintEvent() draws the focus border around the whole field, so the native ring around the
  // inner edit is turned off.
  m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette palette = m_edit->palette();
  // The edit lies on top of this widget, and an opaque base would cover the hint or placeholder
  // painted beneath it.
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, Theme::textPrimary());
  m_edit->setPalette(palette);
  m_edit->setTextMargins(0, 0, 0, 0);
  m_edit->installEventFilter(this);

  m_count = new CountBadge(this);
  m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  m_clear = new IconButton(QStringLiteral("xmark.circle.fill"), Theme::textTertiary(), 13, this);
  m_clear->setAccessibleName(QStringLiteral("Clear"));
  m_clear->setToolTip(QStringLiteral("Clear search"));

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 0);
  layout->setSpacing(8);
  layout->addWidget(icon);
  layout->addWidget(m_edit, 1);
  layout->addWidget(m_count);
  layout->addWidget(m_clear);

  m_hintTimer = new QTimer(this);
  m_hintTimer->setInterval(3000);
  // The timer ends itself on the first tick that finds the edit unfocused or filled; otherwise
  // each tick moves one hint on and repaints.
  connect(m_hintTimer, &QTimer::timeout, this, [this] {
    if (m_edit->hasFocus() && m_edit->text().isEmpty()) {
      ++m_hintIndex;
      update();
    } else {
      m_hintTimer->stop();
    }
  });

  // textEdited fires for the user's edits only, not for setText(), so follow() can write to the
  // edit without sending the text back to the store.
  connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { m_store.setSearchText(text); });
  connect(m_clear, &QAbstractButton::clicked, this, [this] {
    m_store.setSearchText(QString());
    // The click may have taken the focus, and the button hides once the text is empty; typing
    // should go on in the edit.
    m_edit->setFocus(Qt::OtherFocusReason);
  });
  connect(&m_store, &ProcessListViewModel::searchTextChanged, this, [this] { follow(); });
  connect(&m_store, &ProcessListViewModel::modeChanged, this, [this] { follow(); });
  // Comes last because it uses the edit, badge, clear button, layout and hint timer created above.
  follow();
}

// The lists are function statics, so the returned reference stays valid for callers to keep.
const QStringList& TitleSearchField::searchHints(AppMode mode) {
  static const QStringList processes = {
      QStringLiteral("port:3000"),        QStringLiteral("sig:none"),    QStringLiteral("-user:root"),
      QStringLiteral("name:\"Web Content\""), QStringLiteral("path:~/Downloads"), QStringLiteral("exposed:yes"),
      QStringLiteral("listening:yes"),    QStringLiteral("root:no"),
  };
  static const QStringList ports = {
      QStringLiteral("port:3000"),  QStringLiteral("state:listen"), QStringLiteral("proto:udp"),
      QStringLiteral("exposed:yes"), QStringLiteral("-user:root"),  QStringLiteral("sig:none"),
  };
  static const QStringList triage = {
      QStringLiteral("severity:critical"), QStringLiteral("rule:exposedListener"), QStringLiteral("path:~/Downloads"),
      QStringLiteral("sig:none"),          QStringLiteral("-user:root"),
  };
  static const QStringList launch = {
      QStringLiteral("state:running"), QStringLiteral("state:disabled"), QStringLiteral("path:~/.config"),
      QStringLiteral("root:no"),       QStringLiteral("sig:none"),
  };
  static const QStringList none;
  switch (mode) {
    case AppMode::processes: return processes;
    case AppMode::ports: return ports;
    case AppMode::triage: return triage;
    case AppMode::launchAgents: return launch;
    case AppMode::ask: return none;
  }
  return none;
}

bool TitleSearchField::searchApplies(AppMode mode) { return mode != AppMode::ask; }

QString TitleSearchField::currentHint() const {
  const QStringList& hints = searchHints(m_store.mode());
  // The index only grows and is not reset when the mode changes; the remainder fits it to the
  // current list. Index 7 is "root:no" among the eight process hints and, as 7 % 6 = 1,
  // "state:listen" among the six port hints. The empty test also prevents a remainder by zero.
  return hints.isEmpty() ? QString() : hints.at(m_hintIndex % hints.size());
}

QString TitleSearchField::placeholder(AppMode mode) {
  switch (mode) {
    case AppMode::processes: return QStringLiteral("Search name, PID, path, or port");
    case AppMode::ports: return QStringLiteral("Search port, process, or remote address");
    case AppMode::triage: return QStringLiteral("Search findings, process, or path");
    case AppMode::ask: return QStringLiteral("Search is not used in Ask");
    case AppMode::launchAgents: return QStringLiteral("Search label, program, or file path");
  }
  return {};
}

QString TitleSearchField::searchHelp() {
  QStringList examples;
  for (SearchField field : SearchFields::allCases()) examples.append(example(field));
  return QStringLiteral("Fields: ") + examples.join(QStringLiteral("  ")) +
         QStringLiteral("\nTerms combine with AND; prefix with - to exclude.");
}

// One term with a field is enough: the whole text then gets the fixed-width face, free words
// included.
bool TitleSearchField::searchUsesFields(const QString& text) {
  for (const SearchTerm& term : SearchQuery::parse(text).terms)
    if (term.field) return true;
  return false;
}

QString TitleSearchField::resultCountText(int count) {
  return QString::number(count) + QStringLiteral(" result") + (count == 1 ? QString() : QStringLiteral("s"));
}

void TitleSearchField::setResultCount(std::optional<int> count) {
  // Told on every refresh; an unchanged count must not repaint the title bar, nor a count that
  // shows nowhere (there is no search): the badge takes it for when a search shows it.
  if (count == m_resultCount) return;
  const bool shownBefore = showsResultCount();
  m_resultCount = count;
  // With the badge hidden before and after, only its text is brought up to date. A change in
  // either direction of visibility, or a new number in a visible badge, goes through follow().
  if (!shownBefore && !showsResultCount()) {
    if (count) m_count->setCount(*count);
    return;
  }
  follow();
}

bool TitleSearchField::showsResultCount() const {
  // Tests the trimmed text, while showsClearButton() tests the raw one: a search of only spaces
  // shows no count but can still be cleared.
  return m_resultCount && !SearchQuery::trimmedHorizontally(m_store.searchText()).isEmpty();
}

QString TitleSearchField::resultCountLabel() const { return showsResultCount() ? m_count->text() : QString(); }

bool TitleSearchField::showsClearButton() const {
  return searchApplies(m_store.mode()) && !m_store.searchText().isEmpty();
}

// Makes the same choices as paintEvent() but as one string; a change to what is painted there has
// to be made here too.
QString TitleSearchField::shownPlaceholder() const {
  if (!m_edit->text().isEmpty()) return {};
  if (m_edit->hasFocus() && !currentHint().isEmpty()) return QStringLiteral("Try ") + currentHint();
  return placeholder(m_store.mode());
}

bool TitleSearchField::isHintRunning() const { return m_hintTimer->isActive(); }

void TitleSearchField::focusAtEnd() {
  m_edit->setFocus(Qt::OtherFocusReason);
  // After the focus change has landed, as the field may select its text on focus.
  QTimer::singleShot(0, m_edit, [edit = m_edit] {
    if (edit->hasFocus()) edit->end(false);
  });
}

void TitleSearchField::focusSelectingAll() {
  // A disabled edit cannot take the focus, so in a mode without search the request does nothing.
  if (!m_edit->isEnabled()) return;
  m_edit->setFocus(Qt::ShortcutFocusReason);
  m_edit->selectAll();
}

// Brings every part of the field into line with the store and the last count. It may run at any
// time and any number of times, since it derives all state afresh and writes nothing to the store.
void TitleSearchField::follow() {
  // Where the view does not search, the field is disabled and shows nothing of the search.
  const bool applies = searchApplies(m_store.mode());
  const QString text = applies ? m_store.searchText() : QString();
  // While the user types, the store's echo equals what the edit holds; setting it again would
  // throw the caret to the end. In a mode without search the edit is emptied here, but the store's
  // text is left as it is.
  if (m_edit->text() != text) m_edit->setText(text);
  if (m_edit->isEnabled() != applies) {
    m_edit->setEnabled(applies);
    setToolTip(applies ? searchHelp() : QString());
  }
  const bool fields = searchUsesFields(text);
  const QFont font = fields ? Fonts::monospaced(12) : Fonts::system(12.5);
  if (m_edit->font() != font) m_edit->setFont(font);
  m_edit->setAccessibleName(placeholder(m_store.mode()));
  // The clear button ends the row when there is text and sits closer to the edge than the bare
  // edit does.
  layout()->setContentsMargins(10, 0, text.isEmpty() ? 10 : 4, 0);
  if (m_resultCount) m_count->setCount(*m_resultCount);
  // showsResultCount() does not look at the mode, so that condition is added here.
  m_count->setVisible(applies && showsResultCount());
  m_clear->setVisible(showsClearButton());
  restartHints();
  update();
}

void TitleSearchField::restartHints() {
  const bool focused = m_edit->hasFocus();
  const bool empty = m_edit->text().isEmpty();
  const QString identity = QString::fromLatin1(focused ? "true" : "false") + QLatin1Char('-') +
                           QString::fromLatin1(empty ? "true" : "false");
  // follow() also runs for changes that touch neither focus nor emptiness, such as a new count;
  // returning here lets the running three seconds finish instead of starting over. Only
  // "true-true", focused and empty, starts the timer.
  if (identity == m_hintIdentity) return;
  m_hintIdentity = identity;
  m_hintTimer->stop();
  if (focused && empty) m_hintTimer->start();
}

// Escape clears the text first, and leaves an empty field.
bool TitleSearchField::handleEscape() {
  if (!m_edit->text().isEmpty()) {
    // The edit is not touched here: it empties when the store reports the change and follow()
    // runs.
    m_store.setSearchText(QString());
    return true;
  }
  m_edit->clearFocus();
  Q_EMIT leaveRequested();
  return true;
}

bool TitleSearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Plain Escape only; with a modifier the key goes on to the edit. handleEscape() returns true
    // in both its cases, so the edit does not see the key.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) return handleEscape();
  }
  // Escape must reach this field rather than a window shortcut bound to it.
  if (watched == m_edit && event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      // Qt offers a key as ShortcutOverride before it tries shortcuts; accepting it makes the key
      // arrive as the KeyPress handled above.
      event->accept();
      return true;
    }
  }
  // The edit's focus drives both the border colour and the hint, and this widget gets no focus
  // event of its own for it. The event still goes on to the edit.
  if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    restartHints();
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void TitleSearchField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(m_edit->hasFocus() && m_edit->isEnabled() ? Theme::accent() : Theme::stroke(), 1));
  p.setBrush(Theme::bgElevated());
  // The half-pixel inset centres the one-pixel outline on whole pixels: a field 28 high is
  // outlined from 0.5 to 27.5.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);

  if (!m_edit->text().isEmpty()) return;
  // Set after the frame is drawn, so only the placeholder of a disabled field is dimmed.
  if (!m_edit->isEnabled()) p.setOpacity(0.6);
  // Behind the (transparent) text field, where its text would start.
  const QRect edit = m_edit->geometry();
  const qreal left = edit.left() + 2;
  // QRect::right() is the last pixel inside: an edit at x 32, 200 wide, has right 231 and left 34
  // here, leaving 197 for the text.
  const QRectF line(left, edit.top(), edit.right() - left, edit.height());
  if (m_edit->hasFocus() && !currentHint().isEmpty()) {
    const QFont base = Fonts::system(12.5);
    p.setFont(base);
    p.setPen(Theme::textTertiary());
    const QString tryText = QStringLiteral("Try");
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, tryText);
    // The hint has its own font and colour, so it is drawn separately, six pixels after the
    // measured end of "Try".
    const qreal x = left + QFontMetricsF(base).horizontalAdvance(tryText) + 6;
    p.setFont(Fonts::monospaced(12));
    p.setPen(Theme::accent());
    p.drawText(QRectF(x, line.top(), line.right() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
               currentHint());
  } else {
    p.setFont(Fonts::system(12.5));
    p.setPen(Theme::textTertiary());
    // Placeholders differ in length and the field can shrink to 160, so the text is elided to the
    // room the edit has.
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(p.font()).elidedText(placeholder(m_store.mode()), Qt::ElideRight, line.width()));
  }
}
