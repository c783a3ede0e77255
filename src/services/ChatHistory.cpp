/*
 * Brings a chat's summary up to date from its turns, and searches, sorts, groups, labels, exports
 * and expires chats. Search works on folded text: queryWords() and searchKey() put both sides
 * through the same folding, so matches() can be a plain substring test. Grouping and relative
 * times compare dates with starts of days in the calendar's zone, while retention counts plain
 * seconds. The clock is not read here; callers pass the current time.
 */
#include "services/ChatHistory.h"

#include "models/TextLines.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "models/AskMarkup.h"
#include "models/ChatId.h"
#include "platform/DateSkeletons.h"

namespace ChatHistory {

namespace {

constexpr int kPreviewLimit = 200;

// Canonical decomposition, combining marks dropped, case folded: "Élan" and "elan" match.
QString folded(const QString& text) {
  // Decomposition splits "é" into "e" and a combining accent, which the loop can then drop;
  // otherwise the accent would stay part of the letter.
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  // Goes by whole code points, since half of a surrogate pair does not tell whether the character
  // is a mark; those above U+FFFF are split into two units again on output.
  for (const char32_t c : decomposed.toUcs4()) {
    switch (QChar::category(c)) {
      case QChar::Mark_NonSpacing:
      case QChar::Mark_SpacingCombining:
      case QChar::Mark_Enclosing:
        break;
      default:
        if (QChar::requiresSurrogates(c)) {
          out.append(QChar(QChar::highSurrogate(c)));
          out.append(QChar(QChar::lowSurrogate(c)));
        } else {
          out.append(QChar(char16_t(c)));
        }
    }
  }
  return out.toCaseFolded();
}

QDateTime inZone(ChatDate date, const ChatCalendar& calendar) {
  // An invalid zone means UTC, the same fallback relativeTime() formats with, so the day chosen
  // and the day printed agree.
  const QTimeZone zone = calendar.timeZone.isValid() ? calendar.timeZone : QTimeZone::utc();
  return date.toDateTime().toTimeZone(zone);
}

// The start of the day `daysBack` days before `now`'s day; none when the calendar has no such
// instant.
std::optional<ChatDate> dayStart(ChatDate now, const ChatCalendar& calendar, int daysBack) {
  const QDateTime local = inZone(now, calendar);
  // Counts calendar days, not spans of 24 hours, so a day made shorter or longer by a clock change
  // still counts as one. startOfDay() then gives the day's first instant, which is not 00:00 where
  // a clock change skips midnight.
  const QDate day = local.date().addDays(-daysBack);
  if (!day.isValid()) return std::nullopt;
  const QDateTime start = day.startOfDay(local.timeZone());
  if (!start.isValid()) return std::nullopt;
  return ChatDate::fromDateTime(start);
}

ChatDate startOfToday(ChatDate now, const ChatCalendar& calendar) {
  // Without a start of today the day's own start is unknown too; "now" stands in then.
  return dayStart(now, calendar, 0).value_or(now);
}

ChatDate dayStartOr(ChatDate now, const ChatCalendar& calendar, int daysBack, ChatDate fallback) {
  return dayStart(now, calendar, daysBack).value_or(fallback);
}

}  // namespace

ChatSummary refreshed(const ChatSummary& summary, const QList<ChatMessage>& messages, ChatDate now) {
  ChatSummary out = counted(summary, messages, now);
  // With neither an answer nor a failure among the turns, the summary keeps the preview it had.
  if (std::optional<QString> preview = latestPreview(messages)) out.preview = std::move(*preview);
  return out;
}

// Goes through the turns from the end twice, so an older answer wins over a newer failure: after
// question, answer, question, failure the answer is still shown.
std::optional<QString> latestPreview(const QList<ChatMessage>& messages) {
  for (auto it = messages.crbegin(); it != messages.crend(); ++it)
    if (it->role == ChatMessage::Role::assistant) return AskMarkup::preview(it->text, kPreviewLimit);
  // A chat that was stopped or cut off before any answer would otherwise show a blank line: its
  // failure stands where the answer should be ("Stopped.").
  for (auto it = messages.crbegin(); it != messages.crend(); ++it)
    if (it->role == ChatMessage::Role::failure) return AskMarkup::preview(it->text, kPreviewLimit);
  return std::nullopt;
}

ChatSummary counted(const ChatSummary& summary, const QList<ChatMessage>& messages, ChatDate now) {
  ChatSummary out = summary;
  // Counted afresh from the turns rather than added to, so a second call with the same turns gives
  // the same number.
  out.questionCount = int(std::count_if(messages.begin(), messages.end(),
                                        [](const ChatMessage& m) { return m.role == ChatMessage::Role::user; }));
  // The newest turn that is not a question and names a provider decides, a failure included.
  // Without one the summary keeps its provider.
  for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
    if (it->role != ChatMessage::Role::user && it->provider && !it->provider->isEmpty()) {
      out.provider = providerName(*it->provider);
      break;
    }
  }
  out.updatedAt = now;
  return out;
}

