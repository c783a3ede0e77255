#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>
#include <QTextBlock>

#include "views/ask/AskCodeBlock.h"
#include "views/ask/AskMarkdownView.h"
#include "views/ask/AskMarkerView.h"
#include "views/ask/AskProseText.h"
#include "views/ask/AskTableView.h"
#include "views/AskFixture.h"

using namespace answertest;

namespace {

QStringList labelTexts(QWidget* view) {
  QStringList out;
  for (QLabel* label : view->findChildren<QLabel*>()) out.append(label->text());
  return out;
}

// Clicks the middle of the first occurrence of `text` in a prose view.
void clickText(AskProseText& prose, const QString& text) {
  const int at = prose.document()->toPlainText().indexOf(text);
  ASSERT_GE(at, 0) << text.toStdString();
  QTextCursor cursor(prose.document());
  cursor.setPosition(at + int(text.size()) / 2);
  const QPoint point = prose.cursorRect(cursor).center();
  QTest::mouseClick(prose.viewport(), Qt::LeftButton, {}, point);
}

}  // namespace

TEST(AskMarkdownView, BlocksBecomeTheirViews) {
  AskHarness h;
  h.start({running(42, QStringLiteral("web")), running(7, QStringLiteral("db"))});
  const QString answer = QStringLiteral(
      "## About [[pid:42]]\n"
      "\n"
      "3. first\n"
      "7. second\n"
      "9. third\n"
      "\n"
      "```\n"
      "**not bold** [link](https://example.org) [[pid:7]]\n"
      "```\n"
      "\n"
      "| a | b |\n"
      "|---|---|\n"
      "| **bold** | [[pid:7]] |\n"
      "\n"
      "A name such as <img src=x> &amp; stays.\n"
      "[[top-cpu]]\n");
  AskMarkdownView view(answer, *h.store, std::nullopt);
  const QList<AskBlock>& blocks = view.blocks();
  ASSERT_EQ(blocks.size(), view.blockViews().size());

  // The heading's chip carries the live name.
  auto* heading = qobject_cast<AskProseText*>(view.blockViews()[0]);
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->text().contains(QStringLiteral("web · 42"))) << heading->text().toStdString();

  // An ordered list is numbered from 1 whatever the answer wrote.
  const QStringList marks = labelTexts(view.blockViews()[1]);
  EXPECT_EQ(marks, (QStringList{"1.", "2.", "3."}));

  auto* code = view.blockViews()[2]->findChild<AskCodeBlock*>();
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->code(), QStringLiteral("**not bold** [link](https://example.org) [[pid:7]]"));

  auto* table = qobject_cast<AskTableView*>(view.blockViews()[3]);
  ASSERT_NE(table, nullptr);
  const AskStyledText bold = table->cells()[1][0]->styled();
  ASSERT_EQ(bold.size(), 1);
  EXPECT_TRUE(bold[0].run.strong);
  const AskStyledText chip = table->cells()[1][1]->styled();
  ASSERT_EQ(chip.size(), 1);
  EXPECT_TRUE(chip[0].chip);
  EXPECT_TRUE(chip[0].run.text.contains(QStringLiteral("db · 7")));

  // Outside markup is shown as the characters it is.
  bool literal = false;
  for (QWidget* v : view.blockViews())
    if (auto* prose = qobject_cast<AskProseText*>(v))
      literal |= prose->text() == QStringLiteral("A name such as <img src=x> &amp; stays.");
  EXPECT_TRUE(literal);
  EXPECT_NE(qobject_cast<AskMarkerView*>(view.blockViews().last()), nullptr);
}

TEST(AskMarkdownView, ChipsFollowTheStoreWithoutParsingAgainAndClicksOpenOnlyLiveTargets) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(42, QStringLiteral("web")), running(7, QStringLiteral("db"))});
  AskMarkdownView view(QStringLiteral("Look at [[pid:42]] and [[pid:7]]."), store, snapshot());
  view.resize(600, 400);
  view.show();
  auto* prose = qobject_cast<AskProseText*>(view.blockViews()[0]);
  ASSERT_NE(prose, nullptr);
  EXPECT_TRUE(prose->text().contains(QStringLiteral("web · 42")));

  store.setMode(AppMode::ask);
  clickText(*prose, QStringLiteral("web"));
  EXPECT_EQ(store.mode(), AppMode::processes);
  EXPECT_EQ(store.selection(), std::optional<qint32>(42));

  const QList<QWidget*> before = view.blockViews();
  h.rescan({running(7, QStringLiteral("db"))});
  ASSERT_TRUE(testsupport::waitUntil([&] { return prose->text().contains(QStringLiteral("PID 42")); }));
  EXPECT_EQ(view.blockViews(), before);

  // The chip of the ended process does nothing.
  store.setMode(AppMode::ask);
  store.setSelection(std::nullopt);
  clickText(*prose, QStringLiteral("PID 42"));
  EXPECT_EQ(store.mode(), AppMode::ask);
  EXPECT_EQ(store.selection(), std::nullopt);
}

TEST(AskMarkdownView, AnAnswerOutOfSightCatchesUpWhenScrolledBackIntoView) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(42, QStringLiteral("web")), running(7, QStringLiteral("db"))});
  QScrollArea scroll;
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* spacer = new QWidget;
  spacer->setFixedHeight(3000);
  layout->addWidget(spacer);
  auto* view = new AskMarkdownView(QStringLiteral("Look at [[pid:42]] and [[pid:7]]."), store, std::nullopt);
  layout->addWidget(view);
  scroll.setWidgetResizable(true);
  scroll.setWidget(column);
  scroll.resize(500, 300);
  scroll.show();
  auto* prose = qobject_cast<AskProseText*>(view->blockViews()[0]);
  ASSERT_NE(prose, nullptr);
  ASSERT_TRUE(prose->text().contains(QStringLiteral("web · 42")));

  h.rescan({running(7, QStringLiteral("db"))});
  EXPECT_TRUE(h.idle());
  scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
  EXPECT_TRUE(testsupport::waitUntil([&] { return prose->text().contains(QStringLiteral("PID 42")); }));
}
