/*
 * Holds the search language's field names, descriptions and examples in one table, and answers
 * lookups in both directions from it. Lookup by field uses the enumeration value as an index,
 * lookup by name scans the rows. For a name that matches no row, an edit distance over the same
 * names finds the nearest field.
 */
#include "models/SearchField.h"

#include <algorithm>
#include <array>

namespace {

struct FieldText {
  SearchField field;
  const char* raw;
  const char* description;
  const char* example;
};

// Rows must follow the declaration order of SearchField, because textOf indexes by the enumeration
// value. A new field needs its row at the same position and a larger array size, else every later
// field gets the wrong texts.
constexpr std::array<FieldText, 13> kFields{{
    {SearchField::pid, "pid", "Exact process ID", "pid:44982"},
    {SearchField::user, "user", "User name contains", "user:root"},
    {SearchField::name, "name", "Process name contains", "name:\"Web Content\""},
    {SearchField::path, "path", "Executable path contains, ~ expands", "path:~/Downloads"},
    {SearchField::port, "port", "Listening port", "port:3000"},
    {SearchField::sig, "sig", "Package origin (package: a distribution package; none: no package)", "sig:none"},
    {SearchField::proto, "proto", "Protocol", "proto:udp"},
    {SearchField::state, "state", "Socket or unit state", "state:listen"},
    {SearchField::rule, "rule", "Finding rule", "rule:exposedListener"},
    {SearchField::severity, "severity", "Finding severity", "severity:critical"},
    {SearchField::exposed, "exposed", "Listens beyond localhost", "exposed:yes"},
    {SearchField::listening, "listening", "Has a listening port", "listening:yes"},
    {SearchField::root, "root", "Runs as root", "root:no"},
}};

const FieldText& textOf(SearchField field) { return kFields[static_cast<size_t>(field)]; }

}  // namespace

QString toRaw(SearchField field) { return QString::fromLatin1(textOf(field).raw); }

// The comparison is exact, so callers lower the case of typed names first.
template <>
std::optional<SearchField> fromRaw<SearchField, QString>(const QString& raw) {
  for (const auto& entry : kFields)
    if (raw == QLatin1String(entry.raw)) return entry.field;
  return std::nullopt;
}

QString description(SearchField field) { return QString::fromLatin1(textOf(field).description); }
QString example(SearchField field) { return QString::fromLatin1(textOf(field).example); }

namespace SearchFields {

const QList<SearchField>& allCases() {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const QList<SearchField> all = [] {
    QList<SearchField> list;
    for (const auto& entry : kFields) list.append(entry.field);
    return list;
  }();
  return all;
}

const QList<SearchField>& processFields() {
  static const QList<SearchField> fields{SearchField::pid,  SearchField::user,    SearchField::name,
                                         SearchField::path, SearchField::port,    SearchField::sig,
                                         SearchField::exposed, SearchField::listening, SearchField::root};
  return fields;
}

bool isYesNo(SearchField field) {
  return field == SearchField::exposed || field == SearchField::listening || field == SearchField::root;
}

// Works in two steps: first the smallest distance over all fields, then the field that has it.
// "prot" is one edit from "proto" and two from "port", so proto is returned even when only port is
// preferred.
std::optional<SearchField> closest(const QString& to, const QList<SearchField>& preferring) {
  const QString name = to.toLower();
  constexpr int kReach = 2;
  // One above the reach, so it stands for "nothing near enough" until a field comes closer.
  int best = kReach + 1;
  for (SearchField field : allCases()) best = std::min(best, levenshtein(name, toRaw(field)));
  if (best > kReach) return std::nullopt;
  // Several fields can be equally near; a preferred one wins, else the first declared.
  for (SearchField field : preferring)
    if (levenshtein(name, toRaw(field)) == best) return field;
  for (SearchField field : allCases())
    if (levenshtein(name, toRaw(field)) == best) return field;
  return std::nullopt;
}

int levenshtein(const QString& a, const QString& b) {
  // Compared as whole code points, so a character stored as a surrogate pair counts as one edit.
  const QList<uint> s = a.toUcs4();
  const QList<uint> t = b.toUcs4();
  if (s.isEmpty()) return int(t.size());
  if (t.isEmpty()) return int(s.size());
  // Two rows are enough: previous[j] is the distance from the first i - 1 characters of s to the
  // first j of t, and current is the row being filled.
  QList<int> previous(t.size() + 1);
  QList<int> current(t.size() + 1);
  for (qsizetype j = 0; j <= t.size(); ++j) previous[j] = int(j);
  for (qsizetype i = 1; i <= s.size(); ++i) {
    current[0] = int(i);
    for (qsizetype j = 1; j <= t.size(); ++j) {
      const int cost = s[i - 1] == t[j - 1] ? 0 : 1;
      // The cheapest of dropping a character of s, inserting one of t, or keeping or replacing the
      // pair. Swapped letters cost two: "prot" to "port" is 2.
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
    }
    // The finished row becomes previous, which is why the result is read from there after the last
    // round.
    std::swap(previous, current);
  }
  return previous[t.size()];
}

}  // namespace SearchFields
