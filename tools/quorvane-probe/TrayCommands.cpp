// quorvane-probe tray-label: the tray label for given figures; panel: the panel's four figures
// for one live scan. Both go through the code the tray itself draws from.
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cmath>

#include "ProbeCommand.h"
#include "models/MenuBarLabel.h"
#include "platform/CPUStats.h"
#include "platform/LibProc.h"
#include "platform/MemoryStats.h"
#include "views/menubar/MenuBarPanel.h"

namespace {

// What each figure may be: a share in percent, a byte count, a count of findings.
struct Range {
  double low;
  double high;
  bool whole;
};
// Both ends of a range are allowed values, so 0 and 100 pass.
constexpr Range kPercent{0, 100, false};
constexpr Range kBytes{0, 1e18, false};
// The upper end keeps the later conversions to int in range: three counts of a million add up to
// 3000000.
constexpr Range kCount{0, 1e6, true};

// Count numbers within the range; none for anything else (text, NaN, infinities, fractions of
// a count), which would otherwise turn into nonsense when converted.
std::optional<QList<double>> numbers(const QString& text, int count, const Range& range) {
  // Empty parts are kept, so "10,,5" has three parts and fails on the middle one, which is no
  // number. The exact count matters because the caller reads the list by fixed positions.
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != count) return std::nullopt;
  QList<double> out;
  for (const QString& part : parts) {
    bool ok = false;
    const double value = part.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < range.low || value > range.high) return std::nullopt;
    if (range.whole && value != std::floor(value)) return std::nullopt;
    out.append(value);
  }
  return out;
}

// Works from the arguments alone and reads nothing of the machine, so the same arguments describe
// the same label state. When an option is repeated the last one counts. Any argument that does not
// fit ends the command with 2 and prints no JSON.
int trayLabel(const QStringList& args) {
  MenuBarLabelStyle style = MenuBarLabelStyle::cpu;
  // The defaults have as many entries as the code below indexes, and numbers() keeps that length
  // when an option replaces them.
  QList<double> cpu{0, 0}, memory{0, 0, 0, 0}, findings{0, 0, 0};
  QSet<QString> filter{QStringLiteral("critical"), QStringLiteral("medium"), QStringLiteral("low")};
  bool mutedCritical = false;
  auto fail = [](const QString& message) {
    probeErr(QStringLiteral("tray-label: ") + message + QLatin1Char('\n'));
    return 2;
  };
  for (int i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    const QString value = i + 1 < args.size() ? args[i + 1] : QString();
    // Handled ahead of the check for a value, as this is the one option that takes none.
    if (arg == QLatin1String("--muted-critical")) {
      mutedCritical = true;
      continue;
    }
    // Comes before the names are compared, so an unknown option in last place is also told that it
    // needs a value.
    if (i + 1 >= args.size()) return fail(arg + QStringLiteral(" needs a value"));
    ++i;
    if (arg == QLatin1String("--style")) {
      const auto parsed = fromRaw<MenuBarLabelStyle>(value);
      if (!parsed) return fail(QStringLiteral("--style is cpu, memory, findings or iconOnly"));
      style = *parsed;
    } else if (arg == QLatin1String("--cpu")) {
      const auto parsed = numbers(value, 2, kPercent);
      if (!parsed) return fail(QStringLiteral("--cpu USER,SYSTEM (percent, 0 to 100)"));
      cpu = *parsed;
    } else if (arg == QLatin1String("--memory")) {
      const auto parsed = numbers(value, 4, kBytes);
      if (!parsed) return fail(QStringLiteral("--memory PHYSICAL,APP,WIRED,COMPRESSED (bytes, not negative)"));
      memory = *parsed;
    } else if (arg == QLatin1String("--findings")) {
      const auto parsed = numbers(value, 3, kCount);
      if (!parsed) return fail(QStringLiteral("--findings CRITICAL,MEDIUM,LOW (whole numbers, 0 to 1000000)"));
      findings = *parsed;
    } else if (arg == QLatin1String("--filter")) {
      // The given levels replace the default three instead of adding to them, and an empty value
      // leaves none. A name other than the three is kept but matches nothing below.
      filter.clear();
      for (const QString& level : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) filter.insert(level.trimmed());
    } else {
      return fail(QStringLiteral("unknown option ") + arg);
    }
  }
  // Muting takes the critical findings out of both figures. For findings 2,3,1 and the filter
  // critical,low, critical is 2 and inFilter 2 + 1 = 3; muted, they are 0 and 1. The filter itself
  // does not change critical, which is handed on separately.
  const int critical = mutedCritical ? 0 : int(findings[0]);
  int inFilter = 0;
  if (filter.contains(QStringLiteral("critical"))) inFilter += critical;
  if (filter.contains(QStringLiteral("medium"))) inFilter += int(findings[1]);
  if (filter.contains(QStringLiteral("low"))) inFilter += int(findings[2]);
  // A physical size of 0, the default, gives a share of 0 instead of a division by zero. For
  // 16,4,2,2 the share is (4 + 2 + 2) / 16 * 100 = 50. The parts are not held to the physical
  // size, so the share can exceed 100.
  const double share = memory[0] > 0 ? (memory[1] + memory[2] + memory[3]) / memory[0] * 100 : 0;
  const MenuBarLabelLook look =
      MenuBarLabelLook::of(MenuBarLabelState::choose(style, cpu[0] + cpu[1], share, critical, inFilter));
  const QJsonObject out{{QStringLiteral("symbol"), look.symbol},
                        {QStringLiteral("text"), look.text},
                        {QStringLiteral("color"), tintName(look.tint)},
                        {QStringLiteral("tooltip"), look.accessibleLabel}};
  probeOut(QJsonDocument(out).toJson(QJsonDocument::Indented));
  return 0;
}

