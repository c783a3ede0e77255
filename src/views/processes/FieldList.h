#pragma once

#include <QString>
#include <QWidget>

#include "models/SearchField.h"

class ProcessListViewModel;
class TextBlock;

// The "Search fields" panel of the empty state when the search names an unknown field: every
// field with its description and example, the closest one highlighted; a click on a row puts
// that field in place of the unknown one in the search text.
class FieldList : public QWidget {
  Q_OBJECT
 public:
  FieldList(ProcessListViewModel& model, const QString& unknown, QWidget* parent = nullptr);

  const QString& unknown() const { return m_unknown; }
  std::optional<SearchField> closest() const { return m_closest; }

  static TextBlock* section(const QString& title);
  QWidget* row(SearchField field, bool isClosest);

  // The views of the other tabs a field applies to ("Ports", "Ports, Launch", "Triage"); empty
  // for process fields.
  static QString otherViews(SearchField field);

 private:
  ProcessListViewModel& m_model;
  QString m_unknown;
  std::optional<SearchField> m_closest;
};
