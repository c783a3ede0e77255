#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/RawValue.h"

// The fields of the search language; the raw value is the field name. Declaration order is the
// order of every field listing.
enum class SearchField { pid, user, name, path, port, sig, proto, state, rule, severity, exposed, listening, root };

QString toRaw(SearchField field);
template <>
std::optional<SearchField> fromRaw<SearchField, QString>(const QString& raw);

QString description(SearchField field);
QString example(SearchField field);

namespace SearchFields {

// All thirteen fields in declaration order.
const QList<SearchField>& allCases();
// Every field that tests something on a process: all but proto, state, rule and severity.
const QList<SearchField>& processFields();
// exposed, listening and root take yes/no values.
bool isYesNo(SearchField field);

// The field nearest to a mistyped name (edit distance at most 2), or none. The nearest over all
// fields wins; a preferred field wins only among fields at the same distance.
std::optional<SearchField> closest(const QString& to, const QList<SearchField>& preferring);

// Classic Levenshtein distance over characters, exact comparison.
int levenshtein(const QString& a, const QString& b);

}  // namespace SearchFields