int panel(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  if (!options.error.isEmpty() || !options.positional.isEmpty() || options.repeat != 1) {
    probeErr(QStringLiteral("panel: only --json is accepted\n"));
    return 2;
  }
  // The result is dropped: this is the starting point for the second CPU sample. The scan runs
  // between the two, so the CPU figure spans the scan and the pause, and includes the load the
  // scan itself makes.
  CPUStats::sample(LibProc::pids());
  const ProbeMachine machine = probeMachine();
  // Keeps the two samples at least about half a second apart however quickly the scan ends.
  QThread::msleep(500);
  const CPUSnapshot cpu = CPUStats::sample(LibProc::pids());
  const QList<PanelTile::Face> faces =
      MenuBarPanel::faces(cpu.user + cpu.system, MemoryStats::sample().pressure,
                          MenuBarPanel::exposedCount(machine.ports), MenuBarPanel::criticalCount(machine.findings, {}));
  if (!options.json) {
    QString text;
    // Captions are padded to ten characters to line up the values; a longer one is not cut.
    for (const PanelTile::Face& face : faces) text += face.caption.leftJustified(10) + face.value + QLatin1Char('\n');
    probeOut(text.toUtf8());
    return 0;
  }
  // The faces are read by position, so their order must stay CPU, pressure, exposed, critical. The
  // first two keep the text the panel shows, while the counts are turned back into numbers;
  // toInt() gives 0 for text that is not a plain number.
  const QJsonObject out{{QStringLiteral("cpu"), faces[0].value},
                        {QStringLiteral("pressure"), faces[1].value},
                        {QStringLiteral("exposed"), faces[2].value.toInt()},
                        {QStringLiteral("critical"), faces[3].value.toInt()}};
  probeOut(QJsonDocument(out).toJson(QJsonDocument::Indented));
  return 0;
}

// Two commands share this file, so each has its own registration object with its own name and
// function.
const ProbeRegistration trayRegistration(
    {QStringLiteral("tray-label"),
     QStringLiteral("--style cpu|memory|findings|iconOnly [--cpu U,S] [--memory P,A,W,C] [--findings C,M,L] "
                    "[--filter critical,medium,low] [--muted-critical]"),
     trayLabel});
const ProbeRegistration panelRegistration({QStringLiteral("panel"), QStringLiteral("[--json]"), panel});

}  // namespace
