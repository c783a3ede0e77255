/*
 * Shows the model's notices as a stack of lines, rebuilt from scratch on each change of the model
 * and on each dismissal; texts the user has dismissed are remembered and skipped.
 */
#include "views/main/StoredFileNoticeBar.h"

#include <QVBoxLayout>

#include "viewmodels/StoredFileNoticesModel.h"
#include "views/kit/NoticeLine.h"

StoredFileNoticeBar::StoredFileNoticeBar(StoredFileNoticesModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
  setObjectName(QStringLiteral("storedFileNotices"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  connect(&m_model, &StoredFileNoticesModel::noticesChanged, this, &StoredFileNoticeBar::rebuild);
  rebuild();
}

QStringList StoredFileNoticeBar::shown() const {
  QStringList out;
  // Lines replaced by a rebuild stay children until their deferred deletion runs, so the hidden
  // check keeps them out.
  for (const NoticeLine* line : findChildren<NoticeLine*>(Qt::FindDirectChildrenOnly))
    if (!line->isHidden()) out.append(line->text());
  return out;
}

void StoredFileNoticeBar::rebuild() {
  for (NoticeLine* line : findChildren<NoticeLine*>(Qt::FindDirectChildrenOnly)) {
    line->hide();
    line->deleteLater();  // its cross may still be running its click
  }
  bool any = false;
  for (const QString& notice : m_model.notices()) {
    if (m_dismissed.contains(notice)) continue;
    auto* line = new NoticeLine(notice, true, this);
    // Captured by value and matched by text: a later notice with the same wording stays dismissed
    // too.
    connect(line, &NoticeLine::dismissed, this, [this, notice] {
      m_dismissed.insert(notice);
      rebuild();
    });
    layout()->addWidget(line);
    line->show();
    any = true;
  }
  setVisible(any);
}
