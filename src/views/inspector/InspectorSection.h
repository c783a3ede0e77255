#pragma once

#include <QWidget>
#include <optional>

class QAbstractButton;
class QVBoxLayout;
class QVariantAnimation;
class RoundedBox;
class UserDefaults;

// A titled card of a detail pane that the user can fold away. The folded flag is kept in the
// user defaults under "inspectorSectionCollapsed." and the unchanged title, so every card of
// the same title, in any pane, folds and unfolds with it and stays so after a restart.
class InspectorSection : public QWidget {
  Q_OBJECT
 public:
  // `defaults` is the standard user defaults unless a test gives another.
  explicit InspectorSection(const QString& title, const std::optional<QString>& detail = std::nullopt,
                            QWidget* parent = nullptr, UserDefaults* defaults = nullptr);

  static QString defaultsKey(const QString& title);

  QString title() const { return m_title; }
  const std::optional<QString>& detail() const { return m_detail; }
  void setDetail(const std::optional<QString>& detail);

  // Read from and written to the defaults at once; a missing or unreadable flag is false.
  bool isCollapsed() const;
  void setCollapsed(bool collapsed);
  void toggle() { setCollapsed(!isCollapsed()); }

  // The rows of the card, stacked without spacing; the card adds no padding of its own.
  void addRow(QWidget* row);
  // Removes and deletes every row.
  void clearRows();
  QList<QWidget*> rows() const;

  QAbstractButton* header() const { return m_header; }
  QWidget* card() const;
  // The chevron's turn in degrees: 90 (pointing down) while open, 0 while folded.
  qreal chevronAngle() const { return m_angle; }

 private:
  class Header;
  void follow(bool animated);

  QString m_title;
  std::optional<QString> m_detail;
  UserDefaults& m_defaults;
  QAbstractButton* m_header = nullptr;
  RoundedBox* m_card = nullptr;
  QVBoxLayout* m_rows = nullptr;
  QVariantAnimation* m_turn = nullptr;
  qreal m_angle = 90;
  bool m_shownCollapsed = false;
};
