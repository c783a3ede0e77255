/*
 * Pins the wording of the AskViewTexts functions by calling them with literal inputs and comparing
 * the returned strings, colours and small structs with exact expected values. No widget is built,
 * and the tests share nothing but five constant availabilities, so they do not depend on the order
 * they run in. Functions with several branches are driven by a local table whose rows hold the
 * inputs and the expected text. A wording change in the functions therefore needs the same change
 * here, down to the ellipsis and the middle dot.
 */
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "viewmodels/AskStore.h"
#include "views/ask/AskEmptyState.h"
#include "views/ask/AskViewTexts.h"
#include "views/kit/Theme.h"

using namespace AskViewTexts;

namespace {

// The path given to `ready` is what `providerDetail` shows again later, so the two paths differ to
// reveal a mix-up between the tools.
const AskAvailability kClaude = AskAvailability::ready(AskBackend::claude, QStringLiteral("/usr/bin/claude"));
const AskAvailability kCodex = AskAvailability::ready(AskBackend::codex, QStringLiteral("/opt/codex"));
const AskAvailability kLocal = AskAvailability::local(LocalEngine::apple);
const AskAvailability kMissing = AskAvailability::missing();
// The texts "t" and "d" turn up in none of the expected strings: what the tested functions say
// here comes from the state and the user's choice.
const AskAvailability kRoot = AskAvailability::unavailable(QStringLiteral("t"), QStringLiteral("d"));

}  // namespace

// Availability is weighed before the conversation flag: the `kMissing` row has a conversation
// under way and still expects the "unavailable" text, not "Ask a follow-up…". In the two
// unavailable rows the choice then decides what is being waited for, a CLI or the on-device model.
TEST(AskViewTexts, placeholderAndPrivacyFollowAvailabilityAndConversation) {
  struct Case {
    AskAvailability availability;
    AskBackendChoice choice;
    bool conversation;
    const char* placeholder;
    // Null means the privacy line is not compared in that row. `privacyLine` takes the
    // availability alone, so the second claude row would only repeat the first.
    const char* privacy;
  } cases[] = {
      {kClaude, AskBackendChoice::claude, false, "Ask about this computer…",
       "Only a snapshot of Quorvane's lists leaves this computer. The CLI runs with every tool switched off."},
      {kClaude, AskBackendChoice::claude, true, "Ask a follow-up…", nullptr},
      {kCodex, AskBackendChoice::codex, false, "Ask about this computer…",
       "A snapshot of Quorvane's lists is sent to OpenAI. Codex keeps its shell tool while it answers."},
      {kLocal, AskBackendChoice::apple, false, "Ask about this computer…",
       "Nothing leaves this computer. The on-device model answers here, with no tools."},
      {kMissing, AskBackendChoice::codex, true, "Ask is unavailable until a supported CLI is found",
       "Nothing is sent anywhere while Ask is unavailable."},
      {kRoot, AskBackendChoice::apple, false, "Ask is unavailable until the on-device model is ready",
       "Nothing is sent anywhere while Ask is unavailable."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placeholder(c.availability, c.choice, c.conversation), QString::fromUtf8(c.placeholder));
    if (c.privacy) {
      EXPECT_EQ(privacyLine(c.availability), QString::fromUtf8(c.privacy));
    }
  }
}

// The short name falls back to "apple" when there is no CLI backend, even for `kMissing`. The tint
// likewise has one special case, codex, and every other availability listed here shares the accent
// colour.
TEST(AskViewTexts, providerNamesTintsAndChipTips) {
  EXPECT_EQ(providerShortName(kClaude), "claude");
  EXPECT_EQ(providerShortName(kCodex), "codex");
  EXPECT_EQ(providerShortName(kLocal), "apple");
  EXPECT_EQ(providerShortName(kMissing), "apple");
  EXPECT_EQ(providerTint(kCodex), Theme::warn());
  for (const AskAvailability& a : {kClaude, kLocal, kMissing, kRoot}) EXPECT_EQ(providerTint(a), Theme::accent());
  // Without a provider name a dash fills the gap, so the sentence keeps its shape.
  EXPECT_EQ(providerChipToolTip(std::nullopt), "Answered by —. Change it in Settings › Ask & AI.");
  EXPECT_EQ(providerChipToolTip(QStringLiteral("claude CLI")), "Answered by claude CLI. Change it in Settings › Ask & AI.");
  EXPECT_EQ(snapshotChipToolTip(QStringLiteral("2 processes")),
            "Sent with each question: 2 processes. Choose the sections in Settings › Ask & AI.");
}

