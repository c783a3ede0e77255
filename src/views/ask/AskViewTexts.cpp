/*
 * Turns the state of the Ask feature into the wording, colours and set-up steps its views show.
 * The functions keep no state and work from their arguments, so callers must ask again when
 * availability, sections or detection change. Availability is first reduced by usable() and
 * readyBackend(); most provider texts then branch on whether a command-line tool, the on-device
 * model or nothing can answer. An absent back-end stands for the on-device model in the progress
 * texts. toolRow() and guide() supply the set-up pane, and the consent texts name the vendor for
 * the back-end they are given.
 */
#include "views/ask/AskViewTexts.h"

#include <QDateTime>
#include <cmath>

#include "models/AskSummary.h"
#include "services/AskFormat.h"
#include "viewmodels/AskStore.h"
#include "views/kit/Theme.h"

namespace AskViewTexts {

namespace {

QString tail() { return QStringLiteral("Command-line arguments, environment variables and open files are never included."); }

// Only exactly 1 takes the singular: "1 port", but "0 ports" and "2 ports".
QString counted(qsizetype count, const char* singular, const char* plural) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? singular : plural);
}

// The pattern must consume exactly one double. asprintf formats with a decimal point whatever the
// user's locale.
QString format1(const char* pattern, double value) { return QString::asprintf(pattern, value); }

}  // namespace

// Ready means a command-line tool can answer, local that the on-device model can. Every other kind
// sends the Ask view to its set-up pane.
bool usable(const AskAvailability& a) {
  return a.kind == AskAvailability::Kind::ready || a.kind == AskAvailability::Kind::local;
}

// Gives a value for the ready kind alone, so an empty result covers both the on-device model and
// no back-end at all. Callers that must tell these apart have to look at the kind.
std::optional<AskBackend> readyBackend(const AskAvailability& a) {
  if (a.kind == AskAvailability::Kind::ready) return a.backend;
  return std::nullopt;
}

// A chosen section is listed even when its count is zero, and one that is switched off is left out
// whatever its count. With processes and ports chosen, counts of 1 and 3 give "1 process · 3
// ports".
QString snapshotCounts(const Counts& c, const SnapshotSections& s) {
  QStringList parts;
  if (s.processes) parts.append(counted(c.processes, "process", "processes"));
  if (s.ports) parts.append(counted(c.listeningPorts, "port", "ports"));
  if (s.findings) parts.append(counted(c.findings, "finding", "findings"));
  if (s.launchItems) parts.append(counted(c.launchItems, "launch item", "launch items"));
  if (parts.isEmpty()) return QStringLiteral("System summary only");
  return parts.join(QStringLiteral(" · "));
}

QColor providerTint(const AskAvailability& a) {
  // An empty optional equals no back-end, so the on-device model and the unavailable kinds get the
  // accent colour.
  return readyBackend(a) == AskBackend::codex ? Theme::warn() : Theme::accent();
}

// Usability is tested first, so the later texts apply only when nothing can answer. An on-device
// choice skips the administrator text even if its kind is unavailable, and reads that the model is
// not ready.
QString placeholder(const AskAvailability& a, AskBackendChoice choice, bool showsConversation) {
  if (usable(a)) return showsConversation ? QStringLiteral("Ask a follow-up…") : QStringLiteral("Ask about this computer…");
  // A command-line choice is unavailable only in administrator mode, where no search runs.
  if (a.kind == AskAvailability::Kind::unavailable && choice != AskBackendChoice::apple)
    return QStringLiteral("Ask is not available in administrator mode");
  return QStringLiteral("Ask is unavailable until ") +
         (choice == AskBackendChoice::apple ? QStringLiteral("the on-device model is ready")
                                            : QStringLiteral("a supported CLI is found"));
}

QString privacyLine(const AskAvailability& a) {
  switch (a.kind) {
    case AskAvailability::Kind::ready:
      return a.backend == AskBackend::codex
                 ? QStringLiteral("A snapshot of Quorvane's lists is sent to OpenAI. Codex keeps its shell tool while it answers.")
                 : QStringLiteral("Only a snapshot of Quorvane's lists leaves this computer. The CLI runs with every tool switched off.");
    case AskAvailability::Kind::local:
      return QStringLiteral("Nothing leaves this computer. The on-device model answers here, with no tools.");
    default: return QStringLiteral("Nothing is sent anywhere while Ask is unavailable.");
  }
}

