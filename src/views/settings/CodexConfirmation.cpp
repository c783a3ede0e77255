/*
 * Builds a fixed-width modal dialog that warns about Codex and offers two answers. The constructor
 * stacks tile, title, message and buttons in one column, then ties each button to done() with its
 * own result code, which tells the opener what was chosen. Enter is steered to the answer that
 * keeps Claude.
 */
#include "views/settings/CodexConfirmation.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsHelper.h"
#include "views/settings/SettingsTheme.h"

namespace {

// Paints the rounded backdrop and the symbol in one pass, so it needs no child widgets or layout.
// The fixed size keeps the column from stretching it.
class WarningTile : public QWidget {
 public:
  explicit WarningTile(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsTheme::dangerDim());
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    Symbols::paint(painter, QRectF(rect()), QStringLiteral("exclamationmark.triangle"), Theme::danger(), 22);
  }
};

}  // namespace

CodexConfirmation::CodexConfirmation(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Use Codex for Ask?"));
  setModal(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgElevated());
  setPalette(palette);
  setAutoFillBackground(true);
  // A readable width; every text gets the height it needs at that width, so nothing is cut.
  constexpr int kWidth = 340;
  constexpr int kInset = 16;
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kInset, 20, kInset, kInset);
  column->setSpacing(12);
  column->addWidget(new WarningTile(this), 0, Qt::AlignHCenter);
  QLabel* title = SettingsHelper::label(QStringLiteral("Use Codex for Ask?"), Fonts::system(13, QFont::Bold),
                                        Theme::textPrimary(), this);
  title->setWordWrap(true);
  title->setAlignment(Qt::AlignHCenter);
  // The usable width is 340 - 2 * 16 = 308. A wrapped label's height depends on its width, so it
  // is computed for 308 and then pinned.
  title->setFixedSize(kWidth - 2 * kInset, title->heightForWidth(kWidth - 2 * kInset));
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* message = new SettingsHelper(
      QStringLiteral("Codex can't be made read-only. While answering, it can run shell commands and read any file you "
                     "can, including SSH keys and browser data, and send what it reads to OpenAI.\n\nClaude runs with "
                     "every tool switched off."),
      Theme::textSecondary(), 11.5, this);
  message->setAlignment(Qt::AlignHCenter);
  message->setFixedHeight(message->heightForWidth(kWidth - 2 * kInset));
  column->addWidget(message);
  column->addSpacing(4);
  m_keep = new SettingsButton(QStringLiteral("Keep Claude"), SettingsButton::Kind::primary, true, this);
  m_use = new SettingsButton(QStringLiteral("Use Codex Anyway"), SettingsButton::Kind::destructive, true, this);
  m_keep->setDefault(true);
  // In a QDialog, a focused auto-default button takes over as the default. With that off, Enter
  // still triggers Keep Claude while this button has focus.
  m_use->setAutoDefault(false);
  column->addWidget(m_keep);
  // The negative spacer takes back part of the column's spacing of 12, drawing the two buttons
  // closer together.
  column->addSpacing(-4);
  column->addWidget(m_use);
  connect(m_keep, &QAbstractButton::clicked, this, [this] { done(Keep); });
  connect(m_use, &QAbstractButton::clicked, this, [this] { done(Use); });
}
