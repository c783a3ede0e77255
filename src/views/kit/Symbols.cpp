/*
 * Turns a symbol name into a one-colour pixmap for a font size and pixel ratio. `icon` and `paint`
 * both go through `pixmap`, which looks in a static cache, then asks the icon theme, and failing
 * that draws the shape on a small grid. Either image serves only as an alpha mask, which
 * `tintImage` fills with the wanted colour. The theme has to be set up before the first lookup, so
 * a cache miss calls `ensureIconTheme`.
 */
#include "views/kit/Symbols.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QtMath>
#include <cmath>

namespace {

// Symbols the icon theme draws well. The rest are painted below.
const QHash<QString, QString>& themeTable() {
  // A symbol missing here goes straight to `paintShape`; one whose icon the theme lacks ends there
  // too.
  static const QHash<QString, QString> table = {
      {QStringLiteral("apple.logo"), QStringLiteral("computer-symbolic")},
      {QStringLiteral("bag"), QStringLiteral("system-software-install-symbolic")},
      {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning-symbolic")},
      {QStringLiteral("questionmark.circle"), QStringLiteral("dialog-question-symbolic")},
      {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
      {QStringLiteral("bell.slash"), QStringLiteral("notifications-disabled-symbolic")},
      {QStringLiteral("antenna.radiowaves.left.and.right"), QStringLiteral("network-wireless-signal-excellent-symbolic")},
      {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
      {QStringLiteral("magnifyingglass"), QStringLiteral("system-search-symbolic")},
      {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
      {QStringLiteral("sidebar.right"), QStringLiteral("sidebar-show-right-symbolic")},
      {QStringLiteral("power"), QStringLiteral("system-shutdown-symbolic")},
      {QStringLiteral("eye"), QStringLiteral("view-reveal-symbolic")},
      {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
      {QStringLiteral("chevron.right"), QStringLiteral("go-next-symbolic")},
      {QStringLiteral("chevron.down"), QStringLiteral("go-down-symbolic")},
      {QStringLiteral("chevron.up"), QStringLiteral("go-up-symbolic")},
      {QStringLiteral("gearshape.2"), QStringLiteral("emblem-system-symbolic")},
      {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default-symbolic")},
      {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
      {QStringLiteral("square.and.pencil"), QStringLiteral("chat-message-new-symbolic")},
      {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
      {QStringLiteral("pin"), QStringLiteral("view-pin-symbolic")},
      {QStringLiteral("pin.slash"), QStringLiteral("view-pin-symbolic")},
      {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic")},
      {QStringLiteral("internaldrive"), QStringLiteral("drive-harddisk-symbolic")},
      {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("user-available-symbolic")},
      {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
      {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
      {QStringLiteral("xmark.circle"), QStringLiteral("process-stop-symbolic")},
      {QStringLiteral("app.badge"), QStringLiteral("application-x-executable-symbolic")},
      {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
      {QStringLiteral("bell"), QStringLiteral("preferences-system-notifications-symbolic")},
      {QStringLiteral("lock"), QStringLiteral("changes-prevent-symbolic")},
      {QStringLiteral("globe"), QStringLiteral("web-browser-symbolic")},
      {QStringLiteral("lifepreserver"), QStringLiteral("help-browser-symbolic")},
      {QStringLiteral("shield"), QStringLiteral("security-high-symbolic")},
      {QStringLiteral("staroflife.fill"), QStringLiteral("starred-symbolic")},
      {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("utilities-terminal-symbolic")},
      {QStringLiteral("arrow.right"), QStringLiteral("go-next-symbolic")},
      {QStringLiteral("terminal"), QStringLiteral("utilities-terminal-symbolic")},
      {QStringLiteral("camera"), QStringLiteral("camera-photo-symbolic")},
      {QStringLiteral("sidebar.left"), QStringLiteral("sidebar-show-symbolic")},
      {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit-symbolic")},
      {QStringLiteral("checkmark.square"), QStringLiteral("checkbox-checked-symbolic")},
      {QStringLiteral("square"), QStringLiteral("checkbox-symbolic")},
      {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
      {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("network-workgroup-symbolic")},
  };
  return table;
}

// Feeds `knownSymbols` only; drawing doesn't consult it, so a new branch in `paintShape` needs its
// name added here to be listed. Some names, such as "shield", are in the theme table as well, and
// their painted shape is the fallback.
const QStringList& paintedSymbols() {
  static const QStringList names = {
      QStringLiteral("checkmark.shield"),
      QStringLiteral("shield.slash"),
      QStringLiteral("exclamationmark.shield"),
      QStringLiteral("stop.circle"),
      QStringLiteral("xmark.octagon"),
      QStringLiteral("exclamationmark.octagon"),
      QStringLiteral("info.circle"),
      QStringLiteral("xmark.circle.fill"),
      QStringLiteral("number"),
      QStringLiteral("line.3.horizontal"),
      QStringLiteral("line.3.horizontal.decrease"),
      QStringLiteral("line.3.horizontal.decrease.circle"),
      QStringLiteral("arrow.up.right"),
      QStringLiteral("arrow.turn.down.right"),
      QStringLiteral("cpu"),
      QStringLiteral("memorychip"),
      QStringLiteral("exclamationmark.triangle.fill"),
      QStringLiteral("network"),
      QStringLiteral("network.slash"),
      QStringLiteral("arrow.up.right.square"),
      QStringLiteral("sparkles"),
      QStringLiteral("play.circle"),
      QStringLiteral("tag"),
      QStringLiteral("chevron.up.chevron.down"),
      QStringLiteral("arrow.down.circle"),
      QStringLiteral("shield"),
      QStringLiteral("flame"),
      QStringLiteral("arrow.up"),
      QStringLiteral("checkmark.circle"),
      QStringLiteral("circle.dashed"),
      QStringLiteral("bubble.left.and.bubble.right"),
      QStringLiteral("arrow.up.forward.square"),
  };
  return names;
}

// Grid coordinates, with y growing downwards. The sides at 2.2 and 13.8 both lie 5.8 from x = 8,
// so marks centred on 8 sit in the middle.
QPainterPath shieldPath() {
  QPainterPath path;
  path.moveTo(8, 1.5);
  path.lineTo(13.8, 3.6);
  path.lineTo(13.8, 8);
  path.cubicTo(13.8, 11.4, 11.4, 13.7, 8, 15);
  path.cubicTo(4.6, 13.7, 2.2, 11.4, 2.2, 8);
  path.lineTo(2.2, 3.6);
  path.closeSubpath();
  return path;
}

// Joins the four tips by curves pulled in towards the centre. The control points lie 0.18 of the
// radius off the centre on both axes, which makes the sides concave; a larger factor gives a
// fatter star. With radius 5.6 that is about 1 unit.
QPainterPath fourPointStar(QPointF centre, qreal radius) {
  const qreal x = centre.x();
  const qreal y = centre.y();
  QPainterPath path;
  path.moveTo(x, y - radius);
  path.quadTo(x + radius * 0.18, y - radius * 0.18, x + radius, y);
  path.quadTo(x + radius * 0.18, y + radius * 0.18, x, y + radius);
  path.quadTo(x - radius * 0.18, y + radius * 0.18, x - radius, y);
  path.quadTo(x - radius * 0.18, y - radius * 0.18, x, y - radius);
  return path;
}

// Draws a symbol on a 16 × 16 grid (the painter is already scaled) in one colour.
void paintShape(QPainter& p, const QString& symbol) {
  const qreal line = 1.5;
  QPen pen(Qt::black, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPen clearPen = pen;

  // Erases along a line, leaving transparent pixels that stay empty after tinting, so it must come
  // after the shape it cuts into. Save and restore bring back the pen and the normal composition
  // mode; without them later strokes would erase too.
  auto clearLine = [&](QPointF a, QPointF b, qreal width) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    clearPen.setWidthF(width);
    p.setPen(clearPen);
    p.drawLine(a, b);
    p.restore();
  };

  // Tested before the suffix match further down, which would otherwise take the plain shield and
  // add an exclamation mark.
  if (symbol == QLatin1String("shield")) {
    p.drawPath(shieldPath());
  } else if (symbol == QLatin1String("flame")) {
    QPainterPath flame;
    flame.moveTo(8, 1.4);
    flame.cubicTo(8.6, 4.2, 12.8, 6.0, 12.8, 10.0);
    flame.cubicTo(12.8, 12.8, 10.6, 14.8, 8, 14.8);
    flame.cubicTo(5.4, 14.8, 3.2, 12.8, 3.2, 10.2);
    flame.cubicTo(3.2, 7.8, 4.8, 6.6, 5.4, 5.0);
    flame.cubicTo(6.2, 6.2, 6.4, 7.2, 6.6, 7.8);
    flame.cubicTo(7.6, 6.0, 8.0, 3.8, 8, 1.4);
    p.drawPath(flame);
  } else if (symbol == QLatin1String("arrow.up")) {
    p.drawLine(QPointF(8, 13.5), QPointF(8, 2.8));
    p.drawPolyline(QPolygonF({{3.6, 7.2}, {8, 2.8}, {12.4, 7.2}}));
  } else if (symbol == QLatin1String("checkmark.circle")) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.drawPolyline(QPolygonF({{5.2, 8.2}, {7.2, 10.2}, {10.9, 6.1}}));
  } else if (symbol == QLatin1String("circle.dashed")) {
    // `drawArc` counts in sixteenths of a degree. The dashes start 45° apart and span 26°: the
    // first runs from 8° to 34°, the next from 53° to 79°. The 19° gap is about 2.2 units long
    // here and the round caps take 1.5 of it, so a thicker pen would soon close the ring.
    for (int i = 0; i < 8; ++i) p.drawArc(QRectF(1.5, 1.5, 13, 13), i * 45 * 16 + 8 * 16, 26 * 16);
  } else if (symbol == QLatin1String("bubble.left.and.bubble.right")) {
    p.drawRoundedRect(QRectF(1.2, 2.0, 9.0, 6.6), 2.4, 2.4);
    p.drawLine(QPointF(3.4, 8.6), QPointF(2.6, 11.0));
    // Left open where the first bubble lies, whose edges are at x = 10.2 and y = 8.6, so this one
    // seems to stand behind it.
    p.drawPolyline(QPolygonF({{11.6, 5.4}, {14.8, 5.4}, {14.8, 11.6}, {13.4, 11.6}, {13.8, 14.0}, {11.0, 11.6}, {6.6, 11.6}, {6.6, 10.2}}));
  } else if (symbol.endsWith(QLatin1String("shield"))) {
    p.drawPath(shieldPath());
    if (symbol == QLatin1String("checkmark.shield")) {
      p.drawPolyline(QPolygonF({{5.4, 8.2}, {7.3, 10.1}, {10.7, 6.3}}));
    } else {
      // The round cap carries the stroke to y = 9.55 and the dot begins at 11.2 − 0.95 = 10.25,
      // which keeps the two apart.
      p.drawLine(QPointF(8, 5.2), QPointF(8, 8.8));
      p.setBrush(Qt::black);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(8, 11.2), 0.95, 0.95);
    }
  } else if (symbol == QLatin1String("shield.slash")) {
    p.drawPath(shieldPath());
    // Cuts a channel 4.0 wide for the 1.5 slash, leaving 1.25 units clear on both sides. In the
    // other order the slash itself would be erased.
    clearLine({1.5, 1.0}, {14.5, 15.0}, 4.0);
    p.drawLine(QPointF(1.5, 1.0), QPointF(14.5, 15.0));
  } else if (symbol == QLatin1String("stop.circle")) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    // Filled without a pen, since a 1.5 outline would grow the square by 0.75 on each side.
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(5.6, 5.6, 4.8, 4.8), 0.9, 0.9);
  } else if (symbol == QLatin1String("play.circle")) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({{6.4, 5.2}, {11.0, 8.0}, {6.4, 10.8}}));
  } else if (symbol == QLatin1String("tag")) {
    p.drawPath([] {
      QPainterPath path;
      path.moveTo(2.0, 2.6);
      path.lineTo(7.6, 2.6);
      path.lineTo(14.0, 9.0);
      path.lineTo(9.0, 14.0);
      path.lineTo(2.0, 7.2);
      path.closeSubpath();
      return path;
    }());
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(5.2, 5.8), 1.2, 1.2);
  } else if (symbol == QLatin1String("xmark.octagon") || symbol == QLatin1String("exclamationmark.octagon")) {
    QPolygonF octagon;
    // Starting at 22.5° instead of 0° rests the octagon on a flat side: the first corner is near
    // (14.3, 10.6) and the last near (14.3, 5.4), so the right edge is vertical.
    for (int i = 0; i < 8; ++i) {
      const qreal angle = qDegreesToRadians(22.5 + 45.0 * i);
      octagon << QPointF(8 + 6.8 * std::cos(angle), 8 + 6.8 * std::sin(angle));
    }
    p.drawPolygon(octagon);
    if (symbol == QLatin1String("xmark.octagon")) {
      p.drawLine(QPointF(5.9, 5.9), QPointF(10.1, 10.1));
      p.drawLine(QPointF(10.1, 5.9), QPointF(5.9, 10.1));
    } else {
      p.drawLine(QPointF(8, 4.6), QPointF(8, 8.6));
      p.setBrush(Qt::black);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(8, 11.2), 0.95, 0.95);
    }
  } else if (symbol == QLatin1String("info.circle")) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.drawLine(QPointF(8, 7.2), QPointF(8, 11.2));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 4.9), 0.95, 0.95);
  } else if (symbol == QLatin1String("xmark.circle.fill")) {
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
    // The cross is cut out of the disc; drawn in black it would vanish, as tinting gives both the
    // same colour.
    clearLine({5.6, 5.6}, {10.4, 10.4}, 1.7);
    clearLine({10.4, 5.6}, {5.6, 10.4}, 1.7);
  } else if (symbol == QLatin1String("number")) {
    p.drawLine(QPointF(6.6, 2.2), QPointF(5.0, 13.8));
    p.drawLine(QPointF(11.0, 2.2), QPointF(9.4, 13.8));
    p.drawLine(QPointF(2.8, 5.9), QPointF(13.6, 5.9));
    p.drawLine(QPointF(2.4, 10.1), QPointF(13.2, 10.1));
  } else if (symbol == QLatin1String("line.3.horizontal")) {
    for (const qreal y : {4.0, 8.0, 12.0}) p.drawLine(QPointF(2.2, y), QPointF(13.8, y));
  } else if (symbol == QLatin1String("line.3.horizontal.decrease")) {
    p.drawLine(QPointF(1.8, 4.0), QPointF(14.2, 4.0));
    p.drawLine(QPointF(4.4, 8.0), QPointF(11.6, 8.0));
    p.drawLine(QPointF(6.8, 12.0), QPointF(9.2, 12.0));
  } else if (symbol == QLatin1String("line.3.horizontal.decrease.circle")) {
    p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
    // The painter holds its own copy of the pen, so a new width takes effect only after `setPen`.
    // The ring above keeps the wider line.
    pen.setWidthF(1.3);
    p.setPen(pen);
    p.drawLine(QPointF(4.8, 5.7), QPointF(11.2, 5.7));
    p.drawLine(QPointF(6.0, 8.1), QPointF(10.0, 8.1));
    p.drawLine(QPointF(7.2, 10.5), QPointF(8.8, 10.5));
  } else if (symbol == QLatin1String("arrow.up.right")) {
    p.drawLine(QPointF(3.5, 12.5), QPointF(12.3, 3.7));
    p.drawPolyline(QPolygonF({{5.6, 3.5}, {12.5, 3.5}, {12.5, 10.4}}));
  } else if (symbol == QLatin1String("arrow.turn.down.right")) {
    p.drawPolyline(QPolygonF({{3.5, 2.5}, {3.5, 10.5}, {12.5, 10.5}}));
    p.drawPolyline(QPolygonF({{9.5, 7.5}, {12.5, 10.5}, {9.5, 13.5}}));
  } else if (symbol == QLatin1String("arrow.down.circle")) {
    p.drawEllipse(QRectF(1.75, 1.75, 12.5, 12.5));
    p.drawLine(QPointF(8.0, 4.8), QPointF(8.0, 11.0));
    p.drawPolyline(QPolygonF({{5.3, 8.4}, {8.0, 11.1}, {10.7, 8.4}}));
  } else if (symbol == QLatin1String("chevron.up.chevron.down")) {
    p.drawPolyline(QPolygonF({{4.5, 6.5}, {8.0, 3.0}, {11.5, 6.5}}));
    p.drawPolyline(QPolygonF({{4.5, 9.5}, {8.0, 13.0}, {11.5, 9.5}}));
  } else if (symbol == QLatin1String("cpu")) {
    p.drawRoundedRect(QRectF(3.6, 3.6, 8.8, 8.8), 1.6, 1.6);
    // One pass draws a pin on each of the four sides. The pins end at 3.0 and 13.0, just inside
    // the outer edge of the body's outline at 2.85 and 13.15, so no gap shows.
    for (qreal at : {5.8, 8.0, 10.2}) {
      pen.setWidthF(1.2);
      p.setPen(pen);
      p.drawLine(QPointF(at, 1.0), QPointF(at, 3.0));
      p.drawLine(QPointF(at, 13.0), QPointF(at, 15.0));
      p.drawLine(QPointF(1.0, at), QPointF(3.0, at));
      p.drawLine(QPointF(13.0, at), QPointF(15.0, at));
    }
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(6.2, 6.2, 3.6, 3.6), 0.6, 0.6);
  } else if (symbol == QLatin1String("memorychip")) {
    p.drawRoundedRect(QRectF(1.8, 4.6, 12.4, 6.8), 1.2, 1.2);
    pen.setWidthF(1.2);
    p.setPen(pen);
    for (qreal at : {4.4, 6.8, 9.2, 11.6}) {
      p.drawLine(QPointF(at, 2.0), QPointF(at, 4.0));
      p.drawLine(QPointF(at, 12.0), QPointF(at, 14.0));
    }
  } else if (symbol == QLatin1String("exclamationmark.triangle.fill")) {
    QPainterPath triangle;
    triangle.moveTo(8, 1.6);
    triangle.lineTo(15.0, 14.2);
    triangle.lineTo(1.0, 14.2);
    triangle.closeSubpath();
    p.setBrush(Qt::black);
    p.drawPath(triangle);
    clearLine(QPointF(8, 5.8), QPointF(8, 9.6), 1.7);
    // Almost no length: the round caps turn this line into a dot about 1.9 wide.
    clearLine(QPointF(8, 11.9), QPointF(8, 11.95), 1.9);
  } else if (symbol == QLatin1String("network")) {
    p.drawEllipse(QPointF(8, 8), 6.6, 6.6);
    pen.setWidthF(1.2);
    p.setPen(pen);
    p.drawEllipse(QPointF(8, 8), 2.9, 6.6);
    p.drawLine(QPointF(1.6, 8.0), QPointF(14.4, 8.0));
    // At 3.4 above and below the centre the ring reaches √(6.6² − 3.4²) ≈ 5.7 units to either
    // side. These lines reach 5.1 and their caps 0.6 more, so they meet the ring without poking
    // through.
    p.drawLine(QPointF(2.9, 4.6), QPointF(13.1, 4.6));
    p.drawLine(QPointF(2.9, 11.4), QPointF(13.1, 11.4));
  } else if (symbol == QLatin1String("network.slash")) {
    p.drawEllipse(QPointF(8, 8), 6.6, 6.6);
    pen.setWidthF(1.2);
    p.setPen(pen);
    p.drawEllipse(QPointF(8, 8), 2.9, 6.6);
    p.drawLine(QPointF(1.6, 8.0), QPointF(14.4, 8.0));
    pen.setWidthF(1.6);
    p.setPen(pen);
    p.drawLine(QPointF(2.2, 1.8), QPointF(14.2, 14.2));
  } else if (symbol == QLatin1String("arrow.up.right.square") || symbol == QLatin1String("arrow.up.forward.square")) {
    p.drawRoundedRect(QRectF(2.0, 2.0, 12.0, 12.0), 2.4, 2.4);
    p.drawLine(QPointF(5.6, 10.4), QPointF(10.4, 5.6));
    p.drawPolyline(QPolygonF({{6.6, 5.4}, {10.6, 5.4}, {10.6, 9.4}}));
  } else if (symbol == QLatin1String("sparkles")) {
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawPath(fourPointStar({6.8, 9.4}, 5.6));
    p.drawPath(fourPointStar({12.6, 3.4}, 2.6));
    p.drawPath(fourPointStar({12.9, 12.9}, 1.8));
  } else {
    // A symbol with no image of its own: a neutral ring, never a text.
    p.drawEllipse(QPointF(8, 8), 6.0, 6.0);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 8), 1.6, 1.6);
  }
}

QImage painted(const QString& symbol, int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new `QImage` holds uninitialised memory, and leftover alpha would show as noise after
  // tinting.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(side / 16.0, side / 16.0);
  paintShape(p, symbol);
  return image;
}

// A null image tells `pixmap` to paint the symbol itself. Both the icon and its pixmap are
// checked, since an icon can exist and still yield no pixels.
QImage fromTheme(const QString& iconName, int side) {
  const QIcon themed = QIcon::fromTheme(iconName);
  if (themed.isNull()) return {};
  // Ask for device pixels directly so the SVG renders sharp at any scale.
  QImage image = themed.pixmap(QSize(side, side), 1.0).toImage();
  if (image.isNull()) return {};
  // `QIcon` may return a pixmap smaller than asked for, for example from fixed-size bitmaps. An
  // icon that isn't square keeps its proportions, so one side stays shorter.
  if (image.size() != QSize(side, side)) {
    image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage tintImage(QImage image, const QColor& tint) {
  // The fill below reads the alpha already in the image, so it needs an alpha channel.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  // Replaces the colour and multiplies the tint's alpha by the pixel's: an edge pixel at half
  // alpha becomes an opaque tint at half alpha, which keeps edges smooth, and an empty pixel stays
  // empty.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(image.rect(), tint);
  return image;
}

}  // namespace

// Gives Qt folders and theme names to look icons up with, adding to what is already set. Only the
// first call does anything, so later changes to the paths or the theme are left alone.
void Symbols::ensureIconTheme() {
  static bool done = false;
  if (done) return;
  done = true;
  QStringList paths = QIcon::themeSearchPaths();
  QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral("icons"), QStandardPaths::LocateDirectory);
  folders << QDir::homePath() + QStringLiteral("/.icons") << QStringLiteral("/usr/share/icons");
  for (const QString& folder : folders) {
    if (!paths.contains(folder) && QDir(folder).exists()) paths << folder;
  }
  QIcon::setThemeSearchPaths(paths);
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("Adwaita"));
  const QString fallback = QIcon::fallbackThemeName();
  // hicolor counts as unset: it is the base theme applications install their own icons into, not a
  // general symbolic set.
  if (fallback.isEmpty() || fallback == QLatin1String("hicolor")) {
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  }
}

