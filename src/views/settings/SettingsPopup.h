#pragma once

#include <QAbstractButton>
#include <QList>
#include <QVariant>

class QMenu;

// A popup drawn as a small field: its caption and a chevron. A click opens a menu of checkable
// entries with the current one checked; choosing one emits chosen(value). The caller shows the
// new choice by setting the caption and the current value again.
class SettingsPopup : public QAbstractButton {
  Q_OBJECT
 public:
  struct Option {
    QString caption;
    QVariant value;
  };

  explicit SettingsPopup(QList<Option> options, QWidget* parent = nullptr);

  void setCurrent(const QString& caption, const QVariant& value);
  QString title() const { return text(); }
  QVariant current() const { return m_current; }
  const QList<Option>& options() const { return m_options; }

  // A new menu of the entries, the current one checked; owned by the caller.
  QMenu* makeMenu(QWidget* parent) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  void chosen(const QVariant& value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void openMenu();

  QList<Option> m_options;
  QVariant m_current;
};
