#pragma once

#include <QByteArray>

#include "platform/PropertyList.h"

// A "bplist00" list read with every length checked; at most nodeBudget objects are visited
// (a shared object counts once per reference).
PropertyList::Parsed parseBinaryPropertyList(const QByteArray& bytes, qsizetype nodeBudget);
