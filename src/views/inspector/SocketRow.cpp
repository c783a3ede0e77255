/*
 * Lays out one socket as a row of text labels followed by a state badge that paints itself. The
 * row's constructor builds everything once from the socket it is given: the static helpers decide
 * whether a remote line appears, what it says and which colour the state takes. That colour is
 * handed to the badge, which uses it for both its word and its tinted background.
 */
#include "views/inspector/SocketRow.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

// Plain text format keeps Qt from detecting markup, so an address or state containing angle
// brackets appears literally.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* result = new QLabel(text, parent);
  result->setTextFormat(Qt::PlainText);
  result->setFont(font);
  QPalette palette = result->palette();
  palette.setColor(QPalette::WindowText, colour);
  result->setPalette(palette);
  return result;
}

QFont badgeFont() { return Fonts::system(10, QFont::Medium); }

}  // namespace

QColor SocketRow::stateColor(const QString& state) {
  static const QStringList live = {QStringLiteral("LISTEN"), QStringLiteral("BOUND"), QStringLiteral("ESTABLISHED"),
                                   QStringLiteral("CONNECTED")};
  // The match is exact and case-sensitive: "LISTEN" gets the accent, "listen" the tertiary colour.
  return live.contains(state, Qt::CaseSensitive) ? Theme::accent() : Theme::textTertiary();
}

bool SocketRow::showsRemote(const SocketInfo& socket) {
  // Both halves must hold to hide the line: "*" with port 0 is hidden, while "*" with port 53 is
  // still shown.
  return !(socket.remotePort == 0 && socket.remoteAddress == QLatin1String("*"));
}

QString SocketRow::remoteText(const SocketInfo& socket) {
  return QStringLiteral("→ ") + SocketInfo::endpoint(socket.remoteAddress, socket.remotePort);
}

SocketRow::SocketRow(const SocketInfo& socket, QWidget* parent) : QWidget(parent), m_socket(socket) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 14, 9);
  row->setSpacing(8);
  QLabel* proto = label(socket.proto, Fonts::system(11, QFont::DemiBold), Theme::textTertiary(), this);
  proto->setFixedWidth(32);
  row->addWidget(proto, 0, Qt::AlignTop);

  auto* endpoints = new QVBoxLayout;
  endpoints->setSpacing(2);
  QLabel* local = label(SocketInfo::endpoint(socket.localAddress, socket.localPort), Fonts::monospaced(11),
                        Theme::textPrimary(), this);
  local->setTextInteractionFlags(Qt::TextSelectableByMouse);
  endpoints->addWidget(local);
  if (showsRemote(socket)) {
    QLabel* remote = label(remoteText(socket), Fonts::monospaced(11), Theme::textSecondary(), this);
    remote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    endpoints->addWidget(remote);
  }
  row->addLayout(endpoints);
  row->addStretch(1);
  row->addSpacing(4);
  row->addWidget(new StateBadge(socket.state, stateColor(socket.state), this), 0, Qt::AlignTop);
}

StateBadge::StateBadge(const QString& state, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_state(state), m_colour(colour) {
  // Set on the widget so that measuring in sizeHint() and drawing in paintEvent() use the same
  // font.
  setFont(badgeFont());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize StateBadge::sizeHint() const {
  const QFontMetricsF metrics(font());
  // Leaves 6 px at each side and 2 px above and below; rounding up keeps a fraction from being
  // cut, so an advance of 30.4 gives 43.
  return {qCeil(metrics.horizontalAdvance(m_state) + 12), qCeil(metrics.height() + 4)};
}

void StateBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = m_colour;
  fill.setAlphaF(0.15);
  const QRectF all(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(all, all.height() / 2.0, all.height() / 2.0);
  p.setPen(m_colour);
  p.setFont(font());
  p.drawText(all, Qt::AlignCenter | Qt::TextSingleLine, m_state);
}