// Empty for a name outside the table, which makes `pixmap` skip the theme.
QString Symbols::themeIconName(const QString& symbol) { return themeTable().value(symbol); }

QStringList Symbols::knownSymbols() {
  QStringList names = themeTable().keys();
  names << paintedSymbols();
  // Hash keys come in no fixed order, so sorting makes the result stable. A name in both tables
  // appears twice.
  names.sort();
  return names;
}

// Size 8 gives 9.2, so 9; size 13 gives 14.95, so 15. The lower bound keeps a tiny or zero size
// from asking for an empty image. The table headers place their chevrons with this too, so a
// change here moves them.
int Symbols::boxSize(qreal fontSize) { return std::max(1, qRound(fontSize * 1.15)); }

QPixmap Symbols::pixmap(const QString& symbol, const QColor& tint, qreal fontSize, qreal devicePixelRatio) {
  static QHash<QString, QPixmap> cache;  // GUI thread only
  const int box = boxSize(fontSize);
  // Holds what decides the pixels: name, tint with its alpha, box and ratio. The rounded box
  // stands in for the font size, so 13 and 13.1, which both give 15, share an entry. A new input
  // that affects the drawing has to join the key, or callers would get the wrong pixmap.
  const QString key = symbol + QLatin1Char('|') + QString::number(tint.rgba64(), 16) + QLatin1Char('|') +
                      QString::number(box) + QLatin1Char('|') + QString::number(devicePixelRatio);
  if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;

  ensureIconTheme();
  // A box of 9 needs 18 pixels at ratio 2, and at ratio 1.5 it needs 13.5, rounded to 14.
  const int side = std::max(1, qRound(box * devicePixelRatio));
  QImage image;
  if (const QString name = themeIconName(symbol); !name.isEmpty()) image = fromTheme(name, side);
  // Reached both without a theme entry and when the theme lacks the icon. An unknown name still
  // gives an image, the neutral ring.
  if (image.isNull()) image = painted(symbol, side);
  QPixmap result = QPixmap::fromImage(tintImage(image, tint));
  // Makes 18 pixels at ratio 2 count as 9 logical units; otherwise the symbol would be drawn twice
  // as large.
  result.setDevicePixelRatio(devicePixelRatio);
  cache.insert(key, result);
  return result;
}

