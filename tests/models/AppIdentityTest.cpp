#include <gtest/gtest.h>

#include "models/AppIdentity.h"

// Control-group lines to the application id they name: systemd's units for desktop-launched
// apps, flatpak's and snap's, and the contexts that name none.
TEST(AppIdentityTest, ControlGroupLines) {
  struct Case {
    const char* cgroup;
    const char* id;  // nullptr: none
  };
  const Case cases[] = {
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-4242.scope\n",
       "firefox-esr"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/"
       "gnome-terminal-server.service\n",
       "org.gnome.Terminal"},
      // A terminal's shell runs in a scope of its own, which names no application.
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/"
       "vte-spawn-0d4c1d5e-2f7a-4b9c-8e6d-1a2b3c4d5e6f.scope\n",
       nullptr},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole@8a1b2c.service\n",
       "org.kde.konsole"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-kde-org.kde.dolphin@0f3e.service\n",
       "org.kde.dolphin"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole-1234.scope\n", "org.kde.konsole"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.mozilla.firefox-98765.scope\n",
       "org.mozilla.firefox"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/snap.firefox.firefox-2c6fe1f6-b86f-4f51-a8a6-7ad2a1e27d3f.scope\n",
       "firefox_firefox"},
      {"0::/system.slice/snap.lxd.daemon.service\n", "lxd_daemon"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-xdg\\x2duser\\x2ddirs@autostart.service\n",
       "xdg-user-dirs"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-dbus\\x2d:1.2\\x2dorg.gnome.Nautilus.slice/"
       "dbus-:1.2-org.gnome.Nautilus@0.service\n",
       "org.gnome.Nautilus"},
      // Slices that hold many applications, services that are not applications, sessions.
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-graphical.slice/pipewire.service\n", nullptr},
      {"0::/user.slice/user-1000.slice/user@1000.service/session.slice/org.gnome.Shell@wayland.service\n", nullptr},
      {"0::/user.slice/user-1000.slice/session-3.scope\n", nullptr},
      {"0::/system.slice/cups.service\n", nullptr},
      {"0::/init.scope\n", nullptr},
      {"0::/\n", nullptr},
      {"", nullptr},
      // The systemd v1 hierarchy when no unified line is there.
      {"12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/"
       "app-gnome-org.gnome.Calculator-77.scope\n",
       "org.gnome.Calculator"},
      // Hostile: a name that would climb out of the desktop entries' folder.
      {"0::/app.slice/app-gnome-..\\x2f..\\x2fetc\\x2fpasswd-1.scope\n", nullptr},
  };
  for (const Case& c : cases) {
    const auto id = AppIdentity::idOfControlGroup(QString::fromUtf8(c.cgroup));
    if (c.id)
      EXPECT_EQ(id, QString::fromUtf8(c.id)) << c.cgroup;
    else
      EXPECT_FALSE(id.has_value()) << c.cgroup << " gave " << id.value_or(QString()).toStdString();
  }
}

// Executable paths to the application folder they lie in and its title.
TEST(AppIdentityTest, ApplicationFolders) {
  struct Case {
    const char* path;
    const char* folder;  // nullptr: none
    const char* title;
  };
  const Case cases[] = {
      {"/opt/zoom/zoom", "/opt/zoom", "zoom"},
      {"/opt/google/chrome/chrome", "/opt/google", "google"},
      {"/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox-esr", "firefox-esr"},
      {"/usr/share/code/code", "/usr/share/code", "code"},
      {"/snap/firefox/4242/usr/lib/firefox/firefox", "/snap/firefox", "firefox"},
      {"/tmp/.mount_KritaAb12Cd/usr/bin/krita", "/tmp/.mount_KritaAb12Cd", "Krita"},
      {"/usr/lib/x86_64-linux-gnu/libexec/kf5/klauncher", nullptr, ""},
      {"/usr/lib/tool", nullptr, ""},  // a file directly in the shared folder
      {"/usr/bin/bash", nullptr, ""},
      {"/home/alice/.local/bin/tool", nullptr, ""},
      {"/opt//x", nullptr, ""},
      {"/tmp/.mount_x/run", nullptr, ""},  // too short to be a mount's name
  };
  for (const Case& c : cases) {
    const auto folder = AppIdentity::applicationFolder(QString::fromUtf8(c.path));
    if (!c.folder) {
      EXPECT_FALSE(folder.has_value()) << c.path;
      continue;
    }
    ASSERT_TRUE(folder.has_value()) << c.path;
    EXPECT_EQ(*folder, QString::fromUtf8(c.folder)) << c.path;
    EXPECT_EQ(AppIdentity::folderTitle(*folder), QString::fromUtf8(c.title)) << c.path;
  }
}
