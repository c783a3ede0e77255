/*
 * Checks the chat list's helpers against exact results: provider colours, card geometry and
 * painting, question counts and suggested file names. The table tests run row by row under a trace
 * that names the failing input. The card tests take a rectangle from the layout and hand it to a
 * pixel counter that paints a card off screen, which ties the geometry to what is drawn.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "views/ask/ChatCard.h"
#include "views/ask/ChatExport.h"
#include "views/ask/ChatListRows.h"
#include "views/kit/Theme.h"

namespace {

TEST(ChatCardTest, ProviderTintIsExactAndCaseSensitive) {
  const struct {
    const char* provider;
    const QColor& tint;
  } cases[] = {
      {"Codex", Theme::warn()},     {"Claude", Theme::accent()}, {"On-device model", Theme::info()},
      {"", Theme::info()},          {"claude", Theme::info()},   {"CODEX", Theme::info()},
      {"Claude ", Theme::info()},   {"codex CLI", Theme::info()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    EXPECT_EQ(ChatCard::tint(QString::fromUtf8(c.provider)), c.tint);
  }
}

// Renders a card and gives the share of pixels of the preview line that differ from the
// background.
double inked(const QRectF& area, const ChatCard::Fields& fields) {
  QImage image(260, ChatCard::kHeight, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the fill must come first; its colour is also what each
  // pixel is compared with.
  image.fill(Theme::bgPanel());
  QPainter painter(&image);
  ChatCard::paint(painter, QRectF(0, 0, 260, ChatCard::kHeight), fields, false);
  painter.end();
  int differing = 0, all = 0;
  // The edges are truncated and the end is left out: an area from 10.6 to 20.9 covers pixels 10 to
  // 19.
  for (int y = int(area.top()); y < int(area.bottom()); ++y)
    for (int x = int(area.left()); x < int(area.right()); ++x, ++all)
      differing += image.pixelColor(x, y) != Theme::bgPanel() ? 1 : 0;
  // An empty area gives 0 instead of dividing by zero, so 0 proves a blank line only where the
  // area is known to hold pixels.
  return all ? double(differing) / all : 0;
}

TEST(ChatCardTest, AnEmptyPreviewKeepsTheLinesWhereTheyAre) {
  ChatCard::Fields with{QStringLiteral("Title"), QStringLiteral("5m"), QStringLiteral("Some preview"),
                        QStringLiteral("Claude"), QStringLiteral("1 question")};
  ChatCard::Fields without = with;
  without.preview.clear();
  const ChatCard::Layout a = ChatCard::layout(QRectF(0, 0, 244, ChatCard::kHeight), with);
  const ChatCard::Layout b = ChatCard::layout(QRectF(0, 0, 244, ChatCard::kHeight), without);
  EXPECT_EQ(a.bottom, b.bottom);
  EXPECT_GT(a.preview.height(), 10);
  // The preview is drawn, the empty one leaves its line blank.
  EXPECT_GT(inked(a.preview, with), 0.01);
  EXPECT_EQ(inked(a.preview, without), 0.0);
}

TEST(ChatCardTest, ABusyCardShowsTheSpinnerInPlaceOfTheTime) {
  ChatCard::Fields fields{QStringLiteral("A title long enough to need the whole width of the card and more"),
                          QStringLiteral("Yest."), {}, QStringLiteral("Codex"), QStringLiteral("2 questions")};
  const ChatCard::Layout idle = ChatCard::layout(QRectF(0, 0, 244, ChatCard::kHeight), fields);
  fields.busy = true;
  const ChatCard::Layout busy = ChatCard::layout(QRectF(0, 0, 244, ChatCard::kHeight), fields);
  EXPECT_EQ(busy.trailing.size(), QSizeF(12, 12));
  EXPECT_GT(idle.trailing.width(), 12);  // the time at its full width
  EXPECT_LE(idle.title.right() + 8, idle.trailing.left());
  // Busy is still set, so this paints the spinner. Its square has 12 * 12 = 144 pixels and 3% of
  // that is 4.32, so at least 5 must differ.
  EXPECT_GT(inked(busy.trailing, fields), 0.03);
}

TEST(ChatListRowsTest, QuestionCounts) {
  EXPECT_EQ(ChatListRows::questionCount(0), QStringLiteral("0 questions"));
  EXPECT_EQ(ChatListRows::questionCount(1), QStringLiteral("1 question"));
  EXPECT_EQ(ChatListRows::questionCount(3), QStringLiteral("3 questions"));
}

TEST(ChatExportTest, SuggestedFileNames) {
  // Slashes, backslashes and colons become hyphens, ellipses and control characters are dropped,
  // and a title left blank becomes Chat: "Notes: a/b…" gives "Notes- a-b.md".
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"Notes: a/b…", "Notes- a-b.md"},
      {"…", "Chat.md"},
      {"a\\b", "a-b.md"},
      {"  \t…\t ", "Chat.md"},
      {"Why is port 5000 open", "Why is port 5000 open.md"},
      {"../../etc/passwd", "..-..-etc-passwd.md"},
      {"line\nbreak\x01", "linebreak.md"},
      {"<img src=x>", "<img src=x>.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(ChatExport::suggestedFileName(QString::fromUtf8(c.title)), QString::fromUtf8(c.name));
  }
}

}  // namespace
