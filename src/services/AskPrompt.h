#pragma once

#include <QString>

// The system prompt of every Ask question, in its two forms.
namespace AskPrompt {

// The prompt itself: the on-device model's instructions and claude's "--system-prompt".
QString system();
// The beginning of codex's standard input: the prompt, then the request's own part separator,
// so the tool reads the prompt as the request's first part.
QString codexPreamble();

}  // namespace AskPrompt
