#include "views/settings/AskSettingsDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "viewmodels/AskStore.h"

std::optional<QString> AskSettingsDialogs::chooseExecutable(QWidget* parent, const QString& title,
                                                            const QString& startFolder) {
  QFileDialog dialog(parent, title, startFolder);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  dialog.setOption(QFileDialog::DontUseNativeDialog, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void AskSettingsDialogs::confirmClear(AskStore& ask, QWidget* parent) {
  const auto count = std::count_if(ask.chats().begin(), ask.chats().end(), [](const ChatSummary& c) { return !c.pinned; });
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  box->setTextFormat(Qt::PlainText);
  box->setText(QStringLiteral("Clear chat history?"));
  if (count == 0)
    box->setInformativeText(QStringLiteral("Only pinned chats are saved, and they are kept."));
  else
    box->setInformativeText((count == 1 ? QStringLiteral("1 chat is") : QString::number(count) + QStringLiteral(" chats are")) +
                            QStringLiteral(" deleted from this Mac. This can't be undone."));
  QPushButton* clear = box->addButton(QStringLiteral("Clear History"), QMessageBox::DestructiveRole);
  clear->setEnabled(count > 0);
  clear->setAutoDefault(false);
  QPushButton* cancel = box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  QObject::connect(box, &QMessageBox::finished, &ask, [&ask, box, clear] {
    if (box->clickedButton() == clear) ask.clearHistory(true);
  });
  box->open();
}
