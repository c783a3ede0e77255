#pragma once

#include <QAbstractButton>
#include <QString>

// A toggle chip of a table's filter bar: a symbol that changes with the state and a title in a
// rounded, bordered fill, accent-coloured while on. It shows the state it is told; a click only
// emits clicked(), and the owner sets the new state from its store.
class ToggleChip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleChip(const QString& title, QWidget* parent = nullptr);

  // The symbols drawn before the title while on and while off; empty names draw none.
  void setSymbols(const QString& onSymbol, const QString& offSymbol);
  void setOn(bool on);
  bool isOn() const { return m_on; }
  QString currentSymbol() const { return m_on ? m_onSymbol : m_offSymbol; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QFont titleFont() const;

  bool m_on = false;
  QString m_onSymbol;
  QString m_offSymbol;
};
