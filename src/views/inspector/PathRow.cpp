/*
 * Lays out a title line with optional buttons above a selectable path. Everything is decided in
 * the constructor from the given path and image; there are no setters, so a caller shows another
 * path by making a new row.
 */
#include "views/inspector/PathRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/RevealablePath.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/Pasteboard.h"
#include "views/kit/PlainText.h"
#include "views/kit/ProcessActionsMenu.h"
#include "views/kit/Theme.h"
#include "views/main/IconButton.h"

PathRow::PathRow(const QString& title, const std::optional<QString>& path, const QString& placeholder,
                 const std::optional<ImageIdentity>& image, QWidget* parent)
    : QWidget(parent), m_path(path) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 10, 14, 10);
  column->setSpacing(6);

  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(8);
  m_title = new QLabel(title, this);
  m_title->setTextFormat(Qt::PlainText);
  m_title->setFont(Fonts::system(12));
  QPalette palette = m_title->palette();
  palette.setColor(QPalette::WindowText, Theme::textSecondary());
  m_title->setPalette(palette);
  titleLine->addWidget(m_title);
  titleLine->addStretch(1);
  // An empty string still counts as a path here and gets a copy button; a caller without a path
  // has to pass nullopt.
  if (path) {
    // Both buttons capture this copy, since the argument is a reference that need not outlive the
    // constructor.
    const QString shown = *path;
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    // Checked once, when the row is made. If it fails m_reveal stays null, while the copy button
    // is still added.
    if (RevealablePath::revealable(shown, image)) {
      m_reveal = new IconButton(QStringLiteral("folder"), Theme::textSecondary(), 12, this);
      m_reveal->setToolTip(plainToolTip(QStringLiteral("Reveal in File Manager")));
      m_reveal->setAccessibleName(QStringLiteral("Reveal in File Manager"));
      connect(m_reveal, &QAbstractButton::clicked, this, [shown] { ProcessActionsMenu::reveal(shown); });
      buttons->addWidget(m_reveal);
    }
    m_copy = new IconButton(QStringLiteral("doc.on.doc"), Theme::textSecondary(), 12, this);
    m_copy->setToolTip(plainToolTip(QStringLiteral("Copy path")));
    m_copy->setAccessibleName(QStringLiteral("Copy path"));
    connect(m_copy, &QAbstractButton::clicked, this, [shown] { Pasteboard::copy(shown); });
    buttons->addWidget(m_copy);
    titleLine->addLayout(buttons);
  }
  column->addLayout(titleLine);

  // Text and colour hang on the same optional, so a placeholder cannot appear in the primary
  // colour.
  m_text = new SelectableText(path.value_or(placeholder), Fonts::monospaced(10.5),
                              path ? Theme::textPrimary() : Theme::textTertiary(), Qt::AlignLeft, 1.5, this);
  column->addWidget(m_text);
}

// The label is the one place where the title is kept.
QString PathRow::title() const { return m_title->text(); }
