/*
 * Switches a detail pane between an empty state and a scrolling column, both held in one stacked
 * layout. Callers fill the column through column(), show it with showColumn() and empty it with
 * clearColumn(). The edge line is a sibling of the two pages outside the layout, so this code has
 * to size it and keep it on top itself.
 */
#include "views/inspector/DetailPane.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "views/kit/ContentUnavailableView.h"
#include "views/kit/Theme.h"

// The leading line sits on top of everything, so scrolled content never covers it.
class DetailPane::Edge : public QWidget {
 public:
  // The line lies over the content, so mouse events must pass through it to whatever is
  // underneath.
  explicit Edge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Theme::stroke());
  }
};

DetailPane::DetailPane(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgPanel());
  palette.setColor(QPalette::Base, Theme::bgPanel());
  setPalette(palette);

  m_empty = new ContentUnavailableView(QString(), QString(), QString());
  m_scroll = new QScrollArea;
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The column follows the viewport's width, which is why no horizontal scroll bar is needed.
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->viewport()->setAutoFillBackground(false);
  m_columnHost = new QWidget;
  m_columnHost->setAutoFillBackground(false);
  m_column = new QVBoxLayout(m_columnHost);
  m_column->setContentsMargins(18, 18, 18, 18);
  m_column->setSpacing(14);
  m_column->setAlignment(Qt::AlignTop);
  m_scroll->setWidget(m_columnHost);

  m_stack = new QStackedLayout(this);
  m_stack->setContentsMargins(0, 0, 0, 0);
  m_stack->addWidget(m_empty);
  m_stack->addWidget(m_scroll);

  m_edge = new Edge(this);
  m_edge->raise();
}

void DetailPane::showEmpty(const QString& symbol, const QString& title, const QString& description) {
  m_empty->setContent(symbol, title, description);
  showPage(m_empty);
}

void DetailPane::showColumn() { showPage(m_scroll); }

void DetailPane::showPage(QWidget* page) {
  // Views restate their page on every refresh; only a change of page stacks the edge anew.
  if (m_stack->currentWidget() == page) return;
  // Changing the page brings the new one to the front of its siblings, above the edge, so the edge
  // is raised afterwards.
  m_stack->setCurrentWidget(page);
  m_edge->raise();
}

bool DetailPane::isShowingColumn() const { return m_stack->currentWidget() == m_scroll; }

void DetailPane::clearColumn() {
  // takeAt() hands over the layout item, which is deleted here. The widget is hidden at once
  // because deleteLater() only takes effect back in the event loop; until then it would still be
  // seen beside the new blocks.
  while (QLayoutItem* item = m_column->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  m_scroll->verticalScrollBar()->setValue(0);
}

void DetailPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_edge->setGeometry(0, 0, 1, height());
  m_edge->raise();
}
