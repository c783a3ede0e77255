#pragma once

#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class SettingsHelper;

// One labelled row of a group: the title (with an optional symbol), an optional helper line and
// extra content on the leading side, the controls on the trailing side.
class SettingsRow : public QWidget {
  Q_OBJECT
 public:
  SettingsRow(const QString& title, const std::optional<QString>& helper = std::nullopt, int indent = 0,
              const std::optional<QString>& symbol = std::nullopt, QWidget* parent = nullptr);

  void addControl(QWidget* control);
  void setHelper(const std::optional<QString>& helper);
  // Replaces the extra content (nullptr: none). The row owns it.
  void setExtra(QWidget* extra);

  QString title() const;
  std::optional<QString> helper() const;
  QWidget* extra() const { return m_extra; }
  QLabel* titleLabel() const { return m_title; }

 private:
  QLabel* m_title;
  SettingsHelper* m_helper;
  QVBoxLayout* m_text;
  QHBoxLayout* m_controls;
  QWidget* m_extra = nullptr;
};
