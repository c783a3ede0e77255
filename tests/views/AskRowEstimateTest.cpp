/*
 * Checks the heights AskRowEstimate works out from text and a width against the heights of widgets
 * made from the same text. Both tests fill a store from a fake machine, pause it and refresh it by
 * hand before any view is built, then run a table of Markdown cases at two widths. The first
 * compares a whole chat turn with its AskAnswerView, the second a single parsed part with the one
 * view AskMarkdownView makes for it. Heights must agree within a tolerance, not exactly.
 */
#include <QTest>

#include "viewmodels/AskFixture.h"
#include "viewmodels/StoreFixture.h"
#include "views/ask/AskAnswerParts.h"
#include "views/ask/AskAnswerView.h"
#include "views/ask/AskMarkdownView.h"
#include "views/ask/AskRowEstimate.h"

namespace {

// Numbers the copies from 0 and puts a newline between them but none after the last: two copies of
// "- item %1" give "- item 0" and "- item 1". A line that itself ends in a newline is therefore
// followed by a blank one, which makes each copy a paragraph of its own. A count of 0 leaves head
// and tail.
QString repeated(int count, const QString& line, const QString& head = {}, const QString& tail = {}) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << line.arg(i);
  return head + lines.join(QLatin1Char('\n')) + tail;
}

}  // namespace

// The estimate that holds a row's place stays close to the row once built, for each kind of
// block it reads from the text (a place far off makes the scroll bar jump as rows are built).
TEST(AskRowEstimate, staysCloseToTheBuiltAnswer) {
  storetest::StoreHarness machine;
  QList<ProcessEntry> processes;
  // Pids 10 to 19 cover those the chip and widget cases name. The case that counts from 0 to 39
  // also names pids that are not running.
  for (qint32 pid = 10; pid < 20; ++pid) {
    ProcessEntry e = storetest::process(pid, QStringLiteral("proc%1").arg(pid));
    e.cpu = pid;
    // Widened before the shift; pid 10 gets 10 << 20 = 10485760, so each process has its own size
    // as well as its own cpu value.
    e.rss = quint64(pid) << 20;
    processes << e;
  }
  // Pids 10 and 11 listen on 3000 and 22, the two ports the live widgets case asks for.
  machine.setScan(processes, {{10, {storetest::listener(3, 3000)}}, {11, {storetest::listener(3, 22)}}});
  ProcessListViewModel& model = machine.make();
  model.setInterval(RefreshInterval::paused);
  machine.refreshNow();
  struct Case {
    const char* name;
    ChatMessage::Role role;
    QString text;
  } cases[] = {
      {"paragraphs", ChatMessage::Role::assistant, repeated(40, QStringLiteral("Line %1 of prose, with **some** markup.\n"))},
      {"long paragraph", ChatMessage::Role::assistant,
       repeated(40, QStringLiteral("A sentence about process %1 that runs on."), {}, {}).replace(QLatin1Char('\n'), QLatin1Char(' '))},
      {"code", ChatMessage::Role::assistant, repeated(30, QStringLiteral("echo line %1"), QStringLiteral("```\n"), QStringLiteral("\n```"))},
      {"table", ChatMessage::Role::assistant,
       repeated(12, QStringLiteral("| cell %1 | a longer text in the middle %1 | x |"), QStringLiteral("| A | B | C |\n|---|---|---|\n"))},
      {"list", ChatMessage::Role::assistant, repeated(12, QStringLiteral("- item %1 with a few words in it"))},
      {"live widgets", ChatMessage::Role::assistant, QStringLiteral("[[top-cpu]]\n[[processes:10,11,12]]\n[[ports:3000,22]]\n[[port-states]]")},
      {"one pid, a card", ChatMessage::Role::assistant, QStringLiteral("See [[pid:10]].")},
      {"pids as chips, a table", ChatMessage::Role::assistant, QStringLiteral("See [[pid:10]], [[pid:11]] and [[pid:12]].")},
      {"live tables, then chips past the cap", ChatMessage::Role::assistant, repeated(40, QStringLiteral("[[processes:%1,11]]"))},
      {"code never closed", ChatMessage::Role::assistant, repeated(30, QStringLiteral("echo line %1"), QStringLiteral("```\n"))},
      {"longer than the estimate reads", ChatMessage::Role::assistant,
       repeated(AskRowEstimate::kReadChars / 30, QStringLiteral("Line %1 of prose, with **some** markup.\n"))},
      {"failure", ChatMessage::Role::failure, QStringLiteral("claude failed: the tool ended with status 1")},
  };
  for (const int width : {420, 712}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
      AskAnswerView view(asktest::turn(c.role, c.text), model, true, [] {});
      view.resize(width, 100);
      // Shown before it is measured, since Qt applies the style and activates the layout on show.
      // The height of 100 is only a placeholder: the measure below asks for the height the width
      // calls for.
      view.show();
      const int built = view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height();
      // The estimate gets an equal turn and the width, but neither the view nor the model.
      const int estimate = AskRowEstimate::row(asktest::turn(c.role, c.text), width);
      // A fifth of the built height, but at least 24 pixels: a row of 60 may be off by 24, a row
      // of 1000 by 200. The floor keeps short rows from failing over a few pixels.
      EXPECT_NEAR(estimate, built, std::max(24, built / 5)) << "built " << built;
    }
  }
}

