#pragma once

#include <QObject>

#include "views/settings/SettingsSwitch.h"

// Binds a switch to a Boolean field of a store both ways: a click writes the field, a change of
// the field moves the switch. After a write the switch shows what the store kept, so a store
// that refuses the change turns the switch back.
template <typename Store, typename Signal>
void bindSwitch(SettingsSwitch* toggle, Store* store, bool (Store::*get)() const, void (Store::*set)(bool),
                Signal changed) {
  toggle->setChecked((store->*get)());
  QObject::connect(toggle, &QAbstractButton::clicked, store, [toggle, store, get, set](bool on) {
    (store->*set)(on);
    toggle->setChecked((store->*get)());
  });
  QObject::connect(store, changed, toggle, [toggle, store, get] { toggle->setChecked((store->*get)()); });
}
