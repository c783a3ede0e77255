#include "services/ChatAnswerText.h"

#include <QRegularExpression>
#include <QStringList>

#include "models/Graphemes.h"

// Until the answer markup reader is in place, answers are taken as written: no marker is
// replaced. The preview still drops blank lines and collapses white space.
namespace ChatAnswerText {

QString searchText(const QString& answer) { return answer; }

QString exportText(const QString& answer, const std::optional<QString>&) { return answer; }

QString preview(const QString& answer, int limit) {
  static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  const QStringList words = answer.split(space, Qt::SkipEmptyParts);
  return Graphemes::prefix(words.join(QLatin1Char(' ')), limit);
}

}  // namespace ChatAnswerText
