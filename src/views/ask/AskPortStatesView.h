#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include "models/AskWidgets.h"
#include "views/ask/AskLiveContext.h"

class QHBoxLayout;
class ProcessListViewModel;

// The live widget of a port-states marker: one tile per socket state (at most four, listening
// first) with the number of socket rows in that state now.
class AskPortStatesView : public QWidget, public AskLivePart {
  Q_OBJECT
 public:
  explicit AskPortStatesView(ProcessListViewModel& store, QWidget* parent = nullptr);

  static QColor tint(const QString& state);
  const QList<AskWidgets::PortStateCount>& shown() const { return m_shown; }

  void refreshLive() override;

 private:
  ProcessListViewModel& m_store;
  QHBoxLayout* m_layout;
  QList<AskWidgets::PortStateCount> m_shown;
  bool m_built = false;
};
