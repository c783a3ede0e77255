#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>

#include "views/kit/CellText.h"
#include "views/kit/Fonts.h"
#include "views/kit/WordElide.h"

namespace {

struct Case {
  const char* name;
  QString text;
  qreal left, top, width, height;
  Qt::Alignment align;
  Qt::TextElideMode elide;
};

QImage canvas() {
  QImage image(320, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// Cells drawn from the cache land on the very pixels QPainter::drawText gives a single line: hostile
// texts stay literal (no markup, line breaks as spaces), long ones are elided, right-aligned figures
// keep their edge, a line taller than its box is cut to it, and drawing a text a second time (from the cache) changes nothing. Each font is
// tried, installed ones whose line is shorter than their fallbacks' included (a cell centres on the
// laid-out line as drawText does), and tabs take the width drawText gives them.
TEST(CellText, DrawsWhatDrawTextDrawsAndNeverReadsMarkup) {
  const Case cases[] = {
      {"plain", QStringLiteral("gnome-shell"), 3, 0, 200, 30, Qt::AlignLeft, Qt::ElideRight},
      {"fractional box", QStringLiteral("firefox"), 10.25, 7.5, 150, 15, Qt::AlignLeft, Qt::ElideRight},
      {"markup", QStringLiteral("<b>bold</b> &amp; <i>x</i>"), 3, 0, 300, 30, Qt::AlignLeft, Qt::ElideRight},
      {"line breaks", QStringLiteral("one\ntwo\rthree\u2028four"), 3, 0, 300, 30, Qt::AlignLeft, Qt::ElideRight},
      {"elided", QStringLiteral("a-very-long-process-name-that-cannot-fit"), 3, 0, 120, 30, Qt::AlignLeft,
       Qt::ElideRight},
      {"elided middle", QStringLiteral("/usr/lib/postgresql/15/bin/postgres"), 3, 0, 140, 30, Qt::AlignLeft,
       Qt::ElideMiddle},
      {"right aligned", QStringLiteral("88.3"), 3, 0, 90, 30, Qt::AlignRight, Qt::ElideRight},
      {"right aligned, fraction", QStringLiteral("1.2 GB"), 40.25, 3.5, 70.5, 22, Qt::AlignRight, Qt::ElideRight},
      {"bidi isolated", QStringLiteral("\u2068abc\u202Edef\u2069"), 3, 0, 200, 30, Qt::AlignLeft, Qt::ElideRight},
      {"NUL inside", QString::fromUtf16(u"before\0after", 12), 3, 0, 300, 30, Qt::AlignLeft, Qt::ElideRight},
      {"huge", QString(100000, QLatin1Char('w')), 3, 0, 300, 30, Qt::AlignLeft, Qt::ElideRight},
      {"taller than its box", QStringLiteral("gnome-shell"), 3, 20.5, 200, 8, Qt::AlignLeft, Qt::ElideRight},
      {"tab", QStringLiteral("a\tb\t\tc"), 3, 0, 300, 30, Qt::AlignLeft, Qt::ElideRight},
      {"tab, elided", QStringLiteral("name\twith a tab that is far too long to fit"), 3, 0, 140, 30, Qt::AlignLeft,
       Qt::ElideRight},
      {"tab, right aligned", QStringLiteral("1\t2"), 3, 0, 90, 30, Qt::AlignRight, Qt::ElideRight},
      {"CJK", QStringLiteral("\u4E2D\u6587\u540D\u79F0 name"), 3, 0, 300, 30, Qt::AlignLeft, Qt::ElideRight},
      {"ZWJ sequence", QStringLiteral("\U0001F469\u200D\U0001F4BB dev"), 3, 0, 300, 30, Qt::AlignLeft,
       Qt::ElideRight},
      {"right-to-left override", QStringLiteral("\u202Egpj.exe"), 3, 0, 300, 30, Qt::AlignLeft, Qt::ElideRight},
  };
  QList<QFont> fonts{Fonts::system(12.5), Fonts::monospaced(12)};
  for (const char* family : {"Cantarell", "Noto Sans Mono", "Noto Sans", "DejaVu Sans"}) {
    if (!QFontDatabase::hasFamily(QString::fromLatin1(family))) continue;
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(12.5);
    fonts.append(font);
  }
  for (const QFont& font : fonts) {
    CellText cells;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + font.family().toStdString());
      const QRectF box(c.left, c.top, c.width, c.height);
      QImage expected = canvas();
      {
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(Qt::black);
        QString line = c.text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        line.replace(QChar::LineSeparator, QLatin1Char(' '));
        p.drawText(box, c.align | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(line, c.elide, box.width()));
      }
      for (int round = 0; round < 2; ++round) {
        QImage drawn = canvas();
        QPainter p(&drawn);
        cells.draw(p, box, c.text, font, Qt::black, c.align, c.elide);
        p.end();
        EXPECT_TRUE(drawn == expected) << "round " << round;
      }
    }
  }
}

// A cell as it was always drawn: elided by the font's metrics, measured, centred on its laid-out
// line (which a fallback font may make taller) and clipped to its box.
QImage drawnInFull(const QRectF& box, const QString& text, const QFont& font, Qt::Alignment align) {
  const QFontMetricsF metrics(font);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
  QTextLayout layout(shown, font);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  const qreal width = metrics.horizontalAdvance(shown);
  const qreal height = line.ascent() + line.descent();
  QStaticText prepared(shown);
  prepared.setTextFormat(Qt::PlainText);
  prepared.prepare(QTransform(), font);
  QImage image = canvas();
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.setClipRect(box, Qt::IntersectClip);
  p.drawStaticText(QPointF(align & Qt::AlignRight ? box.right() - width : box.left(),
                           box.top() + (box.height() - height) / 2.0),
                   prepared);
  return image;
}

// Figures are measured once and drawn as they are when they fit: at their exact width and just
// around it (on either side of the 1/64 pixel grid text is measured on) each is whole or elided
// and lands on the pixels it always did, in each font (a missing family falls back to another),
// digits alone or with letters and spaces.
TEST(CellText, TextsAtTheEdgeOfTheirBoxLandWhereTheyAlwaysDid) {
  QList<QFont> fonts{Fonts::system(12.5), Fonts::monospaced(12), Fonts::system(11)};
  for (const char* family : {"Cantarell", "Noto Sans Mono", "DejaVu Sans", "No Such Family Here"}) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(12);
    fonts.append(font);
  }
  const QString texts[] = {QStringLiteral("0.0"), QStringLiteral("12.3"), QStringLiteral("1.2 GB"),
                           QStringLiteral("3044"), QStringLiteral("99:59:59"), QStringLiteral("W"),
                           QStringLiteral("tcp 8080, 443"), QStringLiteral(" gap ")};
  const qreal offsets[] = {-1, -1.0 / 64, -1.0 / 128, 0, 1.0 / 128, 1.0 / 64};
  for (const QFont& font : fonts) {
    for (const QString& text : texts) {
      const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
      for (const qreal offset : offsets) {
        for (const Qt::Alignment align : {Qt::AlignLeft, Qt::AlignRight}) {
          SCOPED_TRACE(text.toStdString() + " in " + font.family().toStdString() + ", offset " +
                       std::to_string(offset) + (align == Qt::AlignRight ? ", right" : ", left"));
          const QRectF box(5.25, 2, advance + offset, 24);
          QImage drawn = canvas();
          {
            // Its own cache: widths within a quarter pixel share one.
            CellText cells;
            QPainter p(&drawn);
            const qreal width = cells.draw(p, box, text, font, Qt::black, align);
            // A text that fits is as wide as its advance, trailing spaces included.
            if (offset >= 0) {
              EXPECT_EQ(width, advance);
            }
          }
          EXPECT_TRUE(drawn == drawnInFull(box, text, font, align));
        }
      }
    }
  }
}

