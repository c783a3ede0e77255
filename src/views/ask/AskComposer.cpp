/*
 * Builds the question card once and then keeps it in step with the store: sync reads the store and
 * the hooks and sets every text, colour and visibility from them. Store signals and edits to the
 * draft both lead to sync, which calls place when the card must change between its one-row and
 * two-row form. Questions leave through submit, reached from the Send button or from Return in the
 * event filter, and stop is reached from the Stop button, the Escape shortcut or Escape in the
 * editor. The widgets belong to no row until the first place, so the constructor ends with a sync.
 */
#include "views/ask/AskComposer.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

#include "viewmodels/AskStore.h"
#include "views/ask/AskCell.h"
#include "views/ask/AskViewParts.h"
#include "views/ask/AskViewTexts.h"
#include "views/ask/KeyCap.h"
#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

namespace {

// Used for the key caps alone; no shortcut is registered for it. The event filter does the sending
// and takes Return with any modifier but Shift, so Ctrl+Return works as the cap shows.
QKeySequence sendKeys() { return QKeySequence(Qt::CTRL | Qt::Key_Return); }

// Qt reports the keypad's key as Key_Enter, apart from the main Key_Return.
bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

AskComposer::AskComposer(AskStore& store, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_store(store), m_hooks(std::move(hooks)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* card = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 9);
  card->setMaximumWidth(760);
  m_card = card;
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setSpacing(12);
  // Both rows start empty; place fills them and can move the same widgets between them later.
  m_top = new QHBoxLayout;
  m_top->setSpacing(10);
  m_bottom = new QHBoxLayout;
  m_bottom->setSpacing(8);
  cardColumn->addLayout(m_top);
  cardColumn->addLayout(m_bottom);

  m_editor = new QPlainTextEdit;
  m_editor->setObjectName(QStringLiteral("askComposerEditor"));
  m_editor->setFont(Fonts::system(13.5));
  m_editor->setFrameShape(QFrame::NoFrame);
  m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next control instead of putting a tab character in the question.
  m_editor->setTabChangesFocus(true);
  m_editor->document()->setDocumentMargin(2);
  QPalette palette = m_editor->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, Theme::textPrimary());
  palette.setColor(QPalette::PlaceholderText, Theme::textTertiary());
  m_editor->setPalette(palette);
  m_editor->viewport()->setAutoFillBackground(false);
  // Key presses reach eventFilter before the editor, which is what lets Return send instead of
  // breaking the line.
  m_editor->installEventFilter(this);
  // Each edit can change both the number of lines and whether Send is allowed. sync leaves the
  // draft itself alone, so this does not call itself again.
  connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
    fitEditor();
    sync();
  });

  m_contextChip = new AskBoxButton(6);
  m_contextChip->row()->setContentsMargins(7, 4, 9, 4);
  m_contextChip->row()->setSpacing(7);
  m_checkBox = m_contextChip->add(new SymbolView(QStringLiteral("square"), Theme::textSecondary(), 12));
  m_chipTitle = AskViewParts::label(QStringLiteral("Include snapshot"), Fonts::system(11.5, QFont::DemiBold), Theme::accent());
  m_contextChip->add(m_chipTitle);
  m_counts = AskViewParts::label({}, Fonts::system(11), Theme::accent());
  m_contextChip->add(m_counts);
  connect(m_contextChip, &QAbstractButton::clicked, this, [this] { m_hooks.openSettings(); });

  m_providerChip = new AskBoxButton(6);
  m_providerChip->setLook(Theme::bgApp(), Theme::stroke());
  m_providerChip->row()->setContentsMargins(8, 4, 8, 4);
  m_providerChip->row()->setSpacing(6);
  m_providerDot = m_providerChip->add(new AskDot(Theme::accent()));
  m_providerName = AskViewParts::label({}, Fonts::monospaced(10.5), Theme::textSecondary());
  m_providerChip->add(m_providerName);
  connect(m_providerChip, &QAbstractButton::clicked, this, [this] { m_hooks.openSettings(); });

  m_hint = new QWidget;
  auto* hint = new QHBoxLayout(m_hint);
  hint->setContentsMargins(0, 0, 0, 0);
  hint->setSpacing(5);
  hint->addWidget(new KeyCap(sendKeys()));
  hint->addWidget(AskViewParts::label(QStringLiteral("to send"), Fonts::system(11), Theme::textTertiary()));
  m_compactCap = new KeyCap(sendKeys());

  m_send = new AskBoxButton(7);
  m_send->setFixedSize(28, 28);
  m_send->row()->setAlignment(Qt::AlignCenter);
  m_sendSymbol = m_send->add(new SymbolView(QStringLiteral("arrow.up"), Theme::bgApp(), 13));
  m_send->setToolTip(QStringLiteral("Send"));
  connect(m_send, &QAbstractButton::clicked, this, &AskComposer::submit);

  m_stop = new AskBoxButton(7);
  m_stop->setLook(Theme::dangerFill(), Theme::dangerStroke());
  m_stop->setFixedHeight(30);
  m_stop->row()->setContentsMargins(10, 0, 10, 0);
  m_stop->row()->setSpacing(6);
  auto* square = new RoundedBox(Theme::danger(), Qt::transparent, 2);
  square->setFixedSize(9, 9);
  m_stop->add(square);
  m_stop->add(AskViewParts::label(QStringLiteral("Stop"), Fonts::system(12, QFont::DemiBold), Theme::danger()));
  m_stop->add(new KeyCap(QKeySequence(Qt::Key_Escape)));
  m_stop->setToolTip(QStringLiteral("Stop waiting and cancel the answer"));
  connect(m_stop, &QAbstractButton::clicked, this, &AskComposer::stop);

  auto* centre = new QHBoxLayout;
  centre->addStretch(0);
  centre->addWidget(card, 1);
  centre->addStretch(0);
  column->addLayout(centre);
  m_privacy = AskViewParts::label({}, Fonts::system(11), Theme::textTertiary(), true);
  m_privacy->setAlignment(Qt::AlignCenter);
  column->addWidget(m_privacy);

  // The Stop button's key: effective anywhere in the window while an answer runs.
  m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  m_escape->setContext(Qt::WindowShortcut);
  connect(m_escape, &QShortcut::activated, this, &AskComposer::stop);

  for (auto signal : {&AskStore::flightsChanged, &AskStore::selectedIDChanged, &AskStore::backendChoiceChanged,
                      &AskStore::detectedChanged, &AskStore::sectionsChanged, &AskStore::transcriptsChanged,
                      &AskStore::loadingIDChanged})
    connect(&m_store, signal, this, &AskComposer::sync);
  // This first sync already calls the showsConversation and counts hooks, so both must be set and
  // ready to run when the composer is constructed.
  sync();
}

