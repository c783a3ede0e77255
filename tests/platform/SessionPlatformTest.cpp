/*
 * Runs SessionPlatform::preferred on a table of made-up environments, each built from empty so
 * that the session the test itself runs in cannot sway it, and compares the platform list that
 * comes back.
 */
#include <gtest/gtest.h>

#include "platform/SessionPlatform.h"

namespace {

TEST(SessionPlatformTest, WaylandFirstInAWaylandSessionElseQtChooses) {
  struct Case {
    const char* name;
    QList<std::pair<QString, QString>> variables;
    QByteArray platforms;
  };
  // An empty list leaves the choice to Qt. Either Wayland variable alone is enough for
  // wayland;xcb, while a QT_QPA_PLATFORM with text in it overrides both.
  const Case cases[] = {
      {"no session", {}, ""},
      {"X11 session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, ""},
      {"Wayland session", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "wayland;xcb"},
      {"a compositor without the session type", {{"WAYLAND_DISPLAY", "wayland-1"}}, "wayland;xcb"},
      {"the session type alone", {{"XDG_SESSION_TYPE", "wayland"}}, "wayland;xcb"},
      {"the user's choice wins", {{"XDG_SESSION_TYPE", "wayland"}, {"QT_QPA_PLATFORM", "xcb"}}, ""},
      {"an empty choice is none", {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", ""}}, "wayland;xcb"},
      {"tty session", {{"XDG_SESSION_TYPE", "tty"}}, ""},
  };
  for (const Case& c : cases) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : c.variables) environment.insert(name, value);
    EXPECT_EQ(SessionPlatform::preferred(environment), c.platforms) << c.name;
  }
}

}  // namespace
