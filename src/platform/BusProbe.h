#pragma once

#include <QString>

// Whether a D-Bus address has a listener that takes a connection and answers, found within a time limit before
// Qt is given the address. Qt makes every connection on its one D-Bus thread while holding the lock that every
// other use of D-Bus in the process takes, and libdbus waits for the authentication with no limit of its own: a
// socket that accepts nothing (the user manager's dbus.socket while the manager is stopped and the bus was never
// started) would hold every D-Bus call of the process for as long as it stays silent.
namespace BusProbe {

enum class Reach {
  answered,  // a listener took the connection and answered (or closed it): Qt's connect ends
  refused,   // nothing listens there (or the address cannot be reached): Qt's connect fails at once
  silent,    // it took the connection and said nothing within the time: it stalls
  unknown,   // a transport this does not open (tcp, launchd, …): not probed
};

// Opens each unix: entry of the address in turn (path= or abstract=), sends the protocol's opening NUL and an
// AUTH line without a mechanism (which a server answers with the mechanisms it takes), and waits for any answer.
Reach probe(const QString& address, int timeoutMs);

}  // namespace BusProbe