QString AskComposer::draft() const { return m_editor->toPlainText(); }

void AskComposer::setDraft(const QString& text) {
  m_editor->setPlainText(text);
  // setPlainText leaves the cursor at the start; moving it lets the user type on after the text.
  m_editor->moveCursor(QTextCursor::End);
}

void AskComposer::focusEditor() { m_editor->setFocus(Qt::OtherFocusReason); }

bool AskComposer::canSend() const {
  // A draft of nothing but spaces or line breaks counts as empty, though submit sends the text
  // untrimmed.
  return AskViewTexts::usable(m_store.availability()) && !m_store.isSending() && !draft().trimmed().isEmpty();
}

void AskComposer::submit() {
  if (!canSend()) return;
  const QString text = draft();
  // The text is copied first because clearing empties the editor and, through textChanged, runs
  // sync at once.
  m_editor->clear();
  // The chat is read before the signal goes out, so a slot that changes the selection cannot send
  // the question to another chat.
  const QUuid chat = m_store.selectedID();
  Q_EMIT submitted(text);
  m_store.send(text, m_hooks.snapshot, chat);
}

void AskComposer::stop() {
  if (m_store.isSending()) m_store.stop(m_store.selectedID());
}

QString AskComposer::placeholderText() const { return m_editor->placeholderText(); }
// isHidden tells whether the label itself was hidden, so the answer holds even while the window is
// not on screen; isVisible would be false then.
QString AskComposer::privacyText() const { return m_privacy->isHidden() ? QString() : m_privacy->text(); }

