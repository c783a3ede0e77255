#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/RawValue.h"

// How the process and port tables fold their rows. The raw value is the menu word.
enum class GroupMode { none, app, ancestor };

QString toRaw(GroupMode mode);
template <>
std::optional<GroupMode> fromRaw<GroupMode, QString>(const QString& raw);

// Every case, in menu order.
QList<GroupMode> allGroupModes();
