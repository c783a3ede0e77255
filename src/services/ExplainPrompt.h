#pragma once

#include <QString>

#include "models/ExplainSubject.h"

// The request Explain sends: instructions and a few lines about the component.
namespace ExplainPrompt {

QString instructions();
QString build(const ExplainSubject& subject);

}  // namespace ExplainPrompt
