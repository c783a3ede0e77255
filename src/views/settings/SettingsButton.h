#pragma once

#include <QPushButton>

// The settings window's button: bordered (the default), primary or destructive, drawn in its
// own colours, as wide as its label unless it fills the width offered.
class SettingsButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { bordered, primary, destructive };

  explicit SettingsButton(const QString& title, Kind kind = Kind::bordered, bool fullWidth = false,
                          QWidget* parent = nullptr);

  Kind kind() const { return m_kind; }
  bool fullWidth() const { return m_fullWidth; }

  // The colours and measures of a kind.
  struct Look {
    QColor text;
    QColor fill;
    QColor border;  // invalid: none
    int height;
    int inset;
    qreal pressedOverlay;
    bool semibold;
  };
  static Look look(Kind kind);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QFont labelFont() const;

  Kind m_kind;
  bool m_fullWidth;
};
