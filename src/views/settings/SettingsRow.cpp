/*
 * Lays out a settings row as a stretching text column beside a group of controls. The column holds
 * the title line, the helper and, below them, one extra widget that can be swapped. Whether the
 * helper label is hidden is the only record of whether the row has a helper.
 */
#include "views/settings/SettingsRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"
#include "views/settings/SettingsHelper.h"

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& helper, int indent,
                         const std::optional<QString>& symbol, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  // Only the left side moves: an indent of 20 gives margins of 34 and 14.
  row->setContentsMargins(14 + indent, 10, 14, 10);
  row->setSpacing(16);

  m_text = new QVBoxLayout;
  m_text->setSpacing(2);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(6);
  if (symbol) titleLine->addWidget(new SymbolView(*symbol, Theme::accent(), 12, this));
  m_title = SettingsHelper::label(title, Fonts::system(13), Theme::textPrimary(), this);
  titleLine->addWidget(m_title);
  titleLine->addStretch(1);
  m_text->addLayout(titleLine);
  // Made even without a text, so setHelper can show it later without changing the layout.
  m_helper = new SettingsHelper(helper.value_or(QString()), Theme::textTertiary(), 11.5, this);
  m_helper->setVisible(helper.has_value());
  m_text->addWidget(m_helper);
  row->addLayout(m_text, 1);

  m_controls = new QHBoxLayout;
  m_controls->setSpacing(6);
  row->addLayout(m_controls);
}

void SettingsRow::addControl(QWidget* control) { m_controls->addWidget(control, 0, Qt::AlignVCenter); }

void SettingsRow::setHelper(const std::optional<QString>& helper) {
  m_helper->setText(helper.value_or(QString()));
  m_helper->setVisible(helper.has_value());
}

void SettingsRow::setExtra(QWidget* extra) {
  // Without this, passing the current extra again would schedule it for deletion and then show it.
  if (m_extra == extra) return;
  if (m_extra) {
    m_text->removeWidget(m_extra);
    m_extra->hide();
    m_extra->setParent(nullptr);
    // Deferred, so the old extra may still be running one of its own handlers when it is replaced.
    m_extra->deleteLater();
  }
  m_extra = extra;
  if (m_extra) {
    m_extra->setParent(this);
    m_text->addWidget(m_extra);
    m_extra->show();
  }
}

QString SettingsRow::title() const { return m_title->text(); }

std::optional<QString> SettingsRow::helper() const {
  // isHidden() reflects the explicit setting, so this holds before the window is shown too. An
  // empty helper text comes back as an empty string, not as nullopt.
  if (m_helper->isHidden()) return std::nullopt;
  return m_helper->text();
}
