/*
 * Shows how a process was started and lets the user copy it. setProcessDetail() stores its inputs
 * and calls build(), which throws the old rows away and ends in one of three states: a loading row
 * while there is no detail, a message when the detail has no arguments, or the command line with
 * its environment below.
 */
#include "views/inspector/CommandLineSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "services/SystemActions.h"
#include "views/inspector/DisclosureGroup.h"
#include "views/inspector/LoadingRow.h"
#include "views/inspector/MessageRow.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/Pasteboard.h"
#include "views/kit/PlainText.h"
#include "views/kit/Theme.h"
#include "views/main/IconButton.h"

CommandLineSection::CommandLineSection(const std::optional<ProcessDetail>& detail, const QString& unavailable,
                                       QWidget* parent)
    : InspectorSection(QStringLiteral("Command Line"), std::nullopt, parent) {
  setProcessDetail(detail, unavailable);
}

// Works on a copy, so the caller's order is untouched, and duplicates are kept. The comparison
// goes by character code: uppercase names come before lowercase ones, as ZDOTDIR before editor.
QStringList CommandLineSection::sortedEnvironment(const QStringList& environment) {
  QStringList sorted = environment;
  std::sort(sorted.begin(), sorted.end());  // plain comparison of the whole entry
  return sorted;
}

void CommandLineSection::setProcessDetail(const std::optional<ProcessDetail>& detail, const QString& unavailable) {
  // The first call, from the constructor, may pass no detail and an empty message, which equal the
  // fields' initial values. Without m_built it would return here and the loading row would never
  // appear.
  if (m_built && detail == m_detail && unavailable == m_unavailable) return;
  m_detail = detail;
  m_unavailable = unavailable;
  build();
}

void CommandLineSection::build() {
  m_built = true;
  clearRows();
  // clearRows() has just scheduled the old widgets for deletion, so the pointers to them are reset
  // before any early return; the accessors then give null in the states without a command line.
  m_commandLine.clear();
  m_text = nullptr;
  m_copy = nullptr;
  m_environment = nullptr;
  if (!m_detail) {
    addRow(new LoadingRow);
    return;
  }
  if (!m_detail->arguments) {
    addRow(new MessageRow(m_unavailable, Theme::textSecondary()));
    return;
  }
  m_commandLine = SystemActions::shellQuoted(*m_detail->arguments);

  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(14, 10, 14, 10);
  column->setSpacing(8);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  m_text = new SelectableText(m_commandLine, Fonts::monospaced(10.5), Theme::textPrimary(), Qt::AlignLeft, 1.5, block);
  line->addWidget(m_text, 1, Qt::AlignTop);
  m_copy = new IconButton(QStringLiteral("doc.on.doc"), Theme::textSecondary(), 12, block);
  m_copy->setToolTip(plainToolTip(QStringLiteral("Copy command line")));
  m_copy->setAccessibleName(QStringLiteral("Copy command line"));
  // The button's handler holds its own copy of the string, so it copies exactly the text shown
  // beside it and does not depend on the field.
  const QString copied = m_commandLine;
  connect(m_copy, &QAbstractButton::clicked, this, [copied] { Pasteboard::copy(copied); });
  line->addWidget(m_copy, 0, Qt::AlignTop);
  column->addLayout(line);

  if (m_detail->environment) {
    const QStringList entries = sortedEnvironment(*m_detail->environment);
    const QString label = QStringLiteral("Environment (") + QString::number(entries.size()) + QStringLiteral(")");
    // The entries are captured by value because the function runs on the first opening, long after
    // build() has returned. The count in the label is taken now, so it shows while the group is
    // still folded.
    m_environment = new DisclosureGroup(label, [entries]() -> QWidget* {
      // One selectable text for every entry, so a long environment costs one widget.
      return new SelectableText(entries.join(QLatin1Char('\n')), Fonts::monospaced(10.5), Theme::textSecondary(),
                                Qt::AlignLeft, 2, nullptr);
    });
    column->addWidget(m_environment);
  } else {
    // Arguments without an environment: the environment could not be read.
    auto* missing = new SelectableText(QStringLiteral("Environment: ") + m_unavailable, Fonts::system(11.5),
                                       Theme::textSecondary(), Qt::AlignLeft, 0, block);
    column->addWidget(missing);
  }
  addRow(block);
}