// The estimate a run of an answer stands at before it is first made stays close to the views
// made from its parts.
TEST(AskRowEstimate, aPartStaysCloseToItsView) {
  storetest::StoreHarness machine;
  // One process is enough, as no text below names a pid or a live widget.
  machine.setScan({storetest::process(10, QStringLiteral("node"))});
  ProcessListViewModel& model = machine.make();
  model.setInterval(RefreshInterval::paused);
  machine.refreshNow();
  struct Case {
    const char* name;
    QString text;
  } cases[] = {
      {"a code line", QStringLiteral("```\nls 1\n```")},
      {"code lines", repeated(12, QStringLiteral("echo line %1"), QStringLiteral("```\n"), QStringLiteral("\n```"))},
      {"a wide code line", QStringLiteral("```\n") + QStringLiteral("wide ").repeated(60) + QStringLiteral("\n```")},
      {"a one-cell table", QStringLiteral("| a |\n|---|\n| 1 |")},
      {"a table", repeated(6, QStringLiteral("| cell %1 | a longer text in the middle %1 | x |"), QStringLiteral("| A | B | C |\n|---|---|---|\n"))},
      {"a long code block", repeated(150, QStringLiteral("echo line %1"), QStringLiteral("```\n"), QStringLiteral("\n```"))},
      {"a long table", repeated(60, QStringLiteral("| row %1 | some more words in the cell |"), QStringLiteral("| A | B |\n|---|---|\n"))},
      {"headings", repeated(200, QStringLiteral("# %1"))},
      {"paragraphs", repeated(30, QStringLiteral("Line %1 of prose, with **some** markup that goes on to wrap.\n"))},
      {"a list", repeated(12, QStringLiteral("- item %1 with a few words in it"))},
  };
  for (const int width : {420, 712}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
      const AskAnswerParts parts = AskAnswerParts::read(c.text);
      // The first part is compared with the first view, so a case must parse to exactly one of
      // each. Text that splits into more stops the test here.
      ASSERT_EQ(parts.parts.size(), 1);
      AskMarkdownView view(c.text, model, std::nullopt);
      view.resize(width, 100);
      view.show();
      const QList<QWidget*> views = view.blockViews();
      ASSERT_EQ(views.size(), 1);
      const int built = views.first()->hasHeightForWidth() ? views.first()->heightForWidth(width) : views.first()->sizeHint().height();
      // The floor is 12 here, half that of a whole row: a view of 40 may be off by 12, one of 300
      // by 60.
      EXPECT_NEAR(AskRowEstimate::part(parts.parts.first(), width), built, std::max(12, built / 5)) << "built " << built;
    }
  }
}