// Holds the symbol at ratios 1 and 2, so Qt can pick the sharper one on a dense screen. The colour
// is fixed here: a changed tint needs a new icon.
QIcon Symbols::icon(const QString& symbol, const QColor& tint, qreal fontSize) {
  QIcon result;
  result.addPixmap(pixmap(symbol, tint, fontSize, 1.0));
  result.addPixmap(pixmap(symbol, tint, fontSize, 2.0));
  return result;
}

// Centres the symbol in `box` without scaling or clipping: its size comes from `fontSize`, so it
// sticks out of a smaller box.
void Symbols::paint(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& tint,
                    qreal fontSize) {
  // An inactive painter has no device, hence the fallback to 1.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QPixmap image = pixmap(symbol, tint, fontSize, ratio);
  const QSizeF size = image.deviceIndependentSize();
  const QPointF topLeft(box.x() + (box.width() - size.width()) / 2.0, box.y() + (box.height() - size.height()) / 2.0);
  // Whole coordinates help keep the symbol sharp. One 9 units wide in a box 20 wide at x = 0 would
  // start at 5.5 and moves to 6.
  painter.drawPixmap(QPointF(std::round(topLeft.x()), std::round(topLeft.y())), image);
}

// Recolours a pixmap the caller already has, past the cache, and keeps its pixel ratio so that it
// draws at the same logical size.
QPixmap Symbols::tinted(const QPixmap& source, const QColor& tint) {
  QPixmap result = QPixmap::fromImage(tintImage(source.toImage(), tint));
  result.setDevicePixelRatio(source.devicePixelRatio());
  return result;
}
