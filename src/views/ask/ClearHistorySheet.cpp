/*
 * Builds the confirmation for clearing the chat history and carries it out through the store. No
 * count is stored: pinned and count go through the store's chats on each call, so the text, the
 * box and the button agree with what is saved at that moment. sync brings all three up to date,
 * when the sheet is built, when the box is toggled and when the store reports a change. clear then
 * hands the choice to the store and accepts the dialog.
 */
#include "views/ask/ClearHistorySheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewmodels/AskStore.h"
#include "views/ask/AskViewParts.h"
#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

// Writes the alpha as well, which plain name() would drop: red at half opacity becomes
// "#80ff0000".
QString cssColour(const QColor& c) { return c.name(QColor::HexArgb); }

}  // namespace

QString ClearHistorySheet::messageFor(int count) {
  const QString tail = QStringLiteral(" deleted from this computer. This can't be undone.");
  if (count == 0) return QStringLiteral("Only pinned chats are saved, and they are kept.");
  if (count == 1) return QStringLiteral("1 chat is") + tail;
  return QString::number(count) + QStringLiteral(" chats are") + tail;
}

// One pinned chat is named without a number; 4 give "Also delete 4 pinned chats".
QString ClearHistorySheet::pinnedLabelFor(int pinned) {
  return QStringLiteral("Also delete ") +
         (pinned == 1 ? QStringLiteral("the pinned chat") : QString::number(pinned) + QStringLiteral(" pinned chats"));
}

ClearHistorySheet::ClearHistorySheet(AskStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
  setWindowTitle(QStringLiteral("Clear chat history?"));
  QVBoxLayout* column = AskViewParts::sheetColumn(this, kWidth);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(12);
  auto* icon = new QLabel(this);
  icon->setFixedSize(34, 34);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(Symbols::pixmap(QStringLiteral("trash"), Theme::danger(), 15, devicePixelRatioF()));
  icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(cssColour(Theme::dangerFill())));
  auto* title = new QLabel(QStringLiteral("Clear chat history?"), this);
  title->setTextFormat(Qt::PlainText);
  title->setFont(Fonts::system(16, QFont::DemiBold));
  title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(Theme::textPrimary())));
  heading->addWidget(icon);
  heading->addWidget(title, 1);
  column->addLayout(heading);

  m_message = new QLabel(this);
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  m_message->setFont(Fonts::system(12.5));
  m_message->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(Theme::textSecondary())));
  column->addWidget(m_message);

  m_box = new QCheckBox(this);
  m_box->setFont(Fonts::system(12.5));
  m_box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(cssColour(Theme::textPrimary())));
  column->addWidget(m_box);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 4, 0, 0);
  buttons->setSpacing(10);
  buttons->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_clear = new QPushButton(QStringLiteral("Clear History"), this);
  // A destructive button is never the one Return presses.
  m_cancel->setDefault(true);
  // Push buttons in a QDialog are auto-default, and such a button becomes the default one when it
  // gets the focus. Turned off here, or tabbing to this button would make it the one for Return.
  m_clear->setAutoDefault(false);
  m_clear->setStyleSheet(QStringLiteral("QPushButton:enabled { color: %1; }").arg(cssColour(Theme::danger())));
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_clear);
  column->addLayout(buttons);

  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_clear, &QPushButton::clicked, this, &ClearHistorySheet::clear);
  connect(m_box, &QCheckBox::toggled, this, &ClearHistorySheet::sync);
  connect(&m_store, &AskStore::chatsChanged, this, &ClearHistorySheet::sync);
  // The first call fills in the message and the box's text, so it has to come after all the
  // widgets it touches are made.
  sync();
  m_cancel->setFocus();
}

int ClearHistorySheet::pinned() const {
  int n = 0;
  for (const ChatSummary& chat : m_store.chats()) n += chat.pinned ? 1 : 0;
  return n;
}

bool ClearHistorySheet::includePinned() const { return m_box->isChecked(); }

// With 10 chats, 3 of them pinned, this gives 7 while the box is unticked and 10 once it is
// ticked.
int ClearHistorySheet::count() const {
  const int all = int(m_store.chats().size());
  return includePinned() ? all : all - pinned();
}

QString ClearHistorySheet::message() const { return messageFor(count()); }

void ClearHistorySheet::sync() {
  const int pinnedChats = pinned();
  m_message->setText(message());
  // With no pinned chats the box has nothing to offer. A tick left in it then changes nothing,
  // since count gives the same number either way.
  m_box->setVisible(pinnedChats >= 1);
  if (pinnedChats >= 1) m_box->setText(pinnedLabelFor(pinnedChats));
  m_clear->setEnabled(count() > 0);
  // The message may wrap differently and the box may come or go, so the sheet is fitted to its
  // contents again.
  adjustSize();
}

void ClearHistorySheet::clear() {
  if (count() == 0) return;
  // The tick is negated: the box says "also delete", while the store is passed true when the
  // pinned chats are to be kept.
  m_store.clearHistory(!includePinned());
  accept();
}
