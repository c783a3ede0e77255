/*
 * Counts the store's sockets by state and shows the counts as a row of tiles. Each refresh counts
 * anew, but the row is torn down and rebuilt only when the result differs from the tiles shown.
 * The constructor fills the first row through the same refresh, once the layout is set up.
 */
#include "views/ask/AskPortStatesView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "viewmodels/ProcessListViewModel.h"
#include "views/ask/AskCell.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

namespace {

class StateBar : public QWidget {
 public:
  explicit StateBar(const QColor& colour) : m_colour(colour) { setFixedSize(3, 14); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    // A radius of 1.5 is half the bar's width of 3, which makes its ends round.
    painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
  }

 private:
  QColor m_colour;
};

QWidget* tile(const AskWidgets::PortStateCount& state) {
  auto* box = new RoundedBox(Theme::bgPanel(), Theme::stroke(), 8);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(2);
  auto* top = new QHBoxLayout;
  top->setSpacing(7);
  top->addWidget(new StateBar(AskPortStatesView::tint(state.state)), 0, Qt::AlignVCenter);
  top->addWidget(new AskCell(QString::number(state.count), Fonts::system(18, QFont::DemiBold), Theme::textPrimary()));
  column->addLayout(top);
  column->addWidget(new AskCell(state.state, Fonts::monospaced(10.5), Theme::textTertiary()));
  return box;
}

}  // namespace

AskPortStatesView::AskPortStatesView(ProcessListViewModel& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_layout(new QHBoxLayout(this)) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(8);
  refreshLive();
}

// The match is exact, capitals included; other states share the quiet text colour.
QColor AskPortStatesView::tint(const QString& state) {
  if (state == QLatin1String("LISTEN")) return Theme::accent();
  if (state == QLatin1String("ESTABLISHED")) return Theme::info();
  if (state == QLatin1String("CLOSE_WAIT")) return Theme::warn();
  return Theme::textTertiary();
}

void AskPortStatesView::refreshLive() {
  const QList<AskWidgets::PortStateCount> states = AskWidgets::portStates(m_store.ports(), 4);
  // Until the first build m_shown is empty without having been shown, so m_built keeps an empty
  // first result from passing as unchanged.
  if (m_built && states == m_shown) return;
  m_built = true;
  m_shown = states;
  // takeAt hands the item over, and deleting an item does not delete its widget, so both go here.
  while (QLayoutItem* item = m_layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Equal stretch shares the width evenly among the tiles.
  for (const AskWidgets::PortStateCount& state : states) m_layout->addWidget(tile(state), 1);
  updateGeometry();
}
