/*
 * Turns systemd unit names into D-Bus object paths and back through SystemdManager, and checks
 * that nothing is lost on the way and that malformed paths yield an empty string.
 */
#include <gtest/gtest.h>

#include "platform/SystemdManager.h"

namespace {

TEST(SystemdManagerPath, UnitNamesSurviveTheirObjectPath) {
  for (const char* name : {"run.service", "-evil.service", "tpl@one.service", "a\\x2db.service", "0lead.service",
                           "under_score.service", "\xc3\xbcml.service", "x:y.service"}) {
    const QString unit = QString::fromUtf8(name);
    SCOPED_TRACE(name);
    const QString path = SystemdManager::objectPathOf(unit);
    EXPECT_TRUE(path.startsWith(QStringLiteral("/org/freedesktop/systemd1/unit/")));
    EXPECT_EQ(SystemdManager::unitNameOfObjectPath(path), unit);
  }
}

TEST(SystemdManagerPath, OtherPathsNameNoUnit) {
  // An escape is an underscore and two hex digits, as in run_2eservice. a_2 breaks off inside one,
  // a_zz has no hex digits and a-b holds a character left unescaped.
  for (const char* path : {"/org/freedesktop/systemd1", "/org/freedesktop/systemd1/job/12", "/org/freedesktop/systemd1/unit/",
                           "/org/freedesktop/systemd1/unit/a_2", "/org/freedesktop/systemd1/unit/a_zz",
                           "/org/freedesktop/systemd1/unit/a-b", "/other/unit/run_2eservice"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(SystemdManager::unitNameOfObjectPath(QString::fromUtf8(path)), QString());
  }
}

}  // namespace