bool sortsBefore(const ChatSummary& a, const ChatSummary& b) {
  if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
  // The id settles equal dates, so such chats keep one order whatever order they arrive in.
  return ChatId::text(a.id) > ChatId::text(b.id);
}

QList<ChatSummary> sorted(const QList<ChatSummary>& chats) {
  QList<ChatSummary> out = chats;
  std::stable_sort(out.begin(), out.end(), sortsBefore);
  return out;
}

// The line feeds keep the fields apart: query words hold no white space, so none can match across
// the end of the title and the start of the preview.
QString searchKey(const ChatSummary& chat, const QString& text) {
  return folded(chat.title + QLatin1Char('\n') + chat.preview + QLatin1Char('\n') + text);
}

// With Unicode properties \s also splits at no-break and ideographic spaces. A blank query gives
// an empty list, which filter() takes as no filter.
QStringList queryWords(const QString& query) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  return folded(query).split(spaces, Qt::SkipEmptyParts);
}

bool matches(const QString& key, const QStringList& words) {
  return std::all_of(words.begin(), words.end(), [&](const QString& word) { return key.contains(word); });
}

QList<ChatSummary> filter(const QList<ChatSummary>& chats, const QString& query, const QHash<QUuid, QString>& texts) {
  const QStringList words = queryWords(query);
  if (words.isEmpty()) return chats;
  QList<ChatSummary> out;
  // A chat without an entry in `texts` is still searched by its title and preview.
  for (const ChatSummary& chat : chats)
    if (matches(searchKey(chat, texts.value(chat.id)), words)) out.append(chat);
  return out;
}

QList<Group> grouped(const QList<ChatSummary>& chats, ChatDate now, const ChatCalendar& calendar) {
  // With `now` on a Wednesday at 15:00, today begins that day at 00:00, yesterday on Tuesday and
  // the week on the Wednesday before. A boundary that cannot be found becomes today's, which
  // leaves its group empty and passes its chats on to the next one.
  const ChatDate today = startOfToday(now, calendar);
  const ChatDate yesterday = dayStartOr(now, calendar, 1, today);
  const ChatDate week = dayStartOr(now, calendar, 7, today);

  QMap<ChatGroup, QList<ChatSummary>> members;
  // Sorting first leaves the members of a group newest first. The boundaries are tried from latest
  // to earliest, so the first that fits is the right one; a date ahead of `now` lands in today.
  for (const ChatSummary& chat : sorted(chats)) {
    ChatGroup group = ChatGroup::older;
    if (chat.pinned)
      group = ChatGroup::pinned;
    else if (chat.updatedAt >= today)
      group = ChatGroup::today;
    else if (chat.updatedAt >= yesterday)
      group = ChatGroup::yesterday;
    else if (chat.updatedAt >= week)
      group = ChatGroup::previousWeek;
    members[group].append(chat);
  }
  QList<Group> out;
  for (const ChatGroup group : allChatGroups())
    if (members.contains(group)) out.append(Group{group, members.value(group)});
  return out;
}

