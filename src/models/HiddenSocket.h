#pragma once

#include "models/SocketInfo.h"

// A socket of the kernel's table (a listener or a connection) that no process here can be seen
// holding: a process whose descriptors need root to read may hold it, or none does (the kernel's
// own, another namespace's). The table gives its owner's uid to anyone.
struct HiddenSocket {
  SocketInfo socket;
  quint32 uid = 0;
  bool needsRoot = false;  // some process's descriptors could not be read, so it may be one of them

  bool operator==(const HiddenSocket&) const = default;
};
