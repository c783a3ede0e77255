/*
 * Pins down what is handed to the command-line assistants: the system prompt, the argument list
 * for each backend, the text composed from snapshot, earlier turns and question, and the PATH the
 * child process gets. The functions build strings and lists and start no process, so expected
 * values are spelled out in full. A change to a flag, a separator or the folder order has to be
 * made here as well.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "models/AskBackend.h"
#include "models/ChatMessage.h"
#include "services/AskCommand.h"
#include "services/AskPrompt.h"
#include "support/TestSupport.h"

namespace {

TEST(AskCommandTest, SystemPromptMatchesTheFixtureByteForByte) {
  QFile file(testsupport::fixture(QStringLiteral("ask/system-prompt.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(AskPrompt::system().toUtf8(), file.readAll());
  // Eighteen line breaks and none at the end make nineteen lines. An editor that adds a final
  // newline to the fixture breaks the test.
  EXPECT_EQ(AskPrompt::system().count(QLatin1Char('\n')), 18);
  EXPECT_FALSE(AskPrompt::system().endsWith(QLatin1Char('\n')));
  EXPECT_EQ(AskPrompt::codexPreamble(), AskPrompt::system() + QStringLiteral("\n\n---\n\n"));
}

TEST(AskCommandTest, ArgumentLists) {
  const QString prompt = QStringLiteral("PROMPT");
  const QString folder = QStringLiteral("/run/user/1000/quorvane/ask");
  // The empty string after --tools is an argument in its own right and must not be dropped, or
  // --restricted would be taken as the value of --tools. The list holds the prompt but not the
  // folder.
  const QStringList claude{QStringLiteral("--print"),        QStringLiteral("--tools"),
                           QString(),                        QStringLiteral("--restricted"),
                           QStringLiteral("--strict-mcp-config"), QStringLiteral("--permission-prompts"),
                           QStringLiteral("none"),           QStringLiteral("--output-format"),
                           QStringLiteral("text"),           QStringLiteral("--system-prompt"),
                           prompt};
  // This list holds the folder but not the prompt, the reverse of the one above.
  const QStringList codex{QStringLiteral("exec"),        QStringLiteral("--sandbox"),
                          QStringLiteral("read-only"),   QStringLiteral("--skip-git-repo-check"),
                          QStringLiteral("--ignore-user-config"), QStringLiteral("--ignore-rules"),
                          QStringLiteral("--ephemeral"), QStringLiteral("--color"),
                          QStringLiteral("never"),       QStringLiteral("-C"),
                          folder};
  const QStringList opus{QStringLiteral("--model"), QStringLiteral("opus")};
  // The dash has to stay last: the model option goes in front of it, where the other backend has
  // the option at the very end.
  const QStringList dash{QStringLiteral("-")};
  struct Case {
    AskBackend backend;
    std::optional<QString> model;
    QStringList expected;
  };
  // The model name is trimmed before use. "\nopus\t" becomes opus, while three spaces become empty
  // and add no --model option, the same as no model at all.
  const Case cases[] = {
      {AskBackend::claude, std::nullopt, claude},
      {AskBackend::claude, QStringLiteral("   "), claude},
      {AskBackend::claude, QStringLiteral(" opus "), claude + opus},
      {AskBackend::claude, QStringLiteral("\nopus\t"), claude + opus},
      {AskBackend::codex, std::nullopt, codex + dash},
      {AskBackend::codex, QString(), codex + dash},
      {AskBackend::codex, QStringLiteral(" opus"), codex + opus + dash},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AskCommand::arguments(c.backend, prompt, folder, c.model), c.expected)
        << toRaw(c.backend).toStdString() << " " << c.model.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(AskCommandTest, ComposeJoinsThePartsWithTheSeparator) {
  struct Case {
    const char* history;
    const char* expected;
  };
  // With no history the whole middle section goes, heading and separator included, so exactly one
  // separator is left between snapshot and question.
  const Case cases[] = {
      {"", "SNAP\n\n---\n\nQUESTION\nwhy?"},
      {"User: a\n\nAssistant: b", "SNAP\n\n---\n\nEARLIER IN THIS CONVERSATION\nUser: a\n\nAssistant: b\n\n---\n\nQUESTION\nwhy?"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AskCommand::composeRendered(QStringLiteral("SNAP"), QString::fromUtf8(c.history), QStringLiteral("why?")),
              QString::fromUtf8(c.expected));
}

TEST(AskCommandTest, ComposeRendersTheEarlierTurns) {
  ChatMessage question;
  question.role = ChatMessage::Role::user;
  question.text = QStringLiteral("a");
  // The copy keeps the other fields of the question and changes role and text. A failed turn is
  // rendered as the assistant's, so "Stopped." appears after "Assistant: ".
  ChatMessage failure = question;
  failure.role = ChatMessage::Role::failure;
  failure.text = QStringLiteral("Stopped.");
  EXPECT_EQ(AskCommand::compose(QStringLiteral("SNAP"), {}, QStringLiteral("why?")),
            QStringLiteral("SNAP\n\n---\n\nQUESTION\nwhy?"));
  EXPECT_EQ(AskCommand::compose(QStringLiteral("SNAP"), {question, failure}, QStringLiteral("why?")),
            QStringLiteral("SNAP\n\n---\n\nEARLIER IN THIS CONVERSATION\nUser: a\n\nAssistant: Stopped.\n\n---\n\n"
                           "QUESTION\nwhy?"));
}

TEST(AskCommandTest, SearchFoldersAndChildPath) {
  // The list is compared with its order, since the order is that of the search. The folders under
  // the home directory follow from the argument, so the test does not depend on who runs it.
  EXPECT_EQ(AskCommand::searchDirectories(QStringLiteral("/home/ann")),
            (QStringList{QStringLiteral("/home/linuxbrew/.linuxbrew/bin"), QStringLiteral("/usr/local/bin"),
                         QStringLiteral("/home/ann/.local/bin"), QStringLiteral("/home/ann/.claude/local"),
                         QStringLiteral("/home/ann/.bun/bin"), QStringLiteral("/home/ann/.volta/bin")}));
  const QStringList fixed{QStringLiteral("/f1"), QStringLiteral("/f2")};
  struct Case {
    const char* tool;
    std::optional<QString> path;
    const char* expected;
  };
  // The tool's folder comes first, then PATH, then the fixed folders, and entries that are not
  // absolute are left out. ":/usr/bin::.:" splits into empty parts, a dot and /usr/bin, of which
  // /usr/bin stays. "~/x" goes too, as no shell expands it here, and so does a relative tool
  // folder.
  const Case cases[] = {
      {"/opt/node/bin", std::nullopt, "/opt/node/bin:/f1:/f2"},
      {"/opt/node/bin", QString(), "/opt/node/bin:/f1:/f2"},
      {"/opt/node/bin", QStringLiteral(":/usr/bin::.:"), "/opt/node/bin:/usr/bin:/f1:/f2"},
      {"/opt/node/bin", QStringLiteral("bin:/usr/bin:~/x"), "/opt/node/bin:/usr/bin:/f1:/f2"},
      {"relative", QStringLiteral("/usr/bin"), "/usr/bin:/f1:/f2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AskCommand::childPath(QString::fromUtf8(c.tool), c.path, fixed), QString::fromUtf8(c.expected))
        << c.expected;
}

}  // namespace
