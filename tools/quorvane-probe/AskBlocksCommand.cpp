// quorvane-probe ask-blocks FILE: the blocks of an answer as JSON.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "AskText.h"
#include "ProbeCommand.h"
#include "models/AskMarkup.h"

namespace {

// The switch has no default, so a compiler can warn when a new kind is left out. A value outside
// the cases falls through to an empty name.
QString kindName(AskMarker::Kind kind) {
  switch (kind) {
    case AskMarker::Kind::pid: return QStringLiteral("pid");
    case AskMarker::Kind::port: return QStringLiteral("port");
    case AskMarker::Kind::processes: return QStringLiteral("processes");
    case AskMarker::Kind::ports: return QStringLiteral("ports");
    case AskMarker::Kind::topCPU: return QStringLiteral("top-cpu");
    case AskMarker::Kind::topMemory: return QStringLiteral("top-memory");
    case AskMarker::Kind::portStates: return QStringLiteral("port-states");
  }
  return {};
}

// Pids and ports share the one "values" array, pids first, and "kind" tells a reader which they
// are. A port marker for 8080 gives kind "port" and values [8080]; a marker with neither gives an
// empty array.
QJsonObject markerJson(const AskMarker& marker) {
  QJsonArray values;
  for (const qint32 pid : marker.pids) values.append(pid);
  for (const quint16 port : marker.ports) values.append(port);
  return QJsonObject{{QStringLiteral("kind"), kindName(marker.kind)}, {QStringLiteral("values"), values}};
}

// "type" decides which other keys are present: each kind writes just the fields it uses, so a
// reader must look at it first.
QJsonObject blockJson(const AskBlock& block) {
  switch (block.kind) {
    case AskBlock::Kind::paragraph:
      return {{QStringLiteral("type"), QStringLiteral("paragraph")}, {QStringLiteral("text"), block.text}};
    case AskBlock::Kind::heading:
      return {{QStringLiteral("type"), QStringLiteral("heading")}, {QStringLiteral("text"), block.text}};
    case AskBlock::Kind::code:
      return {{QStringLiteral("type"), QStringLiteral("code")}, {QStringLiteral("text"), block.text}};
    case AskBlock::Kind::list:
      return {{QStringLiteral("type"), QStringLiteral("list")},
              {QStringLiteral("items"), QJsonArray::fromStringList(block.items)},
              {QStringLiteral("ordered"), block.ordered}};
    // The braces give rows a scope of its own; without them the jump to the marker case would
    // cross its initialisation, which C++ rejects.
    case AskBlock::Kind::table: {
      QJsonArray rows;
      for (const QStringList& row : block.rows) rows.append(QJsonArray::fromStringList(row));
      return {{QStringLiteral("type"), QStringLiteral("table")},
              {QStringLiteral("header"), QJsonArray::fromStringList(block.header)},
              {QStringLiteral("rows"), rows}};
    }
    case AskBlock::Kind::marker:
      return {{QStringLiteral("type"), QStringLiteral("marker")}, {QStringLiteral("marker"), markerJson(block.marker)}};
  }
  return {};
}

// Returns 2 for a wrong command line, 1 when the answer cannot be read and 0 once the blocks are
// printed. An answer without blocks still prints an empty array, so the output stays valid JSON.
int run(const QStringList& args) {
  const QString name = QStringLiteral("ask-blocks");
  QStringList positional;
  QHash<QString, QString> values;
  // Both option lists are empty because this command takes a file and nothing else.
  if (!AskText::parse(name, args, {}, {}, positional, values)) return 2;
  if (positional.size() != 1) {
    probeErr(QStringLiteral("ask-blocks: give one answer file\n"));
    return 2;
  }
  const std::optional<QString> answer = AskText::read(name, positional.first());
  if (!answer) return 1;
  QJsonArray blocks;
  for (const AskBlock& block : AskMarkup::blocks(*answer)) blocks.append(blockJson(block));
  probeOut(QJsonDocument(blocks).toJson(QJsonDocument::Indented));
  return 0;
}

// Constructed during static initialisation; run is local to this file, so this object is what
// hands it to the probe.
const ProbeRegistration registration({QStringLiteral("ask-blocks"), QStringLiteral("FILE"), run});

}  // namespace
