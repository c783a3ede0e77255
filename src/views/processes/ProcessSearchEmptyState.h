#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "models/ProcessSearchDiagnosis.h"
#include "models/SearchQuery.h"

class FillingScrollArea;
class ProcessListViewModel;
class TextBlock;

// What the Processes view shows in place of its rows when a search or a filter leaves nothing
// to show: why, and one-click ways out. It reads the store's search text, filters and memoized
// diagnosis, and rebuilds itself when they change (while hidden, on the next show).
class ProcessSearchEmptyState : public QWidget {
  Q_OBJECT
 public:
  enum class Situation { hiddenByFilters, unknownField, plainMiss, structuredMiss };

  struct FieldHint {
    QString key;
    QString value;
    QString token() const { return key + value; }
  };

  explicit ProcessSearchEmptyState(ProcessListViewModel& model, QWidget* parent = nullptr);

  // Whether the process table shows this view: it has no rows, the store holds a process, and
  // the search (trimmed) is not empty or a process filter is on.
  static bool appliesTo(const ProcessListViewModel& model, bool tableHasRows);

  // The situation now shown, and the rule that picks it.
  Situation situation() const { return m_situation; }
  static Situation situation(const SearchQuery& query, const ProcessSearchDiagnosis& diagnosis);

  // Texts.
  static QString missTitle(const QString& searchText);
  static QString structuredTitle(const SearchQuery& query, const QString& searchText);
  static QString structuredSubtitle(const SearchQuery& query, const ProcessSearchDiagnosis& diagnosis);
  static QString display(const SearchTerm& term);
  static QString portMessage(const ProcessSearchDiagnosis::PortStatus& status, const SearchQuery& query);
  static QString hiddenTitle(const QString& searchText);
  static QString filterName(ProcessFilter filter);
  static const QList<FieldHint>& fieldHints();

  // The text styles of the empty state; the first three centre their lines.
  static TextBlock* title(const QString& text);
  static TextBlock* subtitle(const QString& text);
  static TextBlock* note(const QString& text);
  static TextBlock* sectionLabel(const QString& text);

  // What the buttons do.
  void clearSearch();
  void insert(const QString& token);
  void removeTerm(int index);
  void showHiddenMatches();
  void showMatch(const HiddenMatch& match);
  QList<ProcessFilter> activeFilters() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void storeChanged();
  void rebuild();

  QWidget* content(const SearchQuery& query);
  QWidget* plainMiss();
  QWidget* structuredMiss(const SearchQuery& query);
  QWidget* hiddenByFilters();
  QWidget* syntaxHints();
  QWidget* filterChip(ProcessFilter filter);
  QWidget* hiddenPreview();
  QWidget* termChip(const SearchTerm& term, int index, std::optional<int> matches);
  QWidget* suggestions(const SearchQuery& query);

  ProcessListViewModel& m_model;
  FillingScrollArea* m_frame;
  ProcessSearchDiagnosis m_diagnosis;
  Situation m_situation = Situation::plainMiss;
  // What the content was built from; equal inputs keep the content (and its hover and scroll).
  struct Shown {
    QString searchText;
    bool onlyMine = false;
    bool onlyListening = false;
    ProcessSearchDiagnosis diagnosis;
    bool operator==(const Shown&) const = default;
  };
  std::optional<Shown> m_shown;
  bool m_stale = true;
};
