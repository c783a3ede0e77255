/*
 * Checks how a question is put to an on-device language model: refusal when the model is
 * unavailable, the size of the request, and the single retry after an overflow. FakeModel stands
 * in for the model, set up through its public fields and recording what each call to respond
 * received. The size and retry tests pass AppleModel::stream the oversized text of bigSnapshot,
 * then inspect the recorded requests. The last test uses no fake and relies on the status the
 * Linux build itself reports.
 */
#include <gtest/gtest.h>

#include "models/ChatMessage.h"
#include "platform/CancelSignal.h"
#include "services/AskPrompt.h"
#include "services/OnDeviceModels.h"

namespace {

// A model that answers in growing pieces and reports an overflow for its first `overflows` calls.
class FakeModel final : public LanguageModel {
 public:
  AppleModelStatus currentStatus = AppleModelStatus::available;
  std::optional<int> context = 4096;
  int overflows = 0;
  QStringList requests;
  QStringList instructions;
  QList<int> maximumTokens;

  AppleModelStatus status() const override { return currentStatus; }
  std::optional<int> contextSize() const override { return context; }
  std::optional<LanguageModelError> respond(const QString& instruction, const QString& request, int maximum,
                                            const std::function<void(const QString&)>& onText,
                                            const CancelSignal&) override {
    requests << request;
    instructions << instruction;
    maximumTokens << maximum;
    // The current request is already in the list, so with overflows = 1 the first call fails (1 <=
    // 1) and the second answers (2 <= 1 is false).
    if (requests.size() <= overflows) {
      // Some text goes out before the failure, so the caller has to cope with output from an
      // attempt that is then abandoned.
      onText(QStringLiteral("partial"));
      return LanguageModelError{LanguageModelError::Kind::exceededContextWindowSize,
                                QStringLiteral("The request is too long for the model.")};
    }
    // Each piece repeats the whole answer so far, so the last one received is the complete text.
    onText(QStringLiteral("It"));
    onText(QStringLiteral("It runs."));
    return std::nullopt;
  }
};

QString bigSnapshot() {
  QString text = QStringLiteral("PROCESSES\nPID NAME");
  // Each row adds 25 characters, about 50,000 in all, far above the 7115 that a 4096-token context
  // allows, so the request must be cut.
  for (int i = 0; i < 2000; ++i) text += QStringLiteral("\n%1 process-number-%1").arg(1000 + i);
  return text;
}

TEST(OnDeviceModelsTest, UnavailableStatusesFailAtOnceWithTheirDetail) {
  struct Case {
    AppleModelStatus status;
    const char* detail;
  };
  const Case cases[] = {
      {AppleModelStatus::unsupportedSystem, "Linux has no on-device language model, so this choice cannot answer."},
      {AppleModelStatus::unsupportedDevice, "This computer cannot run the on-device model: its hardware is not supported."},
      {AppleModelStatus::appleIntelligenceOff,
       "The on-device model is turned off. Turn it on in your desktop's settings."},
      {AppleModelStatus::modelNotReady,
       "The on-device model is not ready yet \u2014 it may still be downloading. Try again later."},
  };
  for (const Case& c : cases) {
    FakeModel model;
    model.currentStatus = c.status;
    CancelSignal cancel;
    const auto error = AppleModel::stream(model, QStringLiteral("s"), {}, QStringLiteral("q"), [](const QString&) {},
                                          cancel);
    const QString detail = QString::fromUtf8(c.detail);
    EXPECT_EQ(error, AskError(OnDeviceError::unavailable(detail)));
    EXPECT_EQ(AskErrorText::describe(*error), detail);
    // The status has to be checked before the model is asked anything.
    EXPECT_TRUE(model.requests.isEmpty());
    const auto unavailable = LocalSelection::resolve(AskBackendChoice::apple, c.status);
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->title, QStringLiteral("The on-device model is not available"));
    EXPECT_EQ(unavailable->detail, detail);
  }
  EXPECT_EQ(LocalSelection::resolve(AskBackendChoice::apple, AppleModelStatus::available), std::nullopt);
}

TEST(OnDeviceModelsTest, OneRetryAtAboutHalfTheBudgetAfterAnOverflow) {
  struct Case {
    int overflows;
    int calls;
    bool fails;
  };
  // With two overflows the retry fails as well: there is no third call, and the error reaches the
  // caller.
  const Case cases[] = {{0, 1, false}, {1, 2, false}, {2, 2, true}};
  for (const Case& c : cases) {
    // A fresh model for each case, because overflows is measured against the requests recorded so
    // far.
    FakeModel model;
    model.overflows = c.overflows;
    QStringList shown;
    CancelSignal cancel;
    const auto error = AppleModel::stream(model, bigSnapshot(), {}, QStringLiteral("why?"),
                                          [&](const QString& text) { shown << text; }, cancel);
    EXPECT_EQ(model.requests.size(), c.calls) << c.overflows;
    EXPECT_EQ(error.has_value(), c.fails) << c.overflows;
    if (c.fails) {
      EXPECT_EQ(AskErrorText::describe(*error), QStringLiteral("The request is too long for the model."));
    } else {
      EXPECT_EQ(shown.last(), QStringLiteral("It runs."));
    }
    for (const QString& instruction : model.instructions) EXPECT_EQ(instruction, AskPrompt::system());
    // The retry shrinks only the request; the answer limit stays at 700.
    for (int maximum : model.maximumTokens) EXPECT_EQ(maximum, 700);
    if (model.requests.size() == 2) {
      // 4096 tokens give 7115 characters, the retry at 2673 tokens 3557.
      EXPECT_GT(model.requests[0].size(), 6000);
      EXPECT_LT(model.requests[1].size(), 3600);
      EXPECT_GT(model.requests[1].size(), 3000);
    }
  }
}

TEST(OnDeviceModelsTest, AModelWithoutAContextSizeGetsFourThousandTokens) {
  FakeModel model;
  model.context.reset();
  CancelSignal cancel;
  AppleModel::stream(model, bigSnapshot(), {}, QStringLiteral("why?"), [](const QString&) {}, cancel);
  // Fatal on a mismatch, since the next lines index the first request.
  ASSERT_EQ(model.requests.size(), 1);
  EXPECT_GT(model.requests[0].size(), 6000);
  EXPECT_LE(model.requests[0].size(), 7115 + 100);
}

TEST(OnDeviceModelsTest, LinuxHasNoModelAndTheAnswererFailsAtOnce) {
  EXPECT_EQ(AppleModel::status(), AppleModelStatus::unsupportedSystem);
  OnDeviceAnswerer answerer;
  CancelSignal cancel;
  int texts = 0;
  const auto error = answerer.answer(LocalEngine::apple, QStringLiteral("s"), {}, QStringLiteral("q"),
                                     [&](const QString&) { ++texts; }, cancel);
  EXPECT_EQ(error, AskError(OnDeviceError::unavailable(
                       QStringLiteral("Linux has no on-device language model, so this choice cannot answer."))));
  EXPECT_EQ(texts, 0);
  // Checked directly, as no test here makes a model return an empty answer.
  EXPECT_EQ(AskErrorText::describe(OnDeviceError::emptyAnswer()), QStringLiteral("The on-device model returned nothing."));
}

}  // namespace
