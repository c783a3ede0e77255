#pragma once

#include <QString>

// The errors of the on-device back-end, with their user texts.
struct OnDeviceError {
  enum class Kind { unavailable, emptyAnswer };
  Kind kind = Kind::unavailable;
  QString message;  // unavailable

  static OnDeviceError unavailable(const QString& message) { return {Kind::unavailable, message}; }
  static OnDeviceError emptyAnswer() { return {Kind::emptyAnswer, {}}; }

  QString text() const;
  friend bool operator==(const OnDeviceError&, const OnDeviceError&) = default;
};

// A failure reported by a language model itself; only the context overflow is told apart.
struct LanguageModelError {
  enum class Kind { exceededContextWindowSize, other };
  Kind kind = Kind::other;
  QString description;  // the model's own words, shown as they are

  friend bool operator==(const LanguageModelError&, const LanguageModelError&) = default;
};
