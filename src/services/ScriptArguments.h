#pragma once

#include <QString>
#include <QStringList>

// How an interpreter reads its command line: which word names the script it runs, or whether it
// was given its code inline. Pure.
namespace ScriptArguments {

// True when the program's file name is an interpreter's (python3.11, perl, sh, node, java, …).
bool isInterpreter(const QString& program);

struct Reading {
  enum class Kind {
    none,        // no script: an interactive interpreter, code on its input, a class name
    file,        // `word` names the script file (relative to the working folder when not absolute)
    inlineCode,  // `word` is the option that gave the code (-c, -e, --eval, -m)
  };
  Kind kind = Kind::none;
  QString word;
};

// The interpreter is `program` (what runs: the process's image, ExecStart='s path) when given,
// else argv[0], which the caller may have set to anything. Options are read as that interpreter
// reads them: an option's argument is never taken for the script.
Reading read(const QStringList& argv, const QString& program = QString());

}  // namespace ScriptArguments
