// quorvane-probe chats: the chat archive's index as the archive reads it, or one chat's turns.
// Both only read: the archive is opened read-only, so nothing is repaired, moved or rewritten,
// and a running application's lock is left alone.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ProbeCommand.h"
#include "models/ChatId.h"
#include "services/ChatArchive.h"

namespace {

QString when(ChatDate date) { return date.toDateTime().toString(Qt::ISODateWithMs); }

// There is no default case, so a compiler that warns about incomplete switches points out a status
// added later. The empty string at the end only covers a value outside the enum.
QString statusName(ChatArchive::ReadStatus status) {
  switch (status) {
    case ChatArchive::ReadStatus::loaded: return QStringLiteral("loaded");
    case ChatArchive::ReadStatus::missing: return QStringLiteral("missing");
    case ChatArchive::ReadStatus::corrupt: return QStringLiteral("corrupt");
    case ChatArchive::ReadStatus::unreadable: return QStringLiteral("unreadable");
  }
  return {};
}

// An empty index is an answer and not a failure: the result is 0 either way. JSON then carries an
// empty "chats" array beside the directory, while the text form prints one sentence naming the
// directory.
int listIndex(ChatArchive& archive, bool json) {
  const QList<ChatSummary> index = archive.loadIndex();
  if (json) {
    QJsonArray list;
    for (const ChatSummary& summary : index) list.append(summary.toJson());
    probeOut(QJsonDocument(QJsonObject{{QStringLiteral("directory"), archive.directory()}, {QStringLiteral("chats"), list}})
                 .toJson(QJsonDocument::Indented));
    return 0;
  }
  QString text;
  for (const ChatSummary& s : index) {
    // The order of the arg() calls matters, because each one fills the lowest placeholders still
    // left. Provider and title go in last and together, so a title containing "%1" is printed as
    // it is and not taken for a placeholder. A pinned chat with 3 questions reads "pinned  3
    // questions".
    text += QStringLiteral("%1  %2  %3%4 questions  %5  %6\n")
                .arg(ChatId::text(s.id), when(s.updatedAt), s.pinned ? QStringLiteral("pinned  ") : QString())
                .arg(s.questionCount)
                .arg(terminalText(s.provider), terminalText(s.title));
  }
  if (index.isEmpty()) text = QStringLiteral("no chats in %1\n").arg(archive.directory());
  probeOut(text.toUtf8());
  return 0;
}

// Gives 2 when the text is no chat id, 1 when the archive has no messages to give for it, and 0
// once the turns are printed.
int showChat(ChatArchive& archive, const QString& idText, bool json) {
  const auto id = ChatId::parse(idText);
  if (!id) {
    // The rejected text is echoed as typed, so it goes through terminalText first; the messages
    // further down print the parsed id in the form ChatId::text gives it.
    probeErr(QStringLiteral("chats show: %1 is not a chat id\n").arg(terminalText(idText)));
    return 2;
  }
  const ChatArchive::LoadResult loaded = archive.load(*id);
  // The presence of messages decides, not the status; the status only supplies the word for the
  // message, such as "missing" or "corrupt".
  if (!loaded.messages) {
    probeErr(QStringLiteral("chats show: chat %1 is %2\n").arg(ChatId::text(*id), statusName(loaded.status)));
    return 1;
  }
  if (json) {
    probeOut(QJsonDocument(QJsonObject{{QStringLiteral("id"), ChatId::text(*id)},
                                       {QStringLiteral("messages"), chatMessagesToJson(*loaded.messages)}})
                 .toJson(QJsonDocument::Indented));
    return 0;
  }
  QString text;
  for (const ChatMessage& m : *loaded.messages) {
    text += QStringLiteral("[%1] %2").arg(toRaw(m.role), when(m.timestamp));
    if (m.provider) text += QStringLiteral("  %1").arg(terminalText(*m.provider));
    // Provider, duration and snapshot are optional and leave no gap in the line when absent. The
    // duration has one fixed decimal, so 12.34 is shown as "12.3s".
    if (m.duration) text += QStringLiteral("  %1s").arg(*m.duration, 0, 'f', 1);
    if (m.snapshot) text += QStringLiteral("  snapshot of %1 characters").arg(m.snapshot->size());
    text += QLatin1Char('\n') + terminalText(m.text) + QStringLiteral("\n\n");
  }
  probeOut(text.toUtf8());
  return 0;
}

int run(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  const bool list = options.positional.isEmpty();
  // Exactly two words are needed, which is also what makes positional[1] valid in the last line of
  // this function. `chats show` without an id is neither a listing nor a show, and ends in the
  // usage message.
  const bool show = options.positional.size() == 2 && options.positional[0] == QLatin1String("show");
  if (!options.error.isEmpty() || options.repeat != 1 || (!list && !show)) {
    probeErr(QStringLiteral("chats: %1\n").arg(options.error.isEmpty() ? QStringLiteral("usage: chats [--json] | chats show ID [--json]")
                                                                       : options.error));
    return 2;
  }
  const auto directory = ChatArchive::defaultDirectory();
  if (!directory) {
    probeErr(QStringLiteral("chats: no data folder is known for this user\n"));
    return 1;
  }
  // What the archive would log goes to standard error, beside the answer.
  ChatArchive archive(*directory, [](const QString& line) { probeErr(terminalText(line) + QLatin1Char('\n')); }, true);
  return list ? listIndex(archive, options.json) : showChat(archive, options.positional[1], options.json);
}

// Constructed during static initialisation, this object is what hands `run` to the probe, as
// nothing else here refers to it. If this code moved into a static library, the linker could drop
// the object file and the command with it.
const ProbeRegistration registration({QStringLiteral("chats"), QStringLiteral("[show ID] [--json]"), run});

}  // namespace
