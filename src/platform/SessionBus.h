#pragma once

#include <QDBusConnection>
#include <QString>

// The session bus as libdbus finds it, tried within a time before Qt first reaches it. Qt connects to it once per
// process, with no limit of its own, on its one D-Bus thread holding the lock every other D-Bus use takes: a socket
// that takes the connection and never answers (the user manager's dbus.socket while the manager is stopped and the
// bus never started) would hold the start, and every later user of the bus, for good.
namespace SessionBus {

// $DBUS_SESSION_BUS_ADDRESS, else the socket in the user's runtime folder libdbus falls back to; empty when neither.
QString address();

// Before the application object: tries the address. When it is silent, libdbus is pointed at an address that fails
// at once until connect() has made Qt's one session connection, which Qt then keeps unconnected for every later
// user (ours and its own: tray, accessibility, portals).
void guardStart(int timeoutMs);
// Qt's session connection, unconnected when the bus was found silent; the variable is given back to the programs
// started later.
QDBusConnection connect();
// Whether guardStart found the bus silent.
bool isSilent();

}  // namespace SessionBus
