#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/LaunchItem.h"

// What a service manager says of a unit and of the units that trigger it (timers, sockets,
// paths), asked at the moment of an action so that the action follows the manager's truth
// rather than the last refresh.
struct LaunchUnitState {
  QString id;
  QString loadState;      // "loaded", "not-found", "masked", …
  QString activeState;    // "active", "inactive", "failed", …
  QString unitFileState;  // "enabled", "disabled", "static", "masked", "linked", …
  QString fragmentPath;
  QStringList dropInPaths;
  QStringList triggers;     // what this unit starts (for a timer: its service)
  QStringList triggeredBy;  // what starts this unit

  bool isMasked() const;
  bool isActive() const;     // active, activating, reloading, or failed but still loaded by a trigger
  bool isEnabled() const;    // enabled or enabled-runtime: the install links exist
  bool isStatic() const;     // no [Install] section: only other units start it
  bool isLinked() const;     // the unit file is a link made by `systemctl link`
  bool exists() const { return loadState != QLatin1String("not-found") && !loadState.isEmpty(); }
  bool operator==(const LaunchUnitState&) const = default;
};

struct LaunchUnitFacts {
  bool answered = false;  // false: the manager gave no answer and the fields come from the item
  // Why the unit was not handed to systemctl: one of its drop-in folders holds a FIFO, socket or device, which
  // systemctl and the manager would wait on for good. Empty when it was asked.
  QString notAsked;
  LaunchUnitState unit;
  QList<LaunchUnitState> triggers;  // loaded units whose Triggers= name the unit

  // The triggers' names, then the unit's: the order in which they are stopped and disabled.
  QStringList names() const;
  bool operator==(const LaunchUnitFacts&) const = default;

  // One `systemctl show` of the unit with its TriggeredBy= and the timer, socket and path of the
  // same name (a disabled, stopped trigger is in no TriggeredBy= list until it is loaded). No unit whose drop-in
  // folders hold a FIFO, socket or device is named to systemctl.
  static LaunchUnitFacts ask(const LaunchItem& item);
  // What the item's last refresh says, for when no manager answers.
  static LaunchUnitFacts fromItem(const LaunchItem& item);
  // The blocks of `systemctl show` for the unit and the candidate triggers, keyed by Id.
  static LaunchUnitFacts parse(const QString& unit, const QString& showOutput);
  // Why the unit must not be named to systemctl (BlockingDropIns::refusal), or nothing.
  static std::optional<QString> blocking(const LaunchItem& item, const QString& unit);
  // foo.timer, foo.socket and foo.path for foo.service (empty for anything but a service).
  static QStringList triggerCandidates(const QString& unit);
};