QString providerShortName(const AskAvailability& a) {
  if (const auto backend = readyBackend(a)) return toRaw(*backend);
  // Also the result when nothing is available, so this name alone does not show that the model can
  // answer.
  return QStringLiteral("apple");
}

QString snapshotChipToolTip(const QString& counts) {
  return QStringLiteral("Sent with each question: ") + counts + QStringLiteral(". Choose the sections in Settings › Ask & AI.");
}

QString providerChipToolTip(const std::optional<QString>& label) {
  return QStringLiteral("Answered by ") + label.value_or(QStringLiteral("—")) +
         QStringLiteral(". Change it in Settings › Ask & AI.");
}

// Empty when no back-end can answer. The section list comes from the current choice, so the
// sentence follows what the user has switched on.
QString explainer(const AskAvailability& a, const SnapshotSections& sections) {
  const QString list = AskSummary::sectionList(sections);
  switch (a.kind) {
    case AskAvailability::Kind::ready:
      return QStringLiteral("Questions are answered by the ") + toRaw(a.backend) +
             QStringLiteral(" CLI already installed here. Quorvane hands it one read-only snapshot of ") + list +
             QStringLiteral(", which it sends to ") + vendorName(a.backend) + QStringLiteral(". ") + tail();
    case AskAvailability::Kind::local:
      return QStringLiteral("Questions are answered by the on-device model, nothing leaves this computer. Quorvane "
                            "hands it one read-only snapshot of ") +
             list + QStringLiteral(". ") + tail();
    default: return {};
  }
}

QString providerDetail(const AskAvailability& a, const QHash<AskBackend, AskDetectedCLI>& detected) {
  switch (a.kind) {
    case AskAvailability::Kind::ready: {
      const auto it = detected.constFind(a.backend);
      // The version comes from detection, which may hold no entry for this tool or one without a
      // version; the path then stands alone. With both, the text reads like "/usr/bin/tool ·
      // v1.2.0".
      if (it != detected.cend() && it->version) return a.path + QStringLiteral(" · v") + *it->version;
      return a.path;
    }
    case AskAvailability::Kind::local: return QStringLiteral("on-device");
    default: return {};
  }
}

QString codexWarning() {
  return QStringLiteral(
      "Its shell tool can't be switched off. Even in the read-only sandbox it can run commands and read any file you "
      "can, such as SSH keys or browser data, and include them in a request. Use Claude unless you trust Codex with "
      "that access.");
}

QString questionCountText(qsizetype count) {
  return count == 1 ? QStringLiteral("1 question") : QString::number(count) + QStringLiteral(" questions");
}

// While an answer is in flight the age gives way to a fixed phrase, because the question keeps the
// snapshot it was sent with.
QString freshnessText(const QDateTime& snapshot, const QDateTime& now, bool inFlight) {
  return QStringLiteral("Snapshot ") + AskFormat::clock(snapshot) + QStringLiteral(" · ") +
         (inFlight ? QStringLiteral("frozen while answering") : AskFormat::ago(snapshot, now));
}

QString elapsedText(double seconds) {
  // NaN fails every comparison, so it reads 0 too.
  return format1("%.1fs", seconds > 0 ? seconds : 0.0);
}

// A KB here is 1000 bytes, so 12345 bytes read "12.3 KB" and 999 round up to "1.0 KB".
QString sizeText(qint64 bytes) { return format1("%.1f KB", double(bytes) / 1000.0); }

// No back-end means the on-device model, which gets no mention of stdin. For a command-line tool
// the size comes last, as in "shell on · 12.3 KB over stdin".
QString sentDetail(qint64 bytes, const std::optional<AskBackend>& backend) {
  if (!backend) return QStringLiteral("on-device · ") + sizeText(bytes);
  return (*backend == AskBackend::codex ? QStringLiteral("shell on · ") : QStringLiteral("tools disabled · ")) +
         sizeText(bytes) + QStringLiteral(" over stdin");
}

QString waitingDetail(const std::optional<AskBackend>& backend) {
  return backend ? QStringLiteral("the CLI replies in one piece") : QStringLiteral("it appears as it is written");
}

