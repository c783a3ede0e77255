#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/RawValue.h"

// The user's choice of back-end for Ask; the raw value is the case name.
enum class AskBackendChoice { apple, claude, codex };

// A command-line back-end. Its raw value is the executable's name, the suffix of its
// custom-path key and the first word of its provider label.
enum class AskBackend { claude, codex };

// The model option of the claude tool; cliDefault (raw value empty) passes no model.
enum class ClaudeModel { cliDefault, sonnet, opus, haiku };

// An on-device engine.
enum class LocalEngine { apple };

// The on-device model's status, numbered in this order.
enum class AppleModelStatus { available = 0, unsupportedSystem, unsupportedDevice, appleIntelligenceOff, modelNotReady };

QString toRaw(AskBackendChoice choice);
QString toRaw(AskBackend backend);
QString toRaw(ClaudeModel model);
QString toRaw(LocalEngine engine);

template <>
std::optional<AskBackendChoice> fromRaw<AskBackendChoice, QString>(const QString& raw);
template <>
std::optional<AskBackend> fromRaw<AskBackend, QString>(const QString& raw);
template <>
std::optional<ClaudeModel> fromRaw<ClaudeModel, QString>(const QString& raw);
template <>
std::optional<LocalEngine> fromRaw<LocalEngine, QString>(const QString& raw);

// Every case, in table order.
QList<AskBackendChoice> allAskBackendChoices();
QList<AskBackend> allAskBackends();
QList<ClaudeModel> allClaudeModels();

// A choice of claude or codex names the tool of the same name; apple names none.
std::optional<AskBackend> commandLineBackend(AskBackendChoice choice);
