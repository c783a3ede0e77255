#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <optional>

class QPainter;

// One line of plain text drawn into a box, elided to fit and centred vertically. Table rows and
// the stats footer repaint on every refresh while most of their texts stay the same; shaping a
// text costs far more than drawing it, so each one is laid out once and drawn from here after.
class CellText {
 public:
  // Returns the width drawn. Line breaks show as spaces; the text is never read as markup.
  qreal draw(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
             Qt::Alignment horizontal = Qt::AlignLeft, Qt::TextElideMode elide = Qt::ElideRight);

 private:
  struct Key {
    QString text;
    int font = 0;
    int width = 0;  // quarter pixels
    int elide = 0;
    bool operator==(const Key&) const = default;
  };
  friend size_t qHash(const Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.font, key.width, key.elide);
  }

  // Measured as QPainter::drawText measures, so a cell lands on the pixels it always did.
  struct Prepared {
    QStaticText text;
    qreal width = 0;
    qreal height = 0;
  };

  const Prepared& prepared(const QString& text, const QFont& font, qreal width, Qt::TextElideMode elide);

  // Per font: the height of a line of printable ASCII when the font itself has every such
  // character (no fallback font then raises the line); none otherwise.
  QList<std::optional<qreal>> m_asciiHeights;
  QList<QFont> m_fonts;
  QHash<Key, Prepared> m_texts;
};
