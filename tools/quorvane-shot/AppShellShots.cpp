// The application shell: its icon at the sizes a desktop shows it, and the title bar's menu.
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

#include "ShotRegistry.h"
#include "views/kit/Theme.h"

namespace {

QWidget* appIcon() {
  auto* row = new QWidget;
  row->setAutoFillBackground(true);
  QPalette palette = row->palette();
  palette.setColor(QPalette::Window, Theme::bgPanel());
  row->setPalette(palette);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(24);
  const QIcon icon(QStringLiteral(":/quorvane.svg"));
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    auto* label = new QLabel;
    label->setPixmap(icon.pixmap(size, size));
    label->setAlignment(Qt::AlignBottom);
    layout->addWidget(label, 0, Qt::AlignBottom);
  }
  return row;
}

[[maybe_unused]] const bool registered =
    ShotRegistry::add({QStringLiteral("app-icon"), QStringLiteral("the application icon at 16 to 256 pixels"), appIcon});

}  // namespace
