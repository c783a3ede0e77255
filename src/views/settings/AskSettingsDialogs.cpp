/*
 * Runs a blocking file dialog and turns its outcome into an optional path.
 */
#include "views/settings/AskSettingsDialogs.h"

#include <QFileDialog>

std::optional<QString> AskSettingsDialogs::chooseExecutable(QWidget* parent, const QString& title,
                                                            const QString& startFolder) {
  QFileDialog dialog(parent, title, startFolder);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  dialog.setOption(QFileDialog::DontUseNativeDialog, false);
  // Cancelling and accepting without a selection give the same empty result; first() needs a
  // non-empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}
