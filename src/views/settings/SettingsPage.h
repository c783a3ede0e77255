#pragma once

#include <QScrollArea>

class QVBoxLayout;
class SettingsSection;

// A page of the settings window: a 680-wide scrolling column of sections on the app background.
// Its height is what it asks for; it fills and scrolls whatever height the window gives it.
class SettingsPage : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kWidth = 680;

  explicit SettingsPage(int height, QWidget* parent = nullptr);

  int pageHeight() const { return m_height; }
  QSize sizeHint() const override { return {kWidth, m_height}; }
  void addSection(QWidget* section);  // a section, or any block such as a callout
  QWidget* content() const { return m_content; }

 private:
  int m_height;
  QWidget* m_content;
  QVBoxLayout* m_column;
};
