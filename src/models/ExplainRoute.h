#pragma once

#include <QString>
#include <optional>

#include "models/AskBackend.h"

// How an explanation is produced: a command-line tool, nothing (and why), or the on-device model.
struct ExplainRoute {
  enum class Kind { cli, blocked, onDevice };
  Kind kind = Kind::onDevice;
  AskBackend backend = AskBackend::claude;  // cli
  QString path;                             // cli
  std::optional<QString> model;             // cli
  double timeout = 0;                       // cli, seconds
  QString message;                          // blocked

  static ExplainRoute cli(AskBackend backend, const QString& path, const std::optional<QString>& model, double timeout) {
    return {Kind::cli, backend, path, model, timeout, {}};
  }
  static ExplainRoute blocked(const QString& message) { return {Kind::blocked, {}, {}, {}, 0, message}; }
  static ExplainRoute onDevice() { return {}; }

  bool operator==(const ExplainRoute&) const = default;
};

// The on-device model's state for Explain.
struct ExplainAvailability {
  enum class Kind { blocked, available, appleIntelligenceOff, modelDownloading, unsupportedDevice, unsupportedSystem };
  Kind kind = Kind::unsupportedSystem;
  QString message;  // blocked
  bool operator==(const ExplainAvailability&) const = default;
};

// One explanation's result: the text to keep, or the text to show instead.
struct ExplainOutcome {
  bool accepted = false;
  QString text;
  static ExplainOutcome accept(const QString& text) { return {true, text}; }
  static ExplainOutcome fail(const QString& text) { return {false, text}; }
  bool operator==(const ExplainOutcome&) const = default;
};
