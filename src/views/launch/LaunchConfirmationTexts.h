#pragma once

#include <QString>

#include "viewmodels/StoreTypes.h"

// The confirmation of stopping or removing a unit or autostart entry: what will happen, to which
// units and files, and what can bring it back afterwards.
namespace LaunchConfirmationTexts {

// "Stop foo.service?", "Remove foo.service?"
QString title(const LaunchActionRequest& request);
QString message(const LaunchActionRequest& request, quint32 myUID);
QString removalMessage(const LaunchItem& item, const LaunchUnitFacts& facts, quint32 myUID);

}  // namespace LaunchConfirmationTexts
