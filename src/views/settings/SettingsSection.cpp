/*
 * Builds a titled block as one column: the heading line first, the footnote last, and the content
 * slotted between them once a caller supplies it. The footnote label exists from construction but
 * starts hidden. Its hidden flag doubles as the record of whether a footnote is set, so no
 * separate member tracks that.
 */
#include "views/settings/SettingsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsHelper.h"

SettingsSection::SettingsSection(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(7);
  m_heading = new QHBoxLayout;
  m_heading->setContentsMargins(2, 0, 2, 0);
  m_heading->addWidget(SettingsHelper::label(title, Fonts::system(11.5, QFont::DemiBold), Theme::textSecondary(), this),
                       0, Qt::AlignBottom);
  m_heading->addSpacing(8);
  m_heading->addStretch(1);
  m_column->addLayout(m_heading);
  m_footnote = new SettingsHelper(QString(), Theme::textTertiary(), 11, this);
  m_footnote->hide();
  m_column->addWidget(m_footnote);
}

// Index 1 is the slot right below the heading, which pushes the footnote down.
void SettingsSection::setContent(QWidget* content) { m_column->insertWidget(1, content); }

void SettingsSection::setTrailing(QWidget* trailing) { m_heading->addWidget(trailing, 0, Qt::AlignBottom); }

void SettingsSection::setFootnote(const std::optional<QString>& footnote) {
  m_footnote->setText(footnote.value_or(QString()));
  m_footnote->setVisible(footnote.has_value());
}

std::optional<QString> SettingsSection::footnote() const {
  // isHidden() reads the label's own flag, so a footnote set before the window is shown still
  // counts; isVisible() would be false until then.
  if (m_footnote->isHidden()) return std::nullopt;
  return m_footnote->text();
}
