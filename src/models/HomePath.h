#pragma once

#include <QString>

// The text with a leading home folder written "~": only when the home folder is followed by "/"
// or the end, so "/home/anna/x" stays as it is for the home "/home/ann". An empty home or "/"
// changes nothing.
QString abbreviatingHome(const QString& text, const QString& home);