// Describes a request that has already gone out: the first two steps are fixed as done and only
// the answer is pending. The caller supplies the time and counts as finished text.
Progress progress(const QString& taken, const QString& counts, const QString& provider, qint64 bytes,
                  const std::optional<AskBackend>& backend) {
  struct Phase {
    ProgressStep step;
    QString heading;  // said while this step is awaited; the card never waits for a done one
  };
  const Phase phases[] = {
      {{true, QStringLiteral("Snapshot taken"), taken + QStringLiteral(" · ") + counts}, QString()},
      {{true, QStringLiteral("Sent to ") + provider, sentDetail(bytes, backend)}, QString()},
      {{false, QStringLiteral("Waiting for the answer"), waitingDetail(backend)}, QStringLiteral("Reading snapshot…")},
  };
  Progress out;
  for (const Phase& phase : phases) {
    out.steps.append(phase.step);
    // Takes the heading of the first step that is not done. The two done steps leave it empty,
    // then the third sets "Reading snapshot…"; any open step after that would not replace it.
    if (out.heading.isEmpty() && !phase.step.done) out.heading = phase.heading;
  }
  return out;
}

// The sine swings between -1 and 1, so the result stays within 0.10 and 1.00, and is 0.55 when
// both arguments are 0. The fraction shifts the wave along the shape, and raising the phase by
// 2π/3 completes one cycle.
double shimmerOpacity(double fraction, double phase) { return 0.55 + 0.45 * std::sin(4 * fraction + 3 * phase); }

QString tildeHome(const QString& path, const QString& home) {
  // Trailing slashes go first, so "/home/u/" and "/home/u" behave alike. The loop stops at one
  // character, which keeps a bare "/" intact for the next test.
  QString base = home;
  while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
  // A home of "/" would match every absolute path, so it shortens nothing; neither does an empty
  // one.
  if (base.isEmpty() || base == QLatin1String("/") || !path.startsWith(base)) return path;
  // The match must end at a folder boundary. With home "/home/u", "/home/u2/bin" has "2" after the
  // prefix and stays whole, while "/home/u/bin" becomes "~/bin". Comparing the sizes first keeps
  // at() in range when the path is the home itself, which gives "~".
  if (path.size() != base.size() && path.at(base.size()) != QLatin1Char('/')) return path;
  return QLatin1Char('~') + path.mid(base.size());
}

QString searchedText(const QStringList& locations) {
  return QStringLiteral("searched ") + QString::number(locations.size()) + QStringLiteral(" locations + login shell");
}

// Keeps the order of the locations given and shortens only those under the home folder.
QString lookedInText(const QStringList& locations, const QString& home) {
  QStringList shown;
  for (const QString& location : locations) shown.append(tildeHome(location, home));
  return QStringLiteral("Looked in ") + shown.join(QStringLiteral(", ")) + QStringLiteral(", then asked a login shell.");
}

QString missingTitle(AskBackend tool) { return QStringLiteral("Ask needs the ") + toRaw(tool) + QStringLiteral(" CLI"); }

QString missingSubtitle(AskBackend tool) {
  return QStringLiteral("Quorvane answers by running the ") + toRaw(tool) +
         QStringLiteral(" command already installed on this computer, and it couldn't find one.");
}

// Describes one tool for the set-up pane. The entry is absent when detection holds no result for
// the tool, and present without a path when it was looked for and not found; the two read
// differently while detection runs.
ToolRow toolRow(AskBackend tool, AskBackend chosen, const std::optional<AskDetectedCLI>& entry, bool detecting,
                const QStringList& locations, const QString& home) {
  ToolRow row;
  row.name = toRaw(tool);
  // Only a tool other than the chosen one can take this branch, and it needs a path to show. The
  // detail then points to Settings, since finding the tool does not select it.
  if (tool != chosen && entry && entry->path) {
    const bool codex = tool == AskBackend::codex;
    row.chip = {QStringLiteral("Found · not selected"), codex ? Theme::warn() : Theme::accent(),
                codex ? Theme::warnDim() : Theme::accentDim()};
    row.trailing = *entry->path;
    row.detail = codex ? QStringLiteral("Choose it in Settings › Ask & AI. Its shell tool can't be switched off, so it "
                                        "asks for confirmation first.")
                       : QStringLiteral("Choose it in Settings › Ask & AI. It runs with every tool switched off.");
    return row;
  }
  // "Detecting…" needs both a running detection and no entry yet. An entry without a path keeps
  // "Not found" during a retry, so the row does not flicker back.
  row.chip = !entry && detecting ? Chip{QStringLiteral("Detecting…"), Theme::textSecondary(), Theme::bgElevated()}
                                 : Chip{QStringLiteral("Not found"), Theme::danger(), Theme::dangerFill()};
  row.trailing = searchedText(locations);
  row.detail = lookedInText(locations, home);
  return row;
}

