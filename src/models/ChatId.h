#pragma once

#include <QString>
#include <QUuid>
#include <optional>

// Chat and turn ids in their one stored form: 36 characters, hexadecimal digits in groups of
// 8-4-4-4-12 joined by hyphens. Braces, missing hyphens and other forms are refused, so a
// file name built from a parsed id is always one of ours.
namespace ChatId {

// Either letter case is accepted.
std::optional<QUuid> parse(const QString& text);
// Upper-case hexadecimal digits.
QString text(const QUuid& id);

}  // namespace ChatId
