/*
 * Maps the errors of the command-line runner, the on-device model and the language model to the
 * sentences a user reads. AskError holds any of the three kinds, so a single table runs them all
 * through AskErrorText::describe().
 */
#include <gtest/gtest.h>

#include "services/AskError.h"

namespace {

TEST(AskErrorTextTest, FailureTexts) {
  // The text ends with an open parenthesis; the cases below add the tool's own message and the
  // closing one.
  const QString notLoggedIn = QStringLiteral(
      "The CLI is installed but not logged in. Run it once in Terminal and sign in, then try again. (");
  struct Case {
    AskError error;
    QString text;
  };
  // The message decides, not the exit code: status 2 reads as a missing login because of "401",
  // "LOGIN" or "AUTH" in the text, in any letter case and also inside a longer word such as
  // AUTHOR. An empty message falls back to the exit code.
  const Case cases[] = {
      {AskRunnerError::launchFailed(QStringLiteral("Permission denied")),
       QStringLiteral("Could not start the CLI: Permission denied")},
      {AskRunnerError::failed(1, QString()), QStringLiteral("The CLI failed: exit code 1")},
      {AskRunnerError::failed(-3, QString()), QStringLiteral("The CLI failed: exit code -3")},
      {AskRunnerError::failed(2, QStringLiteral("HTTP 401 Unauthorized")),
       notLoggedIn + QStringLiteral("HTTP 401 Unauthorized)")},
      {AskRunnerError::failed(2, QStringLiteral("Please LOGIN again")), notLoggedIn + QStringLiteral("Please LOGIN again)")},
      {AskRunnerError::failed(2, QStringLiteral("AUTHOR field missing")),
       notLoggedIn + QStringLiteral("AUTHOR field missing)")},
      {AskRunnerError::failed(3, QStringLiteral("rate limited")), QStringLiteral("The CLI failed: rate limited")},
      {AskRunnerError::timedOut(),
       QStringLiteral("No answer within the response timeout. It can be raised in Settings \u203A Ask & AI.")},
      {AskRunnerError::cancelled(), QStringLiteral("Stopped.")},
      {AskRunnerError::emptyOutput(), QStringLiteral("The CLI returned nothing.")},
      {AskRunnerError::outputTooLong(), QStringLiteral("The answer was longer than 4 MB.")},
      {OnDeviceError::unavailable(QStringLiteral("none here")), QStringLiteral("none here")},
      {OnDeviceError::emptyAnswer(), QStringLiteral("The on-device model returned nothing.")},
      {LanguageModelError{LanguageModelError::Kind::other, QStringLiteral("Guardrail")}, QStringLiteral("Guardrail")},
  };
  for (const Case& c : cases) EXPECT_EQ(AskErrorText::describe(c.error), c.text) << c.text.toStdString();
}

}  // namespace
