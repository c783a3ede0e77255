/*
 * Builds answer blocks, one factory per kind, each filling only the fields its kind uses.
 */
#include "models/AskBlock.h"

namespace {

// Every other field keeps its default. Equality compares all fields, so a stray value in an unused
// one would make two otherwise equal blocks differ.
AskBlock ofKind(AskBlock::Kind kind) {
  AskBlock block;
  block.kind = kind;
  return block;
}

}  // namespace

AskBlock AskBlock::makeParagraph(const QString& text) {
  AskBlock block = ofKind(Kind::paragraph);
  block.text = text;
  return block;
}

AskBlock AskBlock::makeHeading(const QString& text) {
  AskBlock block = ofKind(Kind::heading);
  block.text = text;
  return block;
}

AskBlock AskBlock::makeList(const QStringList& items, bool ordered) {
  AskBlock block = ofKind(Kind::list);
  block.items = items;
  block.ordered = ordered;
  return block;
}

AskBlock AskBlock::makeCode(const QString& text) {
  AskBlock block = ofKind(Kind::code);
  block.text = text;
  return block;
}

AskBlock AskBlock::makeTable(const QStringList& header, const QList<QStringList>& rows) {
  AskBlock block = ofKind(Kind::table);
  block.header = header;
  block.rows = rows;
  return block;
}

AskBlock AskBlock::makeMarker(const AskMarker& marker) {
  AskBlock block = ofKind(Kind::marker);
  block.marker = marker;
  return block;
}
