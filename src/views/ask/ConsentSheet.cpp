/*
 * Lays out the question whether a snapshot may be sent and passes the answer to one of two
 * callbacks. The Cancel button and reject lead to onCancel; the Send button and the Return
 * shortcuts lead to onAllow. Neither path closes the dialog or records the answer, so the owner of
 * the callbacks must do that. The snapshot is fixed at construction and shown unchanged in a
 * preview that starts hidden.
 */
#include "views/ask/ConsentSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "views/kit/LinkButton.h"
#include "views/ask/AskViewParts.h"
#include "views/ask/AskViewTexts.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

namespace {

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter.
bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// Splitting at backticks puts the text between a pair at the odd positions: "Run `tool` now" gives
// "Run ", "tool" and " now", and only piece 1 is wrapped in code tags. This holds as long as the
// backticks come in pairs.
QString ConsentSheet::disclosureHtml(AskBackend backend) {
  const QStringList parts = AskViewTexts::consentDisclosure(backend).split(QLatin1Char('`'));
  QString html;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // Escaped before any tags are added; the other way round, the line breaks and code tags would
    // show up as text.
    QString piece = parts.at(i).toHtmlEscaped();
    piece.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html += i % 2 ? QStringLiteral("<code>") + piece + QStringLiteral("</code>") : piece;
  }
  return html;
}

// Both callbacks must be set, because calling an empty std::function throws.
ConsentSheet::ConsentSheet(AskBackend backend, const QString& snapshot, std::function<void()> onAllow,
                           std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), m_backend(backend), m_snapshot(snapshot), m_onAllow(std::move(onAllow)),
      m_onCancel(std::move(onCancel)) {
  setWindowTitle(AskViewTexts::consentTitle());
  QVBoxLayout* column = AskViewParts::sheetColumn(this, kWidth);
  // Ties the dialog's size to the layout's, so the sheet grows when the preview is shown and
  // shrinks when it is hidden.
  column->setSizeConstraint(QLayout::SetFixedSize);

  auto* title = new QHBoxLayout;
  title->setSpacing(12);
  auto* tile = new RoundedBox(Theme::accentDim(), Qt::transparent, 8);
  tile->setFixedSize(34, 34);
  auto* tileLayout = new QHBoxLayout(tile);
  tileLayout->setContentsMargins(0, 0, 0, 0);
  tileLayout->addWidget(new SymbolView(QStringLiteral("camera"), Theme::accent(), 15), 0, Qt::AlignCenter);
  title->addWidget(tile);
  title->addWidget(AskViewParts::label(AskViewTexts::consentTitle(), Fonts::system(16, QFont::DemiBold), Theme::textPrimary()), 1);
  column->addLayout(title);

  m_disclosure = new QLabel;
  m_disclosure->setTextFormat(Qt::RichText);
  m_disclosure->setText(disclosureHtml(backend));
  m_disclosure->setWordWrap(true);
  m_disclosure->setFont(Fonts::system(12.5));
  // 540 - 44 = 496, the same width as the preview. A fixed width lets the layout work out the
  // height of the wrapped text.
  m_disclosure->setFixedWidth(kWidth - 44);
  AskViewParts::setColour(m_disclosure, Theme::textSecondary());
  column->addWidget(m_disclosure);

  auto* warningBox = new RoundedBox(Theme::warnDim(), Qt::transparent, 7);
  auto* warningLayout = new QVBoxLayout(warningBox);
  warningLayout->setContentsMargins(10, 10, 10, 10);
  m_warning = AskViewParts::label(AskViewTexts::codexWarning(), Fonts::system(12), Theme::warn(), true);
  warningLayout->addWidget(m_warning);
  // The warning concerns one backend only. The whole box is hidden, not just the label, so no
  // empty coloured strip remains.
  warningBox->setVisible(backend == AskBackend::codex);
  column->addWidget(warningBox);

  m_toggle = new LinkButton(QStringLiteral("Show what will be sent"), QStringLiteral("chevron.right"), Theme::info());
  auto* toggleRow = new QHBoxLayout;
  toggleRow->setContentsMargins(-6, 0, 0, 0);
  toggleRow->addWidget(m_toggle);
  toggleRow->addStretch(1);
  column->addLayout(toggleRow);
  connect(m_toggle, &QAbstractButton::clicked, this, [this] { setPreviewShown(!isPreviewShown()); });

  m_preview = new QPlainTextEdit;
  m_preview->setReadOnly(true);
  // Set after setReadOnly, which resets these flags. The text can be selected and copied with the
  // mouse or the keyboard but not edited.
  m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_preview->setPlainText(snapshot);
  m_preview->setFont(Fonts::monospaced(10.5));
  m_preview->setFixedSize(kWidth - 44, 260);
  // Long lines scroll sideways, so the snapshot keeps its own line structure.
  m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_preview->document()->setDocumentMargin(10);
  m_preview->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; }")
                               .arg(Theme::bgApp().name(), Theme::textSecondary().name(), Theme::stroke().name()));
  m_preview->hide();
  column->addWidget(m_preview);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 4, 0, 0);
  buttons->setSpacing(10);
  buttons->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Cancel"));
  m_allow = new QPushButton(QStringLiteral("Send Snapshot"));
  // Return is the sheet's own shortcut below, so a focused button never takes it.
  m_cancel->setAutoDefault(false);
  m_allow->setAutoDefault(false);
  m_allow->setDefault(true);
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_allow);
  column->addLayout(buttons);
  connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_onCancel(); });
  connect(m_allow, &QAbstractButton::clicked, this, [this] { m_onAllow(); });

  // Both Return keys send. Without auto-repeat, a key still held down from before the sheet opened
  // doesn't count as an answer.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, [this] { m_onAllow(); });
  }
}

// Asks isHidden because isVisible is also false while the sheet itself isn't on screen, which
// would make a preview set to be shown look closed.
bool ConsentSheet::isPreviewShown() const { return !m_preview->isHidden(); }

void ConsentSheet::setPreviewShown(bool shown) {
  m_preview->setVisible(shown);
  m_toggle->setSystemImage(shown ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
}

// The plain wording, with its backticks still in it, unlike disclosureHtml.
QString ConsentSheet::disclosureText() const { return AskViewTexts::consentDisclosure(m_backend); }
// Reads the box around the label, since that is the widget the constructor hides.
bool ConsentSheet::showsWarning() const { return !m_warning->parentWidget()->isHidden(); }

// Escape and closing the window arrive here. QDialog::reject is left out on purpose: the sheet
// stays open until the view closes it.
void ConsentSheet::reject() { m_onCancel(); }

void ConsentSheet::keyPressEvent(QKeyEvent* event) {
  // Return is handled only by the shortcut, which ignores repeats.
  if (isReturn(event->key())) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