TEST(AskViewTexts, snapshotCountsPluraliseAndFollowSections) {
  // The values are positional: processes, ports, findings, launch items. Zero takes the plural, as
  // in "0 ports".
  const Counts counts{1, 0, 2, 1};
  struct Case {
    // An empty initialiser is not "nothing selected": the defaults include processes, ports and
    // findings but leave launch items out, as the first row shows. Switching all four off gives
    // the summary text instead of an empty string.
    SnapshotSections sections;
    const char* text;
  } cases[] = {
      {{}, "1 process · 0 ports · 2 findings"},
      {{false, false, false, false}, "System summary only"},
      {{false, true, false, true}, "0 ports · 1 launch item"},
      {{true, true, true, true}, "1 process · 0 ports · 2 findings · 1 launch item"},
  };
  for (const Case& c : cases) EXPECT_EQ(snapshotCounts(counts, c.sections), QString::fromUtf8(c.text));
  // Swaps the numbers so that processes, ports and findings are each seen in both singular and
  // plural across this test.
  EXPECT_EQ(snapshotCounts({2, 1, 1, 0}, {}), "2 processes · 1 port · 1 finding");
}

TEST(AskViewTexts, explainerNamesToolVendorAndSections) {
  const QString tail = QStringLiteral("Command-line arguments, environment variables and open files are never included.");
  EXPECT_EQ(explainer(kClaude, {}),
            "Questions are answered by the claude CLI already installed here. Quorvane hands it one read-only snapshot "
            "of processes, ports and findings, which it sends to Anthropic. " + tail);
  // With no section chosen, the sentence names system load and memory, so the list after "snapshot
  // of" is never blank.
  EXPECT_EQ(explainer(kCodex, {false, false, false, false}),
            "Questions are answered by the codex CLI already installed here. Quorvane hands it one read-only snapshot "
            "of system load and memory, which it sends to OpenAI. " + tail);
  EXPECT_EQ(explainer(kLocal, {false, false, false, true}),
            "Questions are answered by the on-device model, nothing leaves this computer. Quorvane hands it one "
            "read-only snapshot of launch items. " + tail);
  // With no provider to describe, the whole text is empty, including the fixed closing sentence.
  EXPECT_TRUE(explainer(kMissing, {}).isEmpty());
  EXPECT_TRUE(explainer(kRoot, {}).isEmpty());
}

TEST(AskViewTexts, providerDetailShowsVersionOnlyWhenDetected) {
  // The path comes from the availability and the version from this table, looked up by backend.
  // Each `insert` for claude replaces the earlier entry, which takes the lookup through three
  // states: no entry, an entry without a version, and an entry with one.
  QHash<AskBackend, AskDetectedCLI> detected;
  EXPECT_EQ(providerDetail(kClaude, detected), "/usr/bin/claude");
  detected.insert(AskBackend::claude, {QStringLiteral("/usr/bin/claude"), std::nullopt});
  EXPECT_EQ(providerDetail(kClaude, detected), "/usr/bin/claude");
  detected.insert(AskBackend::claude, {QStringLiteral("/usr/bin/claude"), QStringLiteral("2.0.14")});
  EXPECT_EQ(providerDetail(kClaude, detected), "/usr/bin/claude · v2.0.14");
  EXPECT_EQ(providerDetail(kCodex, detected), "/opt/codex");  // the version is claude's
  EXPECT_EQ(providerDetail(kLocal, detected), "on-device");
  EXPECT_TRUE(providerDetail(kMissing, detected).isEmpty());
}

