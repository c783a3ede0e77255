/*
 * Sets up a vertically scrolling page of fixed width. Its column ends in a stretch, and addSection
 * inserts each block just above that.
 */
#include "views/settings/SettingsPage.h"

#include <QVBoxLayout>

#include "views/kit/Theme.h"
#include "views/settings/SettingsSection.h"

SettingsPage::SettingsPage(int height, QWidget* parent) : QScrollArea(parent), m_height(height) {
  setFixedWidth(kWidth);
  setMinimumHeight(0);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgApp());
  palette.setColor(QPalette::Base, Theme::bgApp());
  setPalette(palette);
  setAutoFillBackground(true);
  m_content = new QWidget;
  m_content->setAutoFillBackground(true);
  m_content->setPalette(palette);
  m_column = new QVBoxLayout(m_content);
  m_column->setContentsMargins(24, 20, 24, 24);
  m_column->setSpacing(18);
  // Takes the spare height when the page is taller than its sections, which keeps them at the top.
  m_column->addStretch(1);
  // The scroll area takes ownership of the content here, and Qt wants its layout in place before
  // this call.
  setWidget(m_content);
  viewport()->setAutoFillBackground(true);
  viewport()->setPalette(palette);
}

// The last item is the stretch: with two sections count() is 3, so a third goes in at index 2.
void SettingsPage::addSection(QWidget* section) { m_column->insertWidget(m_column->count() - 1, section); }
