/*
 * Maps the back-end enums to their raw strings and back through one constant table per enum. Three
 * templates do the work for all of them: a lookup by value, a lookup by string and a listing. Row
 * order matters, since the listings follow it and the first row is the fallback when a value has
 * no row.
 */
#include "models/AskBackend.h"

#include <array>

namespace {

template <typename E>
struct RawName {
  E value;
  const char* raw;
};

// The array size must equal the number of rows: a larger size compiles, but leaves zeroed entries
// whose raw pointer is null.
constexpr std::array<RawName<AskBackendChoice>, 3> kChoices{{
    {AskBackendChoice::apple, "apple"},
    {AskBackendChoice::claude, "claude"},
    {AskBackendChoice::codex, "codex"},
}};
constexpr std::array<RawName<AskBackend>, 2> kBackends{{
    {AskBackend::claude, "claude"},
    {AskBackend::codex, "codex"},
}};
constexpr std::array<RawName<ClaudeModel>, 4> kClaudeModels{{
    {ClaudeModel::cliDefault, ""},
    {ClaudeModel::sonnet, "sonnet"},
    {ClaudeModel::opus, "opus"},
    {ClaudeModel::haiku, "haiku"},
}};
constexpr std::array<RawName<LocalEngine>, 1> kEngines{{{LocalEngine::apple, "apple"}}};

// A value without a row yields the first row's string, not an error, so a new enum case needs its
// row here.
template <typename E, std::size_t N>
QString rawOf(const std::array<RawName<E>, N>& table, E value) {
  for (const auto& entry : table)
    if (entry.value == value) return QString::fromLatin1(entry.raw);
  return QString::fromLatin1(table[0].raw);
}

// The match is exact and case-sensitive: "claude" finds a row, "Claude" gives nullopt, and the
// caller picks the default.
template <typename E, std::size_t N>
std::optional<E> valueOf(const std::array<RawName<E>, N>& table, const QString& raw) {
  for (const auto& entry : table)
    if (raw == QLatin1String(entry.raw)) return entry.value;
  return std::nullopt;
}

template <typename E, std::size_t N>
QList<E> valuesOf(const std::array<RawName<E>, N>& table) {
  QList<E> values;
  for (const auto& entry : table) values.append(entry.value);
  return values;
}

}  // namespace

QString toRaw(AskBackendChoice choice) { return rawOf(kChoices, choice); }
QString toRaw(AskBackend backend) { return rawOf(kBackends, backend); }
QString toRaw(ClaudeModel model) { return rawOf(kClaudeModels, model); }
QString toRaw(LocalEngine engine) { return rawOf(kEngines, engine); }

// An explicit specialization has to be declared before its first use, which the header does for
// these four.
template <>
std::optional<AskBackendChoice> fromRaw<AskBackendChoice, QString>(const QString& raw) {
  return valueOf(kChoices, raw);
}
template <>
std::optional<AskBackend> fromRaw<AskBackend, QString>(const QString& raw) {
  return valueOf(kBackends, raw);
}
template <>
std::optional<ClaudeModel> fromRaw<ClaudeModel, QString>(const QString& raw) {
  return valueOf(kClaudeModels, raw);
}
template <>
std::optional<LocalEngine> fromRaw<LocalEngine, QString>(const QString& raw) {
  return valueOf(kEngines, raw);
}

QList<AskBackendChoice> allAskBackendChoices() { return valuesOf(kChoices); }
QList<AskBackend> allAskBackends() { return valuesOf(kBackends); }
QList<ClaudeModel> allClaudeModels() { return valuesOf(kClaudeModels); }

std::optional<AskBackend> commandLineBackend(AskBackendChoice choice) {
  switch (choice) {
    case AskBackendChoice::claude: return AskBackend::claude;
    case AskBackendChoice::codex: return AskBackend::codex;
    // Leaves the switch for the nullopt below, as this choice runs no tool.
    case AskBackendChoice::apple: break;
  }
  return std::nullopt;
}