TEST(AskViewTexts, elapsedAndSizeAtTheirEdges) {
  // Negative input and NaN both become zero. NaN needs its own row because every ordered
  // comparison with it is false, so a plain "less than zero" test would let it through. Long times
  // stay in seconds: 65 gives "65.0s", not minutes.
  struct Elapsed {
    double seconds;
    const char* text;
  } elapsed[] = {{-3.2, "0.0s"},  {0, "0.0s"},     {0.04, "0.0s"}, {3.45, "3.5s"},
                 {65, "65.0s"},   {3725.2, "3725.2s"}, {std::numeric_limits<double>::quiet_NaN(), "0.0s"}};
  for (const Elapsed& c : elapsed) EXPECT_EQ(elapsedText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;

  // A KB is 1000 bytes here: 12345 gives 12.345 and so "12.3 KB", whereas dividing by 1024 would
  // give "12.1 KB". There is no larger unit, so 1234567 stays "1234.6 KB".
  struct Size {
    qint64 bytes;
    const char* text;
  } sizes[] = {{0, "0.0 KB"}, {999, "1.0 KB"}, {12345, "12.3 KB"}, {1234567, "1234.6 KB"}};
  for (const Size& c : sizes) EXPECT_EQ(sizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;

  // An absent backend stands for the on-device model, which is why its text has no "over stdin".
  EXPECT_EQ(sentDetail(999, AskBackend::claude), "tools disabled · 1.0 KB over stdin");
  EXPECT_EQ(sentDetail(1234567, AskBackend::codex), "shell on · 1234.6 KB over stdin");
  EXPECT_EQ(sentDetail(0, std::nullopt), "on-device · 0.0 KB");
  EXPECT_EQ(waitingDetail(std::nullopt), "it appears as it is written");
  EXPECT_EQ(waitingDetail(AskBackend::codex), "the CLI replies in one piece");
}

// The heading names the step that is awaited: the answer, while the model reads what it was sent.
TEST(AskViewTexts, progressHeadingAndStepsTellOneStory) {
  for (const std::optional<AskBackend>& backend : {std::optional<AskBackend>(), std::optional(AskBackend::claude)}) {
    const Progress p = progress(QStringLiteral("14:02:31"), QStringLiteral("3 processes"), QStringLiteral("claude CLI"),
                                12345, backend);
    // Must be an ASSERT: it leaves the test on a wrong count, before the indexing below could run
    // past the end.
    ASSERT_EQ(p.steps.size(), 3);
    EXPECT_EQ(p.heading, QStringLiteral("Reading snapshot…"));
    EXPECT_TRUE(p.steps[0].done);
    EXPECT_TRUE(p.steps[1].done);
    EXPECT_FALSE(p.steps[2].done);
    EXPECT_EQ(p.steps[0].title + " | " + p.steps[0].detail, QStringLiteral("Snapshot taken | 14:02:31 · 3 processes"));
    // The expected detail is built with `sentDetail` itself, so this checks that the step reuses
    // that text; the wording is pinned in the test above. For claude, 12345 bytes read "tools
    // disabled · 12.3 KB over stdin".
    EXPECT_EQ(p.steps[1].title + " | " + p.steps[1].detail, "Sent to claude CLI | " + sentDetail(12345, backend));
    EXPECT_EQ(p.steps[2].title + " | " + p.steps[2].detail, "Waiting for the answer | " + waitingDetail(backend));
  }
  // Empty inputs still produce the step, with the trailing space left in place.
  EXPECT_EQ(progress({}, {}, {}, 0, std::nullopt).steps[1].title, QStringLiteral("Sent to "));
}

TEST(AskViewTexts, shimmerSwingsBetweenItsBounds) {
  // 0.55 is the midpoint of the bounds checked below: (0.1 + 1.0) / 2.
  EXPECT_DOUBLE_EQ(shimmerOpacity(0, 0), 0.55);
  // Starts below zero so that negative phases are covered too. Adding 0.1 repeatedly drifts
  // slightly, which is harmless because no exact phase is expected; the 1e-9 margins absorb
  // rounding at the bounds.
  for (double phase = -3; phase < 3; phase += 0.1) {
    const double o = shimmerOpacity(0.76, phase);
    EXPECT_GE(o, 0.1 - 1e-9);
    EXPECT_LE(o, 1.0 + 1e-9);
  }
}

TEST(AskViewTexts, freshnessAgeAtMinuteAndHourEdges) {
  const QDateTime snapshot(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);
  // Ages are cut down to whole units, not rounded: 3599 seconds is 59.98 minutes and reads "59m
  // ago". A clock that is behind the snapshot, as with -5, counts as zero.
  struct Case {
    qint64 after;
    const char* age;
  } cases[] = {{-5, "0s ago"}, {0, "0s ago"}, {59, "59s ago"}, {60, "1m ago"}, {3599, "59m ago"}, {3600, "1h ago"}};
  for (const Case& c : cases)
    EXPECT_EQ(freshnessText(snapshot, snapshot.addSecs(c.after), false),
              QStringLiteral("Snapshot 09:26:53 · ") + QString::fromUtf8(c.age))
        << c.after;
  // The flag replaces the age altogether, however old the snapshot is.
  EXPECT_EQ(freshnessText(snapshot, snapshot.addSecs(7200), true), "Snapshot 09:26:53 · frozen while answering");
  EXPECT_EQ(questionCountText(0), "0 questions");
  EXPECT_EQ(questionCountText(1), "1 question");
  EXPECT_EQ(questionCountText(2), "2 questions");
}

// A prefix match alone is not enough: "/home/me" also begins "/home/meg", so the match has to end
// at a path separator or at the end of the path. A home of "/" or an empty one would fit every
// absolute path, so neither shortens anything. A trailing slash on the home makes no difference.
TEST(AskViewTexts, homeIsShortenedOnlyAsALeadingPath) {
  struct Case {
    const char* path;
    const char* home;
    const char* shown;
  } cases[] = {
      {"/home/me/.local/bin", "/home/me", "~/.local/bin"},
      {"/home/me", "/home/me/", "~"},
      {"/home/meg/.local/bin", "/home/me", "/home/meg/.local/bin"},
      {"/opt/home/me/bin", "/home/me", "/opt/home/me/bin"},
      {"/usr/local/bin", "/", "/usr/local/bin"},
      {"/usr/local/bin", "", "/usr/local/bin"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tildeHome(QString::fromUtf8(c.path), QString::fromUtf8(c.home)), QString::fromUtf8(c.shown)) << c.path;
  // Each directory is shortened on its own, so only the one under the home gets the tilde.
  EXPECT_EQ(lookedInText({QStringLiteral("/usr/local/bin"), QStringLiteral("/home/me/.bun/bin")}, QStringLiteral("/home/me")),
            "Looked in /usr/local/bin, ~/.bun/bin, then asked a login shell.");
  // Six equal entries still count as six; the number is the list's length, without removing
  // duplicates.
  EXPECT_EQ(searchedText(QStringList(6, QStringLiteral("x"))), "searched 6 locations + login shell");
}

TEST(AskViewTexts, toolRowsByChoiceDetectionAndState) {
  const QStringList where = {QStringLiteral("/usr/local/bin")};
  const AskDetectedCLI found{QStringLiteral("/usr/local/bin/codex"), QStringLiteral("0.46")};
  const AskDetectedCLI none{};
  struct Case {
    AskBackend tool;
    AskBackend chosen;
    // No entry and an entry without a path are different states. While detection runs, the first
    // reads "Detecting…", but the second is already a result and reads "Not found". A path that
    // has been found is likewise shown even while `detecting` is true.
    std::optional<AskDetectedCLI> entry;
    bool detecting;
    const char* chip;
    // A found tool takes its provider tint, warn for codex and accent for claude; the other states
    // have colours of their own.
    QColor tint;
    const char* trailing;
  } cases[] = {
      {AskBackend::codex, AskBackend::claude, found, false, "Found · not selected", Theme::warn(), "/usr/local/bin/codex"},
      {AskBackend::claude, AskBackend::codex, AskDetectedCLI{QStringLiteral("/c"), std::nullopt}, true,
       "Found · not selected", Theme::accent(), "/c"},
      {AskBackend::claude, AskBackend::claude, std::nullopt, true, "Detecting…", Theme::textSecondary(),
       "searched 1 locations + login shell"},
      {AskBackend::claude, AskBackend::claude, std::nullopt, false, "Not found", Theme::danger(),
       "searched 1 locations + login shell"},
      {AskBackend::codex, AskBackend::claude, none, true, "Not found", Theme::danger(), "searched 1 locations + login shell"},
      // The chosen tool's own row never reads "found".
      {AskBackend::codex, AskBackend::codex, found, false, "Not found", Theme::danger(), "searched 1 locations + login shell"},
  };
  for (const Case& c : cases) {
    const ToolRow row = toolRow(c.tool, c.chosen, c.entry, c.detecting, where, QStringLiteral("/home/me"));
    EXPECT_EQ(row.name, toRaw(c.tool));
    EXPECT_EQ(row.chip.text, QString::fromUtf8(c.chip)) << c.chip;
    EXPECT_EQ(row.chip.tint, c.tint) << c.chip;
    EXPECT_EQ(row.trailing, QString::fromUtf8(c.trailing));
  }
  // The table does not compare `detail`, so it is checked here, with an empty home that leaves the
  // directory unshortened.
  EXPECT_EQ(toolRow(AskBackend::claude, AskBackend::claude, std::nullopt, false, where, {}).detail,
            "Looked in /usr/local/bin, then asked a login shell.");
}

TEST(AskViewTexts, guidePerChoiceAndModelStatus) {
  struct Case {
    AskBackendChoice choice;
    // Matters only when the choice is apple: the claude row passes a switched-off model and still
    // gets the claude guide. For apple, `available` and `unsupportedSystem` lead to the same
    // advice, to choose another provider.
    AppleModelStatus status;
    const char* heading;
    bool link;
    int steps;
    // Null means that no step may carry a command at all, which the comparison with an empty
    // optional enforces.
    const char* firstCommand;
  } cases[] = {
      {AskBackendChoice::claude, AppleModelStatus::appleIntelligenceOff, "Set up Claude Code", true, 3,
       "npm install -g @anthropic-ai/claude-code"},
      {AskBackendChoice::codex, AppleModelStatus::available, "Set up Codex", true, 3, "npm install -g @openai/codex"},
      {AskBackendChoice::apple, AppleModelStatus::available, "Choose another provider", false, 3,
       "npm install -g @anthropic-ai/claude-code"},
      {AskBackendChoice::apple, AppleModelStatus::unsupportedSystem, "Choose another provider", false, 3,
       "npm install -g @anthropic-ai/claude-code"},
      {AskBackendChoice::apple, AppleModelStatus::appleIntelligenceOff, "Turn on the on-device model", false, 3, nullptr},
      {AskBackendChoice::apple, AppleModelStatus::modelNotReady, "The on-device model is getting ready", false, 2, nullptr},
  };
  for (const Case& c : cases) {
    const Guide g = guide(c.choice, c.status);
    EXPECT_EQ(g.heading, QString::fromUtf8(c.heading));
    EXPECT_EQ(g.linkTitle.has_value(), c.link) << c.heading;
    if (c.link) {
      EXPECT_EQ(g.url.scheme(), "https");
    }
    ASSERT_EQ(g.steps.size(), c.steps) << c.heading;
    // Keeps the first command found in step order; later ones are not compared.
    std::optional<QString> command;
    for (const Step& s : g.steps)
      if (s.command && !command) command = s.command;
    EXPECT_EQ(command, c.firstCommand ? std::optional<QString>(QString::fromUtf8(c.firstCommand)) : std::nullopt);
  }
}

TEST(AskViewTexts, consentTextsNameToolAndVendor) {
  const QString claude = consentDisclosure(AskBackend::claude);
  EXPECT_TRUE(claude.startsWith(QStringLiteral("Answering runs the `claude` command already installed on this computer")));
  // The match spans the blank line, so it also pins the paragraph break between the vendor
  // sentence and the list of what is left out.
  EXPECT_TRUE(claude.contains(QStringLiteral("are sent to Anthropic to produce the answer.\n\nCommand-line arguments")));
  const QString codex = consentDisclosure(AskBackend::codex);
  EXPECT_TRUE(codex.contains(QStringLiteral("`codex`")));
  EXPECT_TRUE(codex.contains(QStringLiteral("sent to OpenAI to produce")));
  // Guards against one tool's vendor appearing in the other tool's consent text.
  EXPECT_FALSE(codex.contains(QStringLiteral("Anthropic")));
}

// The texts of Ask speak of what Linux has: packages, not signatures.
TEST(AskViewTexts, sayNothingOfTheOtherPlatformsSigning) {
  // The word boundary stands only before "signed", so words such as "assigned" or "designed" pass.
  // For the same reason "unsigned" has to be listed separately, since no boundary falls inside it.
  static const QRegularExpression foreign(QStringLiteral("signature|unsigned|\\bsigned|code helper"),
                                          QRegularExpression::CaseInsensitiveOption);
  QStringList shown{consentDisclosure(AskBackend::claude), consentDisclosure(AskBackend::codex)};
  // Collects titles and questions from the live topic list, so a topic added later is checked
  // without touching this test.
  for (const AskEmptyState::Topic& topic : AskEmptyState::topics()) shown << topic.title << topic.questions;
  for (const QString& text : shown) EXPECT_FALSE(foreign.match(text).hasMatch()) << text.toStdString();
  EXPECT_TRUE(consentDisclosure(AskBackend::claude).contains(QStringLiteral("package origins")));
}