QString relativeTime(ChatDate date, ChatDate now, const ChatCalendar& calendar) {
  const double elapsed = now.secondsSince(date);
  // A date ahead of `now` gives a negative span and reads "now" as well.
  if (elapsed < 60) return QStringLiteral("now");
  const ChatDate today = startOfToday(now, calendar);
  // Minutes and hours are for today alone: at 00:30 a chat from 23:50 is 40 minutes old but reads
  // "Yest.". Fractions are cut, not rounded, so 3599 seconds give "59m".
  if (date >= today) {
    if (elapsed < 3600) return QString::number(qint64(elapsed / 60)) + QLatin1Char('m');
    return QString::number(qint64(elapsed / 3600)) + QLatin1Char('h');
  }
  if (date >= dayStartOr(now, calendar, 1, today)) return QStringLiteral("Yest.");

  const QLocale locale = calendar.locale.value_or(QLocale());
  const QTimeZone zone = calendar.timeZone.isValid() ? calendar.timeZone : QTimeZone::utc();
  QString skeleton;
  // Six days back, not the seven of grouped(): the day a week ago has the same weekday name as
  // today, so it gets a date instead.
  if (date >= dayStartOr(now, calendar, 6, today))
    skeleton = QStringLiteral("EEE");
  else if (inZone(date, calendar).date().year() == inZone(now, calendar).date().year())
    skeleton = QStringLiteral("MMMd");
  else
    skeleton = QStringLiteral("MMMdyyyy");
  return DateSkeletons::format(skeleton, date.toUnixSeconds(), locale, zone);
}

// Failures are left out, so a failure's text can be found only while it stands as the chat's
// preview.
QString searchText(const QList<ChatMessage>& messages) {
  QStringList lines;
  for (const ChatMessage& message : messages)
    if (message.role != ChatMessage::Role::failure) lines.append(AskMarkup::plainText(message.text));
  return lines.join(QLatin1Char('\n'));
}

QString markdown(const QString& title, const QList<ChatMessage>& messages) {
  QString out = QStringLiteral("# ") + title + QLatin1Char('\n');
  for (const ChatMessage& message : messages) {
    switch (message.role) {
      case ChatMessage::Role::user:
        // A Markdown heading ends at the line break, so a question of several lines is put on one.
        out += QStringLiteral("\n## ") + TextLines::oneLine(message.text) + QLatin1Char('\n');
        break;
      case ChatMessage::Role::assistant: {
        out += QLatin1Char('\n') + AskMarkup::plainText(message.text, message.snapshot, AskMarkup::exportText) + QLatin1Char('\n');
        // Both parts are optional: "Claude" and 12.34 give "*Claude · 12.3s*", and with neither
        // the line is left out.
        QStringList items;
        if (message.provider && !message.provider->isEmpty()) items.append(*message.provider);
        if (message.duration) items.append(QString::number(*message.duration, 'f', 1) + QLatin1Char('s'));
        if (!items.isEmpty()) out += QStringLiteral("\n*") + items.join(QStringLiteral(" · ")) + QStringLiteral("*\n");
        break;
      }
      case ChatMessage::Role::failure:
        out += QStringLiteral("\n> No answer: ") + message.text + QLatin1Char('\n');
        break;
    }
  }
  return out;
}

QString providerName(const QString& label) {
  const QString lower = label.toLower();
  // Tested first, so a label that holds both names gives "Codex".
  if (lower.contains(QLatin1String("codex"))) return QStringLiteral("Codex");
  if (lower.contains(QLatin1String("claude"))) return QStringLiteral("Claude");
  return label;
}

QList<QUuid> expired(const QList<ChatSummary>& chats, ChatRetention retention, ChatDate now) {
  double keep = 0;
  switch (retention) {
    case ChatRetention::forever: return {};
    case ChatRetention::days90: keep = 90 * 86400.0; break;
    case ChatRetention::days30: keep = 30 * 86400.0; break;
  }
  // Days are 86400 seconds here, whatever the calendar: 30 days are 2592000 seconds. The
  // comparison is strict, so a chat exactly at the cutoff is kept.
  const ChatDate cutoff = now.addingSeconds(-keep);
  QList<QUuid> ids;
  for (const ChatSummary& chat : chats)
    if (!chat.pinned && chat.updatedAt < cutoff) ids.append(chat.id);
  return ids;
}

}  // namespace ChatHistory
