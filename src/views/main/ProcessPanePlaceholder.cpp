/*
 * Shows three lines of text about the store's selected process. A new selection and a new process
 * table both lead to follow(), which looks the pid up again and rewrites all three labels, so no
 * process data is held between calls.
 */
#include "views/main/ProcessPanePlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

QLabel* plainLabel(const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Names and paths come from the system; left to detect the format itself, a label could render
  // one that holds tags as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

ProcessPanePlaceholder::ProcessPanePlaceholder(ProcessListViewModel& model, QWidget* parent)
    : QWidget(parent), m_store(model) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgPanel());
  setPalette(palette);

  m_name = plainLabel(Fonts::system(16, QFont::DemiBold), Theme::textPrimary(), this);
  m_pid = plainLabel(Fonts::monospaced(12), Theme::textSecondary(), this);
  m_path = plainLabel(Fonts::monospaced(12), Theme::textSecondary(), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 18);
  layout->setSpacing(6);
  layout->addWidget(m_name);
  layout->addWidget(m_pid);
  layout->addWidget(m_path);
  layout->addStretch();

  connect(&m_store, &ProcessListViewModel::selectionChanged, this, [this] { follow(); });
  connect(&m_store, &ProcessListViewModel::byPidChanged, this, [this] { follow(); });
  follow();
}

void ProcessPanePlaceholder::follow() {
  const std::optional<qint32> pid = m_store.selection();
  // No selection and a pid that has left the table both end in cend(), so one test below empties
  // the labels for either case.
  const auto it = pid ? m_store.byPid().constFind(*pid) : m_store.byPid().cend();
  if (it == m_store.byPid().cend()) {
    m_name->clear();
    m_pid->clear();
    m_path->clear();
    return;
  }
  m_name->setText(it->name);
  m_pid->setText(QStringLiteral("PID ") + QString::number(it->pid));
  // A process whose path is not known gets an empty line.
  m_path->setText(it->path.value_or(QString()));
}

QString ProcessPanePlaceholder::nameText() const { return m_name->text(); }
QString ProcessPanePlaceholder::pidText() const { return m_pid->text(); }
QString ProcessPanePlaceholder::pathText() const { return m_path->text(); }
