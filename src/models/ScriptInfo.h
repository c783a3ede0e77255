#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "models/SharedValue.h"
#include "models/SignatureInfo.h"

// What a packaged interpreter runs: the script file its arguments name, or code given on its
// command line (-c, -e), which no file holds.
struct ScriptInfo {
  enum class Kind { file, inlineCode };
  Kind kind = Kind::file;
  QString interpreter;  // the interpreter's image, as the process's path names it
  // The script as the process sees it (relative names taken from its working folder, links
  // followed inside its root); for inline code the option that gave it ("-c", "-e").
  QString path;
  // The package verdict of the file; for inline code kind unsigned (no package holds it).
  SignatureInfo signature;

  bool isInline() const { return kind == Kind::inlineCode; }
  bool operator==(const ScriptInfo&) const = default;
};

size_t qHash(const ScriptInfo& script, size_t seed = 0);

// What a process entry carries of its script (most carry none).
using ScriptRef = SharedValue<ScriptInfo>;

// Why inline code is not verified, as the detail says it.
QString inlineCodeReason();
