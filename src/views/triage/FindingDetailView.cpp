#include "views/triage/FindingDetailView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "viewmodels/ProcessListViewModel.h"

FindingDetailView::FindingDetailView(ProcessListViewModel& model, QWidget* parent)
    : DetailPane(parent), m_store(model) {
  // An aligned column gets its width-blind size hint, which squeezes wrapped text; a stretch
  // below the content keeps it at the top instead.
  column()->setAlignment(Qt::Alignment());
  const auto stale = [this] { invalidate(); };
  connect(&m_store, &ProcessListViewModel::findingSelectionChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::findingsChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::byPidChanged, this, stale);
  connect(&m_store, &ProcessListViewModel::lastRefreshChanged, this, stale);
  ensureCurrent();
}

void FindingDetailView::setReferenceCardFactory(ReferenceCardFactory factory) {
  m_referenceCard = std::move(factory);
  m_rebuild = true;
  invalidate();
}

void FindingDetailView::showEvent(QShowEvent* event) {
  DetailPane::showEvent(event);
  ensureCurrent();
}

void FindingDetailView::invalidate() {
  m_dirty = true;
  // One rebuild for the several fields a refresh changes.
  m_refresh.schedule();
}

FindingDetailContent* FindingDetailView::content() {
  ensureCurrent();
  return m_content;
}

bool FindingDetailView::showsEmptyState() {
  ensureCurrent();
  return m_content == nullptr;
}

void FindingDetailView::ensureCurrent() {
  if (!m_dirty) return;
  m_dirty = false;
  const std::optional<Finding> finding = m_store.selectedFinding();
  if (!finding) {
    if (m_content) {
      // The old content goes later: its Mute button may still be running its click.
      clearColumn();
      m_content = nullptr;
    }
    showEmpty(QStringLiteral("checkmark.shield"), QStringLiteral("No Finding Selected"),
              QStringLiteral("Select a finding to inspect it."));
    return;
  }
  if (m_content && !m_rebuild && m_content->shownFacts() == FindingDetailContent::facts(m_store, *finding)) {
    m_content->refresh();
    return;
  }
  m_rebuild = false;
  // The same finding shown afresh keeps its scroll position; another one starts at the top.
  const bool sameFinding = m_content && m_content->finding().id() == finding->id();
  const int scrolled = scrollArea()->verticalScrollBar()->value();
  clearColumn();
  m_content = new FindingDetailContent(m_store, *finding, m_referenceCard);
  column()->addWidget(m_content);
  column()->addStretch(1);
  showColumn();
  if (sameFinding) {
    scrollArea()->widget()->adjustSize();
    scrollArea()->verticalScrollBar()->setValue(scrolled);
  }
}