bool AskComposer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_editor && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (isReturn(key->key())) {
      // Returning false hands the key on to the editor, which inserts the line break.
      if (key->modifiers() & Qt::ShiftModifier) return false;
      // A held key sends once, never a line break per repeat.
      if (!key->isAutoRepeat()) submit();
      return true;
    }
    // Without a running answer Escape is left to the usual handling.
    if (key->key() == Qt::Key_Escape && m_store.isSending()) {
      stop();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AskComposer::fitEditor() {
  const int minLines = m_compact ? 1 : 2;
  const int lineHeight = QFontMetrics(m_editor->font()).lineSpacing();
  // A plain text document's layout gives its height in lines, not pixels, wrapped lines included.
  // Nine lines are held to kMaxLines; with a line height of 18 and a document margin of 2 that
  // gives 6 * 18 + 4 = 112 pixels.
  const int lines = qBound(minLines, int(m_editor->document()->documentLayout()->documentSize().height()), kMaxLines);
  const int margins = int(2 * m_editor->document()->documentMargin());
  // The floor keeps an empty editor from shrinking with a small font: 20 pixels in the compact
  // form, 38 otherwise.
  m_editor->setFixedHeight(qMax(18 * minLines + 2, lines * lineHeight + margins));
}

void AskComposer::place(bool compact) {
  for (QWidget* w : {static_cast<QWidget*>(m_editor), static_cast<QWidget*>(m_contextChip),
                     static_cast<QWidget*>(m_providerChip), m_hint, static_cast<QWidget*>(m_compactCap),
                     static_cast<QWidget*>(m_send), static_cast<QWidget*>(m_stop)}) {
    // A widget may sit in either row or in neither, and removing it from a row that lacks it does
    // nothing. What remains are stretches and spacing, which the loops below delete; without that
    // they would pile up at each change of form.
    m_top->removeWidget(w);
    m_bottom->removeWidget(w);
  }
  while (QLayoutItem* item = m_top->takeAt(0)) delete item;
  while (QLayoutItem* item = m_bottom->takeAt(0)) delete item;
  auto* card = static_cast<QVBoxLayout*>(m_card->layout());
  // In the compact form the provider chip and the hint join no row and the bottom row stays empty.
  // They keep their last position, so sync must hide them.
  if (compact) {
    card->setContentsMargins(14, 7, 7, 7);
    m_top->setAlignment(Qt::AlignBottom);
    m_top->addWidget(m_editor, 1, Qt::AlignBottom);
    m_top->addWidget(m_contextChip, 0, Qt::AlignBottom);
    m_top->addWidget(m_compactCap, 0, Qt::AlignBottom);
    m_top->addWidget(m_send, 0, Qt::AlignBottom);
    m_top->addWidget(m_stop, 0, Qt::AlignBottom);
  } else {
    card->setContentsMargins(14, 13, 10, 10);
    m_top->addWidget(m_editor, 1);
    m_bottom->addWidget(m_contextChip);
    m_bottom->addWidget(m_providerChip);
    m_bottom->addStretch(1);
    m_bottom->addSpacing(8);
    m_bottom->addWidget(m_hint);
    m_bottom->addWidget(m_send);
    m_bottom->addWidget(m_stop);
  }
  m_compact = compact;
  m_placed = true;
  // Comes after m_compact is set, because the least number of lines depends on it.
  fitEditor();
}

void AskComposer::sync() {
  const AskAvailability available = m_store.availability();
  const bool usable = AskViewTexts::usable(available);
  const bool conversation = m_hooks.showsConversation();
  const bool sending = m_store.isSending();
  const bool compact = conversation && usable;
  // m_placed forces the first placement, when m_compact may already match. Placing comes before
  // the setVisible calls below, since a widget shown before it has a parent would open as a window
  // of its own.
  if (!m_placed || compact != m_compact) place(compact);

  m_editor->setPlaceholderText(AskViewTexts::placeholder(available, m_store.backendChoice(), conversation));
  m_editor->setEnabled(usable);

  const QString counts = m_hooks.counts();
  // The box is an indicator, not a toggle: it shows checked when a question can be answered, and
  // clicking the chip opens the settings.
  static_cast<SymbolView*>(m_checkBox)
      ->set(usable ? QStringLiteral("checkmark.square") : QStringLiteral("square"),
            usable ? Theme::accent() : Theme::textSecondary());
  const QColor chipText = usable ? Theme::accent() : Theme::textSecondary();
  AskViewParts::setColour(m_chipTitle, chipText);
  QColor countsColour = chipText;
  countsColour.setAlphaF(0.7);
  AskViewParts::setColour(m_counts, countsColour);
  m_counts->setText(counts);
  m_counts->setVisible(!compact);
  QColor chipBorder = Theme::accent();
  chipBorder.setAlphaF(0.25);
  m_contextChip->setLook(usable ? Theme::accentDim() : QColor(Qt::transparent), usable ? chipBorder : Theme::stroke());
  m_contextChip->setToolTip(plainToolTip(AskViewTexts::snapshotChipToolTip(counts)));

  m_providerChip->setVisible(!compact && usable);
  static_cast<AskDot*>(m_providerDot)->setColour(AskViewTexts::providerTint(available));
  m_providerName->setText(AskViewTexts::providerShortName(available));
  m_providerChip->setToolTip(plainToolTip(AskViewTexts::providerChipToolTip(m_store.providerLabel())));
  m_hint->setVisible(!compact && usable);
  m_compactCap->setVisible(compact && !sending);

  const bool can = canSend();
  // Send and Stop take turns in the same place, so exactly one of them is shown.
  m_send->setVisible(!sending);
  m_stop->setVisible(sending);
  m_send->setEnabled(can);
  m_send->setLook(can ? Theme::accent() : Theme::bgApp(), can ? QColor(Qt::transparent) : Theme::stroke());
  static_cast<SymbolView*>(m_sendSymbol)->set(QStringLiteral("arrow.up"), can ? Theme::bgApp() : Theme::textTertiary());
  // Off while nothing runs, so that Escape stays free for other uses in the window.
  m_escape->setEnabled(sending);

  m_privacy->setText(AskViewTexts::privacyLine(available));
  m_privacy->setVisible(!compact);
}
