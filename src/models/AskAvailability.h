#pragma once

#include <QString>

#include "models/AskBackend.h"

// The resolved state of the chosen back-end: a tool ready to run, unavailable with texts
// that say why, missing, or the on-device engine.
struct AskAvailability {
  enum class Kind { ready, unavailable, missing, local };

  Kind kind = Kind::missing;
  AskBackend backend = AskBackend::claude;  // ready
  QString path;                             // ready: the executable to run
  QString title;                            // unavailable
  QString detail;                           // unavailable
  LocalEngine engine = LocalEngine::apple;  // local

  static AskAvailability ready(AskBackend backend, const QString& path) {
    AskAvailability a;
    a.kind = Kind::ready;
    a.backend = backend;
    a.path = path;
    return a;
  }
  static AskAvailability unavailable(const QString& title, const QString& detail) {
    AskAvailability a;
    a.kind = Kind::unavailable;
    a.title = title;
    a.detail = detail;
    return a;
  }
  static AskAvailability missing() { return {}; }
  static AskAvailability local(LocalEngine engine) {
    AskAvailability a;
    a.kind = Kind::local;
    a.engine = engine;
    return a;
  }

  // Compared by case and the payload of that case only.
  friend bool operator==(const AskAvailability& a, const AskAvailability& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::ready: return a.backend == b.backend && a.path == b.path;
      case Kind::unavailable: return a.title == b.title && a.detail == b.detail;
      case Kind::missing: return true;
      case Kind::local: return a.engine == b.engine;
    }
    return false;
  }
};
