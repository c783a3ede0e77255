#pragma once

#include <QtGlobal>

// Milliseconds on the monotonic clock since the first call: for ages and durations, which a
// changed wall clock must not bend.
qint64 steadyMilliseconds();
