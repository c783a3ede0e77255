#pragma once

#include <QScrollArea>

class QVBoxLayout;
class SettingsSection;

// A page of the settings window: a 680-wide scrolling column of sections on the app background,
// of a height each page gives.
class SettingsPage : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kWidth = 680;

  explicit SettingsPage(int height, QWidget* parent = nullptr);

  int pageHeight() const { return m_height; }
  void addSection(QWidget* section);  // a section, or any block such as a callout
  QWidget* content() const { return m_content; }

 private:
  int m_height;
  QWidget* m_content;
  QVBoxLayout* m_column;
};
