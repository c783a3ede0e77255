#pragma once

#include <QString>

// User id to account name, cached for the life of the process (the decimal uid when there is
// no account, cached too). Safe on any thread.
namespace UserNames {
QString name(quint32 uid);
}
