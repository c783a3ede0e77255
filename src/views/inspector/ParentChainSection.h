#pragma once

#include <QList>
#include <functional>

#include "models/ProcessEntry.h"
#include "views/inspector/InspectorSection.h"

class ProcessListViewModel;

// The ancestry of a process, oldest known ancestor first and the process itself last, every
// ancestor a link. It follows the store: when the process list changes the chain is worked
// out again, and the rows are rebuilt only when it differs.
class ParentChainSection : public InspectorSection {
  Q_OBJECT
 public:
  ParentChainSection(ProcessListViewModel& model, qint32 pid, const QString& title,
                     std::function<void(qint32)> select, QWidget* parent = nullptr);

  qint32 pid() const { return m_pid; }
  const QList<ProcessEntry>& chain() const { return m_chain; }
  // The extra leading inset before the arrow of line `index` (0 for the first line).
  static int indent(int index);

 private:
  void follow();
  void build();

  ProcessListViewModel& m_store;
  qint32 m_pid;
  std::function<void(qint32)> m_select;
  QList<ProcessEntry> m_chain;
  bool m_built = false;
};
