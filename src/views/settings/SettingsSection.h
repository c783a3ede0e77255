#pragma once

#include <QWidget>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;
class SettingsHelper;

// A titled block of a page: the heading line with an optional trailing view, the content (as a
// rule one group) and an optional footnote.
class SettingsSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsSection(const QString& title, QWidget* parent = nullptr);

  void setContent(QWidget* content);
  void setTrailing(QWidget* trailing);
  void setFootnote(const std::optional<QString>& footnote);
  std::optional<QString> footnote() const;
  QString title() const { return m_title; }

 private:
  QString m_title;
  QVBoxLayout* m_column;
  QHBoxLayout* m_heading;
  SettingsHelper* m_footnote;
};
