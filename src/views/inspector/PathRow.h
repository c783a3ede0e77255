#pragma once

#include <QWidget>
#include <optional>

#include "models/ProcessEntry.h"

class IconButton;
class QLabel;
class SelectableText;

// A file path under a title, with buttons that show the file in the file manager and copy the
// path; without a path, the caller's placeholder in the tertiary colour and no buttons. The file
// manager's button is there only while the path is revealable (RevealablePath): given the image a
// process runs, the path must lead to it.
class PathRow : public QWidget {
  Q_OBJECT
 public:
  PathRow(const QString& title, const std::optional<QString>& path, const QString& placeholder,
          const std::optional<ImageIdentity>& image = std::nullopt, QWidget* parent = nullptr);

  QString title() const;
  const std::optional<QString>& path() const { return m_path; }
  // What the path line shows: the path or the placeholder.
  SelectableText* pathText() const { return m_text; }
  IconButton* revealButton() const { return m_reveal; }  // null without a revealable path
  IconButton* copyButton() const { return m_copy; }      // null without a path

 private:
  std::optional<QString> m_path;
  QLabel* m_title = nullptr;
  SelectableText* m_text = nullptr;
  IconButton* m_reveal = nullptr;
  IconButton* m_copy = nullptr;
};
