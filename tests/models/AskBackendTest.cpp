/*
 * Pins the stored strings and the fixed lists of the ask backend enums, so that a renamed string,
 * a reordered list or a shifted number fails here.
 */
#include <gtest/gtest.h>

#include "models/AskBackend.h"

namespace {

TEST(AskBackendTest, RawValuesAreExactAndCaseSensitive) {
  // Each string is read as both enums: "codex" is a choice but no model, and the empty string is
  // no choice but the model cliDefault.
  struct Case {
    const char* raw;
    std::optional<AskBackendChoice> choice;
    std::optional<ClaudeModel> model;
  };
  const Case cases[] = {
      {"apple", AskBackendChoice::apple, std::nullopt},
      {"codex", AskBackendChoice::codex, std::nullopt},
      {"Apple", std::nullopt, std::nullopt},
      {"", std::nullopt, ClaudeModel::cliDefault},
      {"opus", std::nullopt, ClaudeModel::opus},
      {"Opus", std::nullopt, std::nullopt},
      {" opus", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const QString raw = QString::fromUtf8(c.raw);
    EXPECT_EQ(fromRaw<AskBackendChoice>(raw), c.choice) << c.raw;
    EXPECT_EQ(fromRaw<ClaudeModel>(raw), c.model) << c.raw;
  }
  // The way there and back also fails if two values share one string.
  for (AskBackendChoice choice : allAskBackendChoices()) EXPECT_EQ(fromRaw<AskBackendChoice>(toRaw(choice)), choice);
  for (ClaudeModel model : allClaudeModels()) EXPECT_EQ(fromRaw<ClaudeModel>(toRaw(model)), model);
  for (AskBackend backend : allAskBackends()) EXPECT_EQ(fromRaw<AskBackend>(toRaw(backend)), backend);
  EXPECT_EQ(allAskBackendChoices(),
            (QList<AskBackendChoice>{AskBackendChoice::apple, AskBackendChoice::claude, AskBackendChoice::codex}));
  EXPECT_EQ(allClaudeModels().size(), 4);
  EXPECT_EQ(commandLineBackend(AskBackendChoice::codex), AskBackend::codex);
  EXPECT_EQ(commandLineBackend(AskBackendChoice::apple), std::nullopt);
  // Holds the number itself, so an enumerator inserted ahead of this one is noticed.
  EXPECT_EQ(int(AppleModelStatus::modelNotReady), 4);
}

}  // namespace
