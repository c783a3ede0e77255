#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

// The views quorvane-shot can render. To add one, register it in a .cpp of this folder:
//   [[maybe_unused]] const bool registered = ShotRegistry::add({"name", "what it shows", [] { return new …; }});
struct ShotView {
  QString name;
  QString summary;
  std::function<QWidget*()> make;  // a new top-level widget; the tool sizes and deletes it
};

namespace ShotRegistry {

bool add(ShotView view);
QList<ShotView> all();  // sorted by name
const ShotView* find(const QString& name);

}  // namespace ShotRegistry
