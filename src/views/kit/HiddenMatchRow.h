#pragma once

#include <QAbstractButton>
#include <functional>

#include "models/ProcessSearchDiagnosis.h"

// One process that the filters hide: icon, name, pid, user, first listening port and a chip
// per filter that hides it. The whole row is one button running `action`.
class HiddenMatchRow : public QAbstractButton {
  Q_OBJECT
 public:
  HiddenMatchRow(const HiddenMatch& match, bool isAlternate, std::function<void()> action,
                 QWidget* parent = nullptr);

  const HiddenMatch& match() const { return m_match; }
  bool isAlternate() const { return m_isAlternate; }

  // "Not yours" / "Not listening".
  static QString reasonText(ProcessFilter filter);
  // The width of the reasons column: both chips side by side.
  static int reasonsWidth();
  static constexpr int kChipSpacing = 4;
  // ":<port>" of the first listening port, or "—" without one.
  static QString portText(const ProcessEntry& entry);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HiddenMatch m_match;
  bool m_isAlternate;
  std::function<void()> m_action;
};
