#pragma once

#include <QColor>
#include <QWidget>

#include "models/SocketInfo.h"

// One socket of a process: protocol, local endpoint, the remote endpoint when there is a peer,
// and the state in a tinted capsule.
class SocketRow : public QWidget {
  Q_OBJECT
 public:
  explicit SocketRow(const SocketInfo& socket, QWidget* parent = nullptr);

  const SocketInfo& socket() const { return m_socket; }
  // The accent colour for the live states, the tertiary colour for every other.
  static QColor stateColor(const QString& state);
  // Whether the "→ remote" line is shown.
  static bool showsRemote(const SocketInfo& socket);
  static QString remoteText(const SocketInfo& socket);

 private:
  SocketInfo m_socket;
};

// The state word on a capsule of its colour at 15 %.
class StateBadge : public QWidget {
  Q_OBJECT
 public:
  StateBadge(const QString& state, const QColor& colour, QWidget* parent = nullptr);

  QString state() const { return m_state; }
  const QColor& colour() const { return m_colour; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_state;
  QColor m_colour;
};
