#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "models/SearchField.h"

class ProcessListViewModel;

// The banner between the process table's header and its rows while the search names a field
// that does not exist: which one, what was searched instead, the closest real field as a
// one-click fix, and Dismiss. It hides itself (takes no space) when there is nothing to say or
// it was dismissed for the current text; the host must not show or hide it.
class ProcessQueryWarning : public QWidget {
  Q_OBJECT
 public:
  // `width` fixes the banner's width; none lets it take the full width.
  explicit ProcessQueryWarning(ProcessListViewModel& model, std::optional<int> width = std::nullopt,
                               QWidget* parent = nullptr);

  bool hasWarning() const { return m_hasWarning; }
  const std::optional<QString>& dismissedFor() const { return m_dismissedFor; }
  void dismiss();

  // The token of `text` that carries the unknown field, as typed without its double quotes;
  // the name in lower case and ":" when no token does.
  static QString token(const QString& unknown, const QString& text);

  // `text` with every key `unknown:` (any case, at the start or after white space, a leading
  // "-" kept) replaced by the field's; the text unchanged when nothing fits.
  static QString replacingFieldKey(const QString& text, const QString& unknown, SearchField field);
  // The same on the store's search text.
  static void replaceFieldKey(ProcessListViewModel& model, const QString& unknown, SearchField field);

 protected:
  bool event(QEvent* event) override;

 private:
  void rebuild();
  void applyVisibility();

  ProcessListViewModel& m_model;
  std::optional<int> m_width;
  std::optional<QString> m_dismissedFor;
  QWidget* m_banner = nullptr;
  bool m_hasWarning = false;
};
