#pragma once

#include <QString>
#include <memory>
#include <optional>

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

// What a process entry carries of its script: shared between refreshes and lists (most entries
// carry none), compared by value.
class ScriptRef {
 public:
  ScriptRef() = default;
  explicit ScriptRef(ScriptInfo info) : m_info(std::make_shared<const ScriptInfo>(std::move(info))) {}

  explicit operator bool() const { return bool(m_info); }
  const ScriptInfo& operator*() const { return *m_info; }
  const ScriptInfo* operator->() const { return m_info.get(); }
  const ScriptInfo* get() const { return m_info.get(); }

  bool operator==(const ScriptRef& other) const {
    if (m_info == other.m_info) return true;
    return m_info && other.m_info && *m_info == *other.m_info;
  }

 private:
  std::shared_ptr<const ScriptInfo> m_info;
};

// Why inline code is not verified, as the detail says it.
QString inlineCodeReason();
