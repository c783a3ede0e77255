#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "models/AskMarker.h"

// One block of a parsed answer. The fields that matter depend on the kind:
// paragraph, heading and code use `text`; list uses `items` and `ordered`; table uses `header`
// and `rows` (a row may have another cell count than the header); marker uses `marker`.
struct AskBlock {
  enum class Kind { paragraph, heading, list, code, table, marker };

  Kind kind = Kind::paragraph;
  QString text;
  QStringList items;
  bool ordered = false;
  QStringList header;
  QList<QStringList> rows;
  AskMarker marker;

  static AskBlock makeParagraph(const QString& text);
  static AskBlock makeHeading(const QString& text);
  static AskBlock makeList(const QStringList& items, bool ordered);
  static AskBlock makeCode(const QString& text);
  static AskBlock makeTable(const QStringList& header, const QList<QStringList>& rows);
  static AskBlock makeMarker(const AskMarker& marker);

  bool operator==(const AskBlock&) const = default;
};
