#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>

#include "viewmodels/StoreTypes.h"

class IconButton;
class ProcessListViewModel;
class QLineEdit;
class QTimer;

// The title bar's search field, bound to the store's one search text: the mode's placeholder
// (or, while focused and empty, a rotating hint), a fixed-width face for field searches, the
// result count of the Processes view and a clear button.
class TitleSearchField : public QWidget {
  Q_OBJECT
 public:
  explicit TitleSearchField(ProcessListViewModel& model, QWidget* parent = nullptr);

  // The hints the focused empty field rotates through: only terms that can find something in
  // the mode's view.
  static const QStringList& searchHints(AppMode mode);
  // Whether the mode's view searches at all (Ask does not: the field is disabled and empty there).
  static bool searchApplies(AppMode mode);
  static QString placeholder(AppMode mode);
  // "Fields: " and every field's example, then how terms combine.
  static QString searchHelp();
  static bool searchUsesFields(const QString& text);
  // "0 results", "1 result", "12 results".
  static QString resultCountText(int count);

  // The number of visible processes in the Processes view; none elsewhere.
  void setResultCount(std::optional<int> count);
  // Whether the count badge shows now (a count was given and the trimmed search is not empty).
  bool showsResultCount() const;
  QString resultCountLabel() const;
  bool showsClearButton() const;
  // What stands behind the empty field: the placeholder, "Try" and a hint, or nothing.
  QString shownPlaceholder() const;
  int hintIndex() const { return m_hintIndex; }
  bool isHintRunning() const;

  // Focus with the caret after the last character.
  void focusAtEnd();
  // Focus with the whole text selected, so typing replaces it (Find).
  void focusSelectingAll();
  QLineEdit* lineEdit() const { return m_edit; }
  IconButton* clearButton() const { return m_clear; }

  QSize sizeHint() const override { return {420, 28}; }
  QSize minimumSizeHint() const override { return {160, 28}; }

 Q_SIGNALS:
  // Escape in an empty field: the focus should go back to the view.
  void leaveRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class CountBadge;

  void follow();
  void restartHints();
  bool handleEscape();
  QString currentHint() const;

  ProcessListViewModel& m_store;
  QLineEdit* m_edit = nullptr;
  CountBadge* m_count = nullptr;
  IconButton* m_clear = nullptr;
  QTimer* m_hintTimer = nullptr;
  std::optional<int> m_resultCount;
  int m_hintIndex = 0;
  QString m_hintIdentity;
};
