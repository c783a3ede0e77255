#pragma once

class QApplication;

// The one widget application of the benchmark program, made on first use (offscreen unless the
// caller chose a platform); every benchmark with widgets shares it.
QApplication& benchApplication();