// A command-line choice returns from the first switch and ignores the model's status, which
// matters only for the on-device choice. Each step holds a title, then an optional command, then
// an optional note.
Guide guide(AskBackendChoice choice, AppleModelStatus status) {
  const QString retryNote =
      QStringLiteral("Press Retry detection below, or point to the CLI with Locate… in Settings › Ask & AI.");
  const QString claudeInstall = QStringLiteral("npm install -g @anthropic-ai/claude-code");
  const QString claudeLogin = QStringLiteral("Follow the login prompt. Answers use your own Claude subscription.");
  // Shared by the two on-device guides that end in a retry. Unlike retryNote, it leaves out
  // locating a CLI, which would not help there.
  const Step comeBack{QStringLiteral("Come back and retry"), std::nullopt, QStringLiteral("Press Retry detection below.")};
  switch (choice) {
    case AskBackendChoice::claude:
      return {QStringLiteral("Set up Claude Code"), QStringLiteral("Install guide"),
              QUrl(QStringLiteral("https://docs.anthropic.com/en/docs/claude-code/setup")),
              {{QStringLiteral("Install the CLI"), claudeInstall, std::nullopt},
               {QStringLiteral("Sign in once"), QStringLiteral("claude"), claudeLogin},
               {QStringLiteral("Come back and retry"), std::nullopt, retryNote}}};
    case AskBackendChoice::codex:
      return {QStringLiteral("Set up Codex"), QStringLiteral("Install guide"),
              QUrl(QStringLiteral("https://github.com/openai/codex")),
              {{QStringLiteral("Install the CLI"), QStringLiteral("npm install -g @openai/codex"), std::nullopt},
               {QStringLiteral("Sign in once"), QStringLiteral("codex login"),
                QStringLiteral("Sign in with your ChatGPT account or an API key.")},
               {QStringLiteral("Come back and retry"), std::nullopt, retryNote}}};
    // Leaves the first switch, so that the status picks the guide below.
    case AskBackendChoice::apple: break;
  }
  switch (status) {
    // Waiting or a changed setting cannot help on an unsupported system or device, so these cases
    // lead to another provider. The available status shares that guide.
    case AppleModelStatus::available:
    case AppleModelStatus::unsupportedSystem:
    case AppleModelStatus::unsupportedDevice:
      return {QStringLiteral("Choose another provider"), std::nullopt, {},
              {{QStringLiteral("Use Claude instead"), std::nullopt,
                QStringLiteral("Claude runs with every tool switched off. Install it, then choose it in Settings › Ask & AI.")},
               {QStringLiteral("Install the CLI"), claudeInstall, std::nullopt},
               {QStringLiteral("Sign in once"), QStringLiteral("claude"), claudeLogin}}};
    case AppleModelStatus::appleIntelligenceOff:
      return {QStringLiteral("Turn on the on-device model"), std::nullopt, {},
              {{QStringLiteral("Open your desktop's settings"), std::nullopt,
                QStringLiteral("Turn the on-device model on. The system then downloads it in the background.")},
               {QStringLiteral("Wait for the model to download"), std::nullopt,
                QStringLiteral("Keep the computer on power and online; this can take a while.")},
               comeBack}};
    // Leads to the return after the switch, which also gives the function a result for a status
    // outside the listed ones.
    case AppleModelStatus::modelNotReady: break;
  }
  return {QStringLiteral("The on-device model is getting ready"), std::nullopt, {},
          {{QStringLiteral("Let the model finish downloading"), std::nullopt,
            QStringLiteral("It downloads in the background once the model is on. Keep the computer on power and online.")},
           comeBack}};
}

QString consentTitle() { return QStringLiteral("Send a snapshot of this computer?"); }

QString vendorName(AskBackend backend) {
  // Everything but codex gets the second name, so another back-end added to the enum would need
  // its own case here.
  return backend == AskBackend::codex ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
}

// The command and the vendor both come from the one argument, so the text cannot name one tool and
// another tool's vendor. The blank line sets what is left out apart from what is sent.
QString consentDisclosure(AskBackend backend) {
  return QStringLiteral("Answering runs the `") + toRaw(backend) +
         QStringLiteral("` command already installed on this computer, under your own subscription. Your question and a "
                        "snapshot of what Quorvane sees — process names, pids, users, CPU and memory, full executable "
                        "paths, package origins, listening ports and findings, as chosen in Settings — are sent to ") +
         vendorName(backend) +
         QStringLiteral(" to produce the answer.\n\nCommand-line arguments, environment variables, open files and "
                        "remote addresses are never included, because those routinely carry passwords and API keys.");
}

}  // namespace AskViewTexts
