#pragma once

#include <QString>

#include "models/SnapshotSections.h"

// Short texts about a chat: what a question sends, and titles.
namespace AskSummary {

// "processes, ports and findings"; "system load and memory" when no section is on.
QString sectionList(const SnapshotSections& sections);
// The header title: the first line without closing "?", "." and "!", cut at a space with "…".
QString title(const QString& question, int limit);
// A new chat's title: the first line with white space collapsed, never longer than `limit`.
QString chatTitle(const QString& question, int limit);

}  // namespace AskSummary
