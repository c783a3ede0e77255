#pragma once

#include "views/inspector/DetailPane.h"
#include "views/kit/DeferredRefresh.h"
#include "views/triage/FindingDetailContent.h"

class ProcessListViewModel;

// The detail pane of the Triage view: the store's selected finding explained, or a placeholder
// when none is selected. It keeps nothing of its own; it follows the store's finding selection,
// findings, processes and last refresh.
class FindingDetailView : public DetailPane {
  Q_OBJECT
 public:
  using ReferenceCardFactory = FindingDetailContent::ReferenceCardFactory;

  explicit FindingDetailView(ProcessListViewModel& model, QWidget* parent = nullptr);

  // The slot of the "What is this?" card: a factory that makes the card for the finding shown.
  void setReferenceCardFactory(ReferenceCardFactory factory);

  // The content for the selected finding; null while the placeholder shows.
  FindingDetailContent* content();
  bool showsEmptyState();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void invalidate();
  void ensureCurrent();

  ProcessListViewModel& m_store;
  ReferenceCardFactory m_referenceCard;
  FindingDetailContent* m_content = nullptr;
  bool m_dirty = true;
  bool m_rebuild = false;
  DeferredRefresh m_refresh{this, [this] { ensureCurrent(); }};
};
