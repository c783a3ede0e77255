/*
 * Shows the paths of a process's open files in a disclosure group, or one row that says why there
 * are none. setProcessDetail() skips equal input and otherwise runs build(), which gives the group
 * a label and a function that makes its content.
 */
#include "views/inspector/OpenFilesSection.h"

#include <QVBoxLayout>

#include "views/inspector/DisclosureGroup.h"
#include "views/inspector/LoadingRow.h"
#include "views/inspector/MessageRow.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

OpenFilesSection::OpenFilesSection(const std::optional<ProcessDetail>& detail, const QString& unavailable,
                                   QWidget* parent)
    : InspectorSection(QStringLiteral("Open Files"), std::nullopt, parent) {
  setProcessDetail(detail, unavailable);
}

QString OpenFilesSection::groupLabel(int openFileCount) {
  return QString::number(openFileCount) + QStringLiteral(" open file") +
         (openFileCount == 1 ? QString() : QStringLiteral("s"));
}

std::optional<QString> OpenFilesSection::limitLine(int openFileCount, int pathsShown) {
  // Both numbers have to reach the limit: 800 open files with 500 paths give the line, 800 with
  // 120 paths or 500 with 500 do not.
  if (openFileCount <= kPathLimit || pathsShown < kPathLimit) return std::nullopt;
  return QStringLiteral("Showing first ") + QString::number(kPathLimit);
}

void OpenFilesSection::setProcessDetail(const std::optional<ProcessDetail>& detail, const QString& unavailable) {
  // m_built lets the constructor's first call through even when its arguments equal the initial
  // members.
  if (m_built && detail == m_detail && unavailable == m_unavailable) return;
  m_detail = detail;
  m_unavailable = unavailable;
  build();
}

void OpenFilesSection::build() {
  m_built = true;
  clearRows();
  // The old group goes with its row, so group() has to return null if one of the early returns
  // below is taken.
  m_group = nullptr;
  if (!m_detail) {
    addRow(new LoadingRow);
    return;
  }
  if (!m_detail->openFiles) {
    addRow(new MessageRow(m_unavailable, Theme::textSecondary()));
    return;
  }
  if (m_detail->openFiles->isEmpty()) {
    addRow(new MessageRow(QStringLiteral("No open files"), Theme::textSecondary()));
    return;
  }
  // The function given to the group captures copies of the paths and the limit line, so it does
  // not depend on m_detail, which the next detail replaces.
  const QStringList paths = *m_detail->openFiles;
  const std::optional<QString> limit = limitLine(m_detail->openFileCount, int(m_detail->openFiles->size()));
  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(14, 9, 14, 9);
  m_group = new DisclosureGroup(groupLabel(m_detail->openFileCount), [paths, limit]() -> QWidget* {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // One selectable text for all paths: up to 500 lines cost one widget.
    column->addWidget(new SelectableText(paths.join(QLatin1Char('\n')), Fonts::monospaced(10.5),
                                         Theme::textSecondary(), Qt::AlignLeft, 2, list));
    if (limit) {
      column->addWidget(
          new SelectableText(*limit, Fonts::system(10.5), Theme::textTertiary(), Qt::AlignLeft, 0, list));
    }
    return list;
  });
  layout->addWidget(m_group);
  addRow(block);
}
