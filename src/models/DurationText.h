#pragma once

#include <QString>

// A span of seconds as every list shows it: "3d 4h", "2h 07m", "5m 09s", "42s". Total: a value
// below one second, out of range or not a number reads as whole seconds it can stand for.
QString durationText(double seconds);