TEST(CellText, ReturnsTheWidthDrawnWithinTheBox) {
  const QFont font = Fonts::monospaced(12);
  CellText cells;
  QImage image = canvas();
  QPainter p(&image);
  const qreal natural = QFontMetricsF(font).horizontalAdvance(QStringLiteral("3044"));
  EXPECT_DOUBLE_EQ(cells.draw(p, QRectF(0, 0, 200, 30), QStringLiteral("3044"), font, Qt::black), natural);
  EXPECT_LE(cells.draw(p, QRectF(0, 0, 30, 30), QStringLiteral("a long text to elide"), font, Qt::black), 30.0);
  EXPECT_EQ(cells.draw(p, QRectF(0, 0, 0, 30), QStringLiteral("hidden"), font, Qt::black), 0.0);
  EXPECT_EQ(cells.draw(p, QRectF(0, 0, 100, 30), QString(), font, Qt::black), 0.0);
}

}  // namespace

namespace {

// A letter carrying thousands of stacked marks has a line of ordinary height and ink reaching far
// above and below it: nothing of it lands outside its cell.
TEST(CellText, StackedMarksStayInTheirCell) {
  const QRectF box(40, 120, 120, 20);
  for (const QChar mark : {QChar(0x0301), QChar(0x0323), QChar(0x0489)}) {
    QImage image(240, 280, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    CellText cells;
    {
      QPainter p(&image);
      cells.draw(p, box, QStringLiteral("z") + QString(65000, mark), Fonts::system(12.5), Qt::black);
    }
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (box.contains(QPointF(x + 0.5, y + 0.5))) continue;
        ASSERT_EQ(image.pixel(x, y), QColor(Qt::white).rgb()) << "mark " << int(mark.unicode()) << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace

namespace {

const QString kWordEllipsis(QChar(0x2026));

}  // namespace

// Widths are measured with the font in use, so the cases hold whatever fonts the machine has.
TEST(WordElide, CutsAfterTheLastWholeWordThatFits) {
  const QFontMetricsF metrics(Fonts::system(11));
  const QString sentence = QStringLiteral("No service manager answered: each item shows what its files say.");
  const auto width = [&](const QString& shown) { return metrics.horizontalAdvance(shown) + 0.5; };
  struct Case {
    const char* name;
    QString text;
    qreal width;
    QString expected;
  };
  const Case cases[] = {
      {"fits whole", sentence, width(sentence), sentence},
      {"room for part of a word", sentence, width(QStringLiteral("No service manager answered: each i") + kWordEllipsis),
       QStringLiteral("No service manager answered: each") + kWordEllipsis},
      {"a colon before the cut goes", sentence, width(QStringLiteral("No service manager answered: e") + kWordEllipsis),
       QStringLiteral("No service manager answered") + kWordEllipsis},
      {"a first word wider than the line is cut within", QStringLiteral("Supercalifragilistic words"),
       width(QStringLiteral("Super") + kWordEllipsis),
       metrics.elidedText(QStringLiteral("Supercalifragilistic words"), Qt::ElideRight,
                          width(QStringLiteral("Super") + kWordEllipsis))},
      {"several spaces between words", QStringLiteral("one   two three"),
       width(QStringLiteral("one   tw") + kWordEllipsis), QStringLiteral("one") + kWordEllipsis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString shown = WordElide::elided(c.text, metrics, c.width);
    EXPECT_EQ(shown, c.expected);
    EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
  }
}

TEST(WordElide, EveryCutOfASentenceEndsAWord) {
  const QFontMetricsF metrics(Fonts::system(12));
  const QString sentence = QStringLiteral("The distribution's own units come with its packages; change them there.");
  const qreal whole = metrics.horizontalAdvance(sentence);
  const qreal firstWord = metrics.horizontalAdvance(QStringLiteral("The") + kWordEllipsis) + 1;
  for (qreal width = firstWord; width < whole; width += 3) {
    const QString shown = WordElide::elided(sentence, metrics, width);
    ASSERT_TRUE(shown.endsWith(kWordEllipsis)) << width;
    const QString kept = shown.chopped(1);
    EXPECT_TRUE(sentence.startsWith(kept)) << shown.toStdString();
    // The next character of the sentence is a space or a mark that the cut dropped.
    const QChar next = sentence.at(kept.size());
    EXPECT_TRUE(next.isSpace() || next.isPunct()) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
  }
}
