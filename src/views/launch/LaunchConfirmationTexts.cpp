/*
 * Puts into words what stopping or removing a launch item will do, from the item, the facts about
 * its unit and the user's id. message() takes the request: it hands a removal to removalMessage(),
 * words the stop of an autostart entry by itself, and otherwise joins a systemd sentence from its
 * triggers, the units to disable, comesBack() and passwordNote(). Removal also looks at the disk,
 * for links and drop-in folders. Nothing here changes a unit or a file.
 */
#include "views/launch/LaunchConfirmationTexts.h"

#include <QFileInfo>
#include <QLocale>

#include "models/LaunchActionWords.h"
#include "services/AutostartActions.h"

namespace LaunchConfirmationTexts {

namespace {

// The locale is fixed to English because the list sits inside English sentences: "a.timer" and
// "b.socket" become "a.timer and b.socket" whatever the user's language.
QString listed(const QStringList& names) { return QLocale(QLocale::English).createSeparatedList(names); }

QStringList triggerNames(const LaunchUnitFacts& facts) {
  QStringList names;
  for (const LaunchUnitState& trigger : facts.triggers) names << trigger.id;
  return names;
}

// Carries its own leading space, so it can follow a label directly and vanish when there is no
// PID.
QString pidText(const LaunchItem& item) {
  return item.pid ? QStringLiteral(" (PID ") + QString::number(*item.pid) + QLatin1Char(')') : QString();
}

// A stop goes by the item's kind and a removal by its scope, since a removal has to move files.
// The result is empty for root and starts with a space otherwise, ready to append.
QString passwordNote(const LaunchItem& item, quint32 myUID, bool removal) {
  if (myUID == 0) return {};
  if (!removal && item.kind == LaunchItemKind::daemon)
    return QStringLiteral(" This is a system service, so Linux will ask for an administrator password.");
  if (removal && item.scope != LaunchItemScope::user)
    return QStringLiteral(" The file is outside your home folder, so Linux will ask for an administrator password.");
  return {};
}

// What starts the unit again once it is stopped.
QString comesBack(const LaunchItem& item, const LaunchUnitFacts& facts) {
  // Tested first, so a masked unit gets only this sentence, whatever else holds for it.
  if (facts.unit.isMasked())
    return QStringLiteral(" It stays masked, so nothing can start it until Start unmasks it.");
  // Only a static unit without triggers ends here. With a trigger such as a timer, Start has
  // something to enable, so the general sentence below applies and the static note is added to it.
  if (facts.unit.isStatic() && facts.triggers.isEmpty())
    return QStringLiteral(" It is a static unit (no [Install] section), so it cannot be disabled: it starts again "
                          "whenever another unit or program asks for it.");
  QString text = QStringLiteral(" The unit file stays on disk; Start enables and starts it again.");
  if (facts.unit.isStatic())
    text += QStringLiteral(" %1 itself is static: another unit or program can still start it.").arg(item.label);
  return text;
}

}  // namespace

QString title(const LaunchActionRequest& request) {
  return launchActionWord(request.action) + QLatin1Char(' ') + request.item.label + QStringLiteral("?");
}

QString message(const LaunchActionRequest& request, quint32 myUID) {
  const LaunchItem& item = request.item;
  // Removal comes before the autostart test because removalMessage() has its own wording for those
  // entries.
  if (request.action == LaunchItemAction::remove) return removalMessage(item, request.facts, myUID);
  if (item.isAutostart()) {
    return QStringLiteral("%1%2 will be stopped and turned off at login: Hidden=true is written to %3. Start turns "
                          "it on again.")
        .arg(item.label, pidText(item), AutostartActions::userEntryPath(item));
  }
  const QStringList triggers = triggerNames(request.facts);
  QString text = QStringLiteral("systemd will stop ") + item.label + pidText(item);
  if (!triggers.isEmpty()) text += QStringLiteral(" and what starts it (") + listed(triggers) + QLatin1Char(')');
  // Disabling is not mentioned for a masked unit. Otherwise the enabled triggers are gathered
  // first, then the unit itself.
  if (!request.facts.unit.isMasked()) {
    QStringList enabled;
    for (const LaunchUnitState& s : request.facts.triggers)
      if (s.isEnabled()) enabled << s.id;
    if (request.facts.unit.isEnabled()) enabled << request.facts.unit.id;
    // With foo.service not enabled and foo.timer enabled, the text reads "and what starts it
    // (foo.timer), and disable foo.timer". When the item is the sole enabled unit, "and disable
    // it" avoids naming it twice.
    if (enabled == QStringList{item.label})
      text += QStringLiteral(" and disable it");
    else if (!enabled.isEmpty())
      text += QStringLiteral(", and disable ") + listed(enabled);
  }
  text += QLatin1Char('.') + comesBack(item, request.facts);
  return text + passwordNote(item, myUID, false);
}

QString removalMessage(const LaunchItem& item, const LaunchUnitFacts& facts, quint32 myUID) {
  if (item.isAutostart()) {
    // An entry that is not loaded has nothing to stop, so its sentence starts with the desktop
    // entry.
    QString text = item.isLoaded ? item.label + QStringLiteral(" will be stopped and its") : QStringLiteral("The");
    text += QStringLiteral(" desktop entry will be moved to the Trash:\n") + item.plistPath + QStringLiteral("\n\n");
    text += QStringLiteral("The program itself");
    if (item.program) text += QStringLiteral(" (") + *item.program + QStringLiteral(")");
    return text + QStringLiteral(" is left in place.") + passwordNote(item, myUID, true);
  }
  const QStringList triggers = triggerNames(facts);
  QStringList units = triggers;
  units << item.label;
  QString text = listed(units) + QStringLiteral(" will be stopped and disabled");
  const QFileInfo file(item.plistPath);
  QStringList files;
  // For a link neither the path nor its drop-in folder joins the list of files to move.
  if (file.isSymLink()) {
    text += QStringLiteral(". %1 is a link made by systemctl link: disabling removes the link, and the unit file it "
                           "points to (%2) stays.")
                .arg(item.plistPath, file.symLinkTarget());
  } else {
    files << item.plistPath;
    if (QFileInfo(item.plistPath + QStringLiteral(".d")).isDir()) files << item.plistPath + QStringLiteral(".d/");
  }
  // A trigger's file is listed only when it is a real file in the same folder as the unit's own:
  // beside /etc/systemd/system/foo.service, a timer under /usr/lib/systemd/system is left out.
  const QString folder = file.path();
  for (const LaunchUnitState& trigger : facts.triggers) {
    const QFileInfo triggerFile(trigger.fragmentPath);
    if (trigger.fragmentPath.isEmpty() || triggerFile.path() != folder || triggerFile.isSymLink()) continue;
    files << trigger.fragmentPath;
    if (QFileInfo(trigger.fragmentPath + QStringLiteral(".d")).isDir()) files << trigger.fragmentPath + QStringLiteral(".d/");
  }
  if (!files.isEmpty())
    text += QStringLiteral(", and these files will be moved to the Trash:\n") + files.join(QLatin1Char('\n'));
  else if (!file.isSymLink())
    text += QLatin1Char('.');
  text += QStringLiteral("\n\nsystemd then reloads, so nothing can start them again. The program itself");
  if (item.program) text += QStringLiteral(" (") + *item.program + QStringLiteral(")");
  text += QStringLiteral(" is left in place.");
  return text + passwordNote(item, myUID, true);
}

}  // namespace LaunchConfirmationTexts
