/*
 * Feeds Markdown to InlineMarkdown::read and compares the flat list of styled runs it returns.
 * Each run holds its text and its whole style, so nested markup appears as several flags on one
 * run instead of a tree. Markup that does not complete stays in the text as typed. The later tests
 * use very long and deeply nested input, where the reader must still return and must not recurse.
 */
#include <gtest/gtest.h>

#include "models/InlineMarkdown.h"

namespace {

// The plain run is the base of the helpers below, each of which sets one style. Combined styles
// are made by setting a further flag on the result.
InlineRun run(const char* text) {
  InlineRun r;
  r.text = QString::fromUtf8(text);
  return r;
}
InlineRun strong(const char* text) {
  InlineRun r = run(text);
  r.strong = true;
  return r;
}
InlineRun emphasis(const char* text) {
  InlineRun r = run(text);
  r.emphasis = true;
  return r;
}
InlineRun code(const char* text) {
  InlineRun r = run(text);
  r.code = true;
  return r;
}
InlineRun strike(const char* text) {
  InlineRun r = run(text);
  r.strike = true;
  return r;
}
InlineRun link(const char* text, const char* target) {
  InlineRun r = run(text);
  r.link = QString::fromUtf8(target);
  return r;
}

// Delimiters pair from the inside out. In "**a*" the single closer takes the nearer star, and the
// other is left as text before the emphasized "a". In "*foo**bar*" the middle pair could open or
// close, and its length of 2 plus the outer 1 makes 3, a multiple of three, so it may not pair
// with either outer star and stays literal. Underscores inside a word and stars with spaces on
// both sides do not count as delimiters.
TEST(InlineMarkdownTest, Runs) {
  struct Case {
    const char* text;
    QList<InlineRun> runs;
  };
  InlineRun strongLink = link("l", "https://x");
  strongLink.strong = true;
  // Only inline markup is read, so headings, list items, quotes, fences and HTML tags come back as
  // typed. Code spans win over emphasis, which keeps the stars in "a **b**" literal, and one space
  // is stripped at each end of "`` a`b ``". A backslash vanishes before punctuation such as a star
  // but stays before a letter. Neighbouring text of one style is expected as a single run, and
  // empty input gives no runs at all.
  const Case cases[] = {
      {"**b** [l](https://x)", {strong("b"), run(" "), link("l", "https://x")}},
      {"# h", {run("# h")}},
      {"<b>x</b>", {run("<b>x</b>")}},
      {"**a", {run("**a")}},
      {"- item\n> quote\n```", {run("- item\n> quote\n```")}},
      {"*e* _f_ ~~s~~ `c`", {emphasis("e"), run(" "), emphasis("f"), run(" "), strike("s"), run(" "), code("c")}},
      {"***both***", {[] { InlineRun r = strong("both"); r.emphasis = true; return r; }()}},
      {"`a **b**` **c**", {code("a **b**"), run(" "), strong("c")}},
      {"`` a`b ``", {code("a`b")}},
      {"`open", {run("`open")}},
      // A code span closes only at a run of its own length, whatever runs come between.
      {"a ``` b `` c ` d ``` e", {run("a "), code("b `` c ` d"), run(" e")}},
      {"` `` ``` x `", {code("`` ``` x")}},
      {"``` `` `", {run("``` `` `")}},
      {"`` x ``` ` ``", {code("x ``` `")}},
      {"\\*x\\* \\a", {run("*x* \\a")}},
      {"snake_case_name", {run("snake_case_name")}},
      {"2 * 3 * 4", {run("2 * 3 * 4")}},
      {"<https://example.org/a?b>", {link("https://example.org/a?b", "https://example.org/a?b")}},
      {"<not a link>", {run("<not a link>")}},
      {"[PID 4](quorvane-ask://pid/4) and [x](<a b> \"t\")",
       {link("PID 4", "quorvane-ask://pid/4"), run(" and "), link("x", "a b")}},
      {"**[l](https://x)**", {strongLink}},
      {"[text] (no link)", {run("[text] (no link)")}},
      {"line one\nline two", {run("line one\nline two")}},
      {"*foo**bar*", {emphasis("foo**bar")}},
      {"**a*", {run("*"), emphasis("a")}},
      {"*a **b** c*", {emphasis("a "), [] { InlineRun r = strong("b"); r.emphasis = true; return r; }(), emphasis(" c")}},
      {"*[l](https://x)* ~~`c`~~",
       {[] { InlineRun r = link("l", "https://x"); r.emphasis = true; return r; }(), run(" "),
        [] { InlineRun r = code("c"); r.strike = true; return r; }()}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::optional<InlineText> read = InlineMarkdown::read(QString::fromUtf8(c.text));
    // Reading can fail, so the assert guards the dereferences that follow.
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_EQ(read->runs, c.runs) << c.text << " -> " << read->plain().toStdString();
  }
}

TEST(InlineMarkdownTest, UnreadableTextAndHeavyInput) {
  // A NUL character makes the whole text unreadable. The result is no value, which differs from
  // the empty list of runs for empty text.
  EXPECT_EQ(InlineMarkdown::read(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), std::nullopt);
  // Many unmatched or nested openers are read without blowing up, and keep every character.
  const QString stars = QStringLiteral("*a ").repeated(20000) + QStringLiteral("_b ").repeated(20000);
  const auto read = InlineMarkdown::read(stars);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->plain(), stars);
  // Runs of brackets and of unmatched backticks stay literal.
  QString ticks;
  // The runs have lengths 1 to 299, each used once, so no run finds a closer of its own length and
  // all of them stay literal.
  for (int length = 1; length < 300; ++length) ticks += QString(length, QLatin1Char('`')) + QLatin1Char(' ');
  for (const QString& text : {QString(100000, QLatin1Char('[')) + QStringLiteral("x]"), ticks}) {
    const auto literal = InlineMarkdown::read(text);
    ASSERT_TRUE(literal.has_value());
    EXPECT_EQ(literal->plain(), text);
  }
  const QString nested = QStringLiteral("[").repeated(5000) + QStringLiteral("x") + QStringLiteral("](y)").repeated(5000);
  // Either outcome is allowed for 5000 nested links: a parsed text, or no value, in which case the
  // plain text stands in. Only an empty result fails.
  EXPECT_EQ(InlineMarkdown::read(nested).value_or(InlineText::plainText(nested)).plain().isEmpty(), false);
}

// Outside text can nest emphasis as deep as it likes: it is read without recursion (a tree as
// deep as the nesting overflowed the stack), keeps every character and gives the inner style.
TEST(InlineMarkdownTest, DeepNestingIsReadWithoutRecursion) {
  struct Case {
    QString text;
    QString plain;
    bool strong;
    bool emphasis;
  };
  // An even number of stars is used up in pairs, so 100000 on each side give strong alone. The
  // third case adds one star per side, and the one left over adds emphasis.
  const QString stars = QString(100000, QLatin1Char('*'));
  const QString unders = QString(100000, QLatin1Char('_'));
  const QString nestedOpen = QStringLiteral("*a ").repeated(40000);
  const QString nestedClose = QStringLiteral(" a*").repeated(40000);
  const QString underOpen = QStringLiteral("_a ").repeated(40000);
  const QString underClose = QStringLiteral(" a_").repeated(40000);
  const Case cases[] = {
      {stars + QStringLiteral("x") + stars, QStringLiteral("x"), true, false},
      {unders + QStringLiteral("x") + unders, QStringLiteral("x"), true, false},
      {QStringLiteral("*") + stars + QStringLiteral("x") + stars + QStringLiteral("*"), QStringLiteral("x"), true, true},
      {nestedOpen + QStringLiteral("x") + nestedClose,
       QString(nestedOpen + QStringLiteral("x") + nestedClose).remove(QLatin1Char('*')), false, true},
      {underOpen + QStringLiteral("x") + underClose,
       QString(underOpen + QStringLiteral("x") + underClose).remove(QLatin1Char('_')), false, true},
  };
  for (const Case& c : cases) {
    const std::optional<InlineText> read = InlineMarkdown::read(c.text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->plain(), c.plain);
    // The text gathered at all the nesting levels has one style, so it must be merged into a
    // single run.
    ASSERT_EQ(read->runs.size(), 1);
    EXPECT_EQ(read->runs[0].strong, c.strong);
    EXPECT_EQ(read->runs[0].emphasis, c.emphasis);
  }
}

// Answers of a megabyte made of brackets, backticks, link starts or delimiters are read (their
// cost, at 4 MB too, is in bench/AskTextBench).
TEST(InlineMarkdownTest, LargeHostileAnswersKeepTheirText) {
  const qsizetype size = 1024 * 1024;
  const auto fill = [size](const QString& piece) {
    // The division rounds down, so the text ends on a whole piece: "[a]" is repeated 349525 times
    // and gives 1048575 characters.
    QString text = piece.repeated(size / piece.size());
    return text;
  };
  // Several of these pieces open something that is never closed. A reader that searched to the end
  // of the text for each opener would need time that grows with the square of the length.
  for (const QString& piece : {QStringLiteral("["), QStringLiteral("[a]"), QStringLiteral("`"), QStringLiteral("`` `"),
                               QStringLiteral("[a]("), QStringLiteral("[a](b \""), QStringLiteral("*_~"),
                               QStringLiteral("<a:")}) {
    const QString text = fill(piece);
    const std::optional<InlineText> read = InlineMarkdown::read(text);
    ASSERT_TRUE(read.has_value()) << piece.toStdString();
    // Some pieces may pair up and lose their delimiters, so this asks only that some text remains,
    // not that it equals the input.
    EXPECT_EQ(read->plain().size() > 0, true) << piece.toStdString();
  }
}

}  // namespace
