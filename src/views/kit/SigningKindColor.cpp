#include "views/kit/SigningKindColor.h"

#include "views/kit/Theme.h"

QColor color(SigningKind kind) {
  switch (kind) {
    case SigningKind::apple: return Theme::textSecondary();
    case SigningKind::appStore: return Theme::info();
    case SigningKind::developerID: return Theme::accent();
    case SigningKind::development: return Theme::accent();
    case SigningKind::adhoc: return Theme::warn();
    // Calm: most of a user's own tools come from no package; the findings judge the risk.
    case SigningKind::unsigned_: return Theme::info();
    case SigningKind::unknown: return Theme::textTertiary();
  }
  return Theme::textTertiary();
}
