#pragma once

#include <QString>

// The whole of 127.0.0.0/8, "::1", IPv4-mapped 127.x and "localhost". One helper for every
// view, filter and rule, so the local resolver on 127.0.0.53 is never taken for a network address.
bool isLoopback(const QString& address);
