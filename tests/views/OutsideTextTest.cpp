/*
 * Checks that OutsideText writes reordering and invisible controls as marks such as <U+202E>,
 * leaves markup and right-to-left letters alone, and wraps what it displays in an isolate pair.
 */
#include "views/kit/OutsideText.h"

TEST(OutsideText, IsolatesAndShowsControlsThatCouldReorderOrHideText) {
  struct Case {
    QString text;
    QString visible;
  };
  const Case cases[] = {
      {QStringLiteral("sshd"), QStringLiteral("sshd")},
      {QStringLiteral("<b>x</b> &amp;"), QStringLiteral("<b>x</b> &amp;")},
      {QStringLiteral("evil\u202Egnp.exe"), QStringLiteral("evil<U+202E>gnp.exe")},
      {QStringLiteral("a\u2066b\u2069c"), QStringLiteral("a<U+2066>b<U+2069>c")},
      {QStringLiteral("zero\u200Bwidth\uFEFF"), QStringLiteral("zero<U+200B>width<U+FEFF>")},
      {QString(QChar(0)) + QStringLiteral("nul"), QStringLiteral("<U+0000>nul")},
      {QStringLiteral("שלום"), QStringLiteral("שלום")},  // right-to-left text itself stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible.toStdString());
    EXPECT_EQ(OutsideText::visibleControls(c.text), c.visible);
    EXPECT_EQ(OutsideText::display(c.text), QChar(0x2068) + c.visible + QChar(0x2069));
  }
  // Empty text is the exception: it gets no isolate pair and stays empty.
  EXPECT_EQ(OutsideText::display(QString()), QString());
}
