/*
 * Lists a process below its ancestors, one indented line each. The store's byPidChanged signal
 * leads to follow(), which fetches the chain again and calls build() when a visible part of it
 * differs. A click on an ancestor goes out through the select callback.
 */
#include "views/inspector/ParentChainSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/LinkButton.h"
#include "views/inspector/MessageRow.h"
#include "views/kit/Fonts.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"
#include "views/kit/PlainText.h"

namespace {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // By default QLabel guesses the format, so a process name that looks like HTML would be rendered
  // as markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

// What a line shows; the rows are rebuilt only when this changes.
bool sameLines(const QList<ProcessEntry>& a, const QList<ProcessEntry>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].pid != b[i].pid || a[i].name != b[i].name || a[i].path != b[i].path) return false;
  }
  return true;
}

}  // namespace

ParentChainSection::ParentChainSection(ProcessListViewModel& model, qint32 pid, const QString& title,
                                       std::function<void(qint32)> select, QWidget* parent)
    : InspectorSection(title, std::nullopt, parent), m_store(model), m_pid(pid), m_select(std::move(select)) {
  // The section keeps a reference to the model, which therefore has to outlive it. The connection
  // ends with the section, its context object.
  connect(&m_store, &ProcessListViewModel::byPidChanged, this, [this] { follow(); });
  follow();
}

int ParentChainSection::indent(int index) { return index < 1 ? 0 : std::min(index - 1, 7) * 12; }

void ParentChainSection::follow() {
  const QList<ProcessEntry> chain = m_store.parentChain(m_pid);
  if (m_built && sameLines(chain, m_chain)) {
    // Nothing visible changed, but chain() should still return the fresh entries with their other
    // fields.
    m_chain = chain;
    return;
  }
  m_chain = chain;
  build();
}

void ParentChainSection::build() {
  m_built = true;
  clearRows();
  if (m_chain.isEmpty()) {
    addRow(new MessageRow(QStringLiteral("Process exited"), Theme::textSecondary()));
    return;
  }
  auto* block = new QWidget;
  auto* lines = new QVBoxLayout(block);
  lines->setContentsMargins(14, 9, 14, 9);
  lines->setSpacing(6);
  for (int i = 0; i < m_chain.size(); ++i) {
    const ProcessEntry& element = m_chain[i];
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    if (i >= 1) {
      if (const int inset = indent(i); inset > 0) line->addSpacing(inset);
      line->addWidget(new SymbolView(QStringLiteral("arrow.turn.down.right"), Theme::textTertiary(), 11, block));
    }
    line->addWidget(new ProcessIcon(element, 14, 4, block));
    // The process itself is a bold label; its ancestors become links.
    if (element.pid == m_pid) {
      line->addWidget(plainLabel(isolatedText(element.name), Fonts::system(12, QFont::DemiBold), Theme::textPrimary(), block));
    } else {
      auto* link = new LinkButton(element.name, block);
      // Copied for the click handler, because element refers into m_chain, which follow()
      // replaces.
      const qint32 target = element.pid;
      connect(link, &QAbstractButton::clicked, this, [this, target] {
        if (m_select) m_select(target);
      });
      line->addWidget(link);
    }
    line->addWidget(plainLabel(QString::number(element.pid), Fonts::monospaced(12), Theme::textTertiary(), block));
    line->addStretch(1);
    lines->addLayout(line);
  }
  addRow(block);
}
