#pragma once

#include <QString>

// Tooltips decide on their own whether a text is rich text; outside text (names,
// paths, identifiers) must never be read as markup, so it goes through here.
QString plainToolTip(const QString& text);
