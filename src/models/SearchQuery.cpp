/*
 * Turns typed search text into terms and tests single terms against processes, ports, findings and
 * launch items. Parsing splits the text at spaces outside quotes, strips the quotes, then reads
 * each token as a field with a value or, failing that, as plain text. There is one matches
 * overload per row type; they share the small comparison helpers, and a field with no meaning for
 * a row type does not match. Facts a row lacks come from the search context, through the process
 * that owns its pid.
 */
#include "models/SearchQuery.h"

#include <array>

#include "models/Loopback.h"

#include <limits>

namespace {

const QChar kQuote = QLatin1Char('"');

// Accepts ASCII digits with an optional leading plus; an empty text, a lone "+" or any other
// character gives no value. The limit is checked after every digit, so a long number is refused
// before it can wrap around. Leading zeros do not matter: "0080" is 80.
std::optional<quint64> decimal(const QString& value, quint64 max) {
  qsizetype i = value.startsWith(QLatin1Char('+')) ? 1 : 0;
  if (i >= value.size()) return std::nullopt;
  quint64 number = 0;
  for (; i < value.size(); ++i) {
    const char16_t c = value[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    number = number * 10 + (c - u'0');
    if (number > max) return std::nullopt;
  }
  return number;
}

bool contains(const QString& text, const QString& value) { return text.contains(value, Qt::CaseInsensitive); }
// Absent text contains nothing.
bool contains(const std::optional<QString>& text, const QString& value) { return text && contains(*text, value); }

// The value is the beginning and the word the whole: "crit" fits "critical", but not the reverse.
bool beginsWith(const QString& word, const QString& value) { return word.toLower().startsWith(value.toLower()); }

// The words a state is shown in ("failed (exit-code, status 1)"): the whole text, or any of its
// words, begins with the value.
bool stateWords(const QString& shown, const QString& value) {
  if (beginsWith(shown, value)) return true;
  // A word starts at a letter or digit that has none before it. In "failed (exit-code, status 1)"
  // the value "code" is found after the hyphen, while "ode" is not.
  for (qsizetype i = 0; i < shown.size(); ++i)
    if (shown.at(i).isLetterOrNumber() && (i == 0 || !shown.at(i - 1).isLetterOrNumber()) &&
        QStringView(shown).mid(i).startsWith(value, Qt::CaseInsensitive))
      return true;
  return false;
}

bool pidEquals(qint32 pid, const QString& value) {
  const auto number = SearchQuery::pidNumber(value);
  return number && *number == pid;
}

bool portEquals(quint16 port, const QString& value) {
  const auto number = SearchQuery::portNumber(value);
  return number && *number == port;
}

bool anyPortEquals(const QList<ListeningPort>& ports, const QString& value) {
  const auto number = SearchQuery::portNumber(value);
  // A value that is no port number matches no port, instead of being compared as text.
  if (!number) return false;
  for (const ListeningPort& p : ports)
    if (p.port == *number) return true;
  return false;
}

QString expandedPath(const QString& value, const QString& home) {
  if (home.isEmpty() || !value.startsWith(QLatin1Char('~'))) return value;
  // Only the first character is replaced: with home "/home/u", "~/Downloads" becomes
  // "/home/u/Downloads". A "~" further in stays as typed.
  return home + value.mid(1);
}

// The owners of a finding's pids that are still running; a pid without a process is passed over.
template <typename Test>
bool anyOwner(const QList<qint32>& pids, const SearchContext& context, Test test) {
  for (qint32 pid : pids)
    if (const ProcessEntry* owner = context.owner(pid); owner && test(*owner)) return true;
  return false;
}

QString severityWord(Severity severity) {
  switch (severity) {
    case Severity::critical: return QStringLiteral("critical");
    case Severity::medium: return QStringLiteral("medium");
    case Severity::low: return QStringLiteral("low");
  }
  return {};
}

// A term without a readable yes or no matches neither way.
bool yesNo(const SearchTerm& term, bool condition) {
  const auto wanted = term.boolValue();
  return wanted && *wanted == condition;
}

}  // namespace

// Quotes stay in the tokens and only keep spaces from splitting them: name:"Web Content" -x gives
// two tokens, the first with its quotes. A quote left open runs to the end of the text.
QStringList SearchQuery::rawTokens(const QString& text) {
  QStringList tokens;
  QString current;
  bool inQuotes = false;
  bool hasContent = false;  // a token of double quotes only vanishes
  auto finish = [&] {
    if (hasContent) tokens.append(current);
    current.clear();
    hasContent = false;
  };
  for (const QChar c : text) {
    if (c == kQuote) {
      inQuotes = !inQuotes;
      current.append(c);
    } else if (c.isSpace() && !inQuotes) {
      finish();
    } else {
      current.append(c);
      // Also reached by a space inside quotes, so a quoted blank is a token while an empty pair of
      // quotes is not.
      hasContent = true;
    }
  }
  // The last token has no space after it to end it.
  finish();
  return tokens;
}

std::optional<SearchTerm> SearchQuery::term(const QString& token) {
  SearchTerm result;
  QString text = token;
  // A lone "-" is kept as text to search for, since nothing would be left to negate.
  if (text.startsWith(QLatin1Char('-')) && text.size() >= 2) {
    text.remove(0, 1);
    result.negated = true;
  }
  if (text.isEmpty()) return std::nullopt;
  // The fallback for every early return below: the whole text, colon included, is searched as
  // plain text. This applies to an unknown field, an empty value as in "name:", and a yes/no field
  // with some other value.
  result.value = text;

  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) return result;
  // Field names are accepted in any case: "PORT:80" is the same as "port:80". Only the first colon
  // splits, so the value may contain more of them.
  const auto field = fromRaw<SearchField>(text.left(colon).toLower());
  const QString value = text.mid(colon + 1);
  if (!field || value.isEmpty()) return result;
  if (SearchFields::isYesNo(*field) && !SearchTerm::boolValue(value)) return result;
  result.field = field;
  result.value = value;
  return result;
}

std::optional<QString> SearchQuery::unknownField(const QString& token) {
  const QString text = token.startsWith(QLatin1Char('-')) ? token.mid(1) : token;
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) return std::nullopt;
  const QString name = text.left(colon);
  const QString rest = text.mid(colon + 1);
  if (name.size() < 2) return std::nullopt;
  for (const QChar c : name)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return std::nullopt;
  if (fromRaw<SearchField>(name.toLower())) return std::nullopt;
  if (rest.isEmpty() || rest.startsWith(QLatin1Char('/'))) return std::nullopt;
  return name;
}

// An unknown field is recorded once and its token still becomes a plain text term, so the search
// goes on with it.
SearchQuery SearchQuery::parse(const QString& text) {
  SearchQuery query;
  for (QString token : rawTokens(text)) {
    // Removed only after splitting. Quotes therefore protect spaces but not the colon: "port:80"
    // in quotes is still a port term.
    token.remove(kQuote);
    if (const auto unknown = unknownField(token); unknown && !query.unknownFields.contains(*unknown))
      query.unknownFields.append(*unknown);
    if (const auto t = term(token)) query.terms.append(*t);
  }
  return query;
}

// Tells whether the exposed pids of the context have to be filled before matching. A negated term
// counts too, as it reads the same set.
bool SearchQuery::needsExposure() const {
  for (const SearchTerm& t : terms)
    if (t.field == SearchField::exposed) return true;
  return false;
}

bool SearchQuery::signature(const std::optional<SignatureInfo>& signature, const QString& value) {
  // No signature at all is different from the unsigned kind: it matches no value, not even "none".
  if (!signature) return false;
  // Needs the whole word, unlike the prefix tests below.
  if (value.compare(QLatin1String("signed"), Qt::CaseInsensitive) == 0)
    return signature->kind != SigningKind::unsigned_ && signature->kind != SigningKind::unknown;
  // The window's own words, beside the stored raw values.
  if (beginsWith(QStringLiteral("none"), value)) return signature->kind == SigningKind::unsigned_;
  // Here and for "none" just above, the test returns at once. A value such as "pack" or "no" is
  // settled by these words and never reaches the raw kinds or the table.
  if (beginsWith(QStringLiteral("package"), value)) return signature->kind == SigningKind::apple;
  if (beginsWith(toRaw(signature->kind), value)) return true;
  // The words this system's verdicts are shown by, beside the stored raw kinds.
  static const std::array<std::pair<SigningKind, const char*>, 10> words{{
      {SigningKind::apple, "distribution"},
      {SigningKind::developerID, "third-party"},
      {SigningKind::developerID, "thirdparty"},
      {SigningKind::developerID, "vendor"},
      {SigningKind::development, "local"},
      {SigningKind::appStore, "flatpak"},
      {SigningKind::appStore, "snap"},
      {SigningKind::appStore, "store"},
      {SigningKind::unsigned_, "unpackaged"},
      {SigningKind::unsigned_, "nopackage"},
  }};
  // A kind may have several words, so a miss on one row goes on to the next.
  for (const auto& [kind, word] : words) {
    if (kind != signature->kind || !beginsWith(QLatin1String(word), value)) continue;
    // "flatpak" and "snap" each find their own store's apps.
    const bool storeWord = qstrcmp(word, "flatpak") == 0 || qstrcmp(word, "snap") == 0;
    // Applies only where the store is known; without it either word finds the app. For a flatpak
    // app the value "s" is skipped at "snap" but still matches at "store".
    if (storeWord && signature->store && signature->store->compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
      continue;
    return true;
  }
  // The last chance, for one kind only: the value may begin the distribution's own name.
  return signature->kind == SigningKind::apple && beginsWith(distributionName(), value);
}

// Tests the bare condition and does not look at the term's negated flag; the same holds for the
// other overloads.
bool SearchQuery::matches(const SearchTerm& term, const ProcessEntry& process, const SearchContext& context) {
  const QString& v = term.value;
  // Plain text is searched for inside the name and the path, but numbers must be equal: "80" finds
  // port 80 and a name with "80" in it, not port 8080.
  if (!term.field)
    return contains(process.name, v) || pidEquals(process.pid, v) || contains(process.path, v) ||
           anyPortEquals(process.listeningPorts, v);
  switch (*term.field) {
    case SearchField::pid: return pidEquals(process.pid, v);
    case SearchField::user: return contains(process.user, v);
    case SearchField::name: return contains(process.name, v);
    case SearchField::path: return contains(process.path, expandedPath(v, context.home));
    case SearchField::port: return anyPortEquals(process.listeningPorts, v);
    case SearchField::sig: return signature(process.signature, v);
    // Reads the prepared set. If it was not filled, no process counts as exposed and "exposed:no"
    // holds for all of them.
    case SearchField::exposed: return yesNo(term, context.exposedPids.contains(process.pid));
    case SearchField::listening: return yesNo(term, !process.listeningPorts.isEmpty());
    case SearchField::root: return yesNo(term, process.uid == 0);
    // Listed one by one instead of under a default, so that a compiler can point out a field added
    // later.
    case SearchField::proto:
    case SearchField::state:
    case SearchField::rule:
    case SearchField::severity: return false;
  }
  return false;
}

bool SearchQuery::matches(const SearchTerm& term, const PortEntry& port, const SearchContext& context) {
  const QString& v = term.value;
  // The remote port and address are searched as well as the local ones.
  if (!term.field)
    return portEquals(port.localPort, v) || portEquals(port.remotePort, v) || contains(port.processName, v) ||
           pidEquals(port.pid, v) || contains(port.localAddress, v) || contains(port.remoteAddress, v);
  // Null when the pid has no current process. Path and signature then fail, while user, name and
  // root come from the port row itself and still work.
  const ProcessEntry* owner = context.owner(port.pid);
  switch (*term.field) {
    case SearchField::pid: return pidEquals(port.pid, v);
    case SearchField::user: return contains(port.user, v);
    case SearchField::name: return contains(port.processName, v);
    case SearchField::path: return owner && contains(owner->path, expandedPath(v, context.home));
    case SearchField::port: return portEquals(port.localPort, v) || portEquals(port.remotePort, v);
    case SearchField::sig: return owner && signature(owner->signature, v);
    case SearchField::proto: return beginsWith(port.proto, v);
    case SearchField::state: return beginsWith(port.state, v);
    // Judged from this row's own address, so the context's exposed pids are not needed here.
    case SearchField::exposed: return yesNo(term, !isLoopback(port.localAddress));
    case SearchField::listening: return yesNo(term, port.isListening);
    case SearchField::root: return yesNo(term, port.uid == 0);
    case SearchField::rule:
    case SearchField::severity: return false;
  }
  return false;
}

bool SearchQuery::matches(const SearchTerm& term, const Finding& finding, const SearchContext& context) {
  const QString& v = term.value;
  // A finding can cover several processes; one equal pid is enough.
  auto anyPid = [&](const QString& value) {
    for (qint32 pid : finding.pids)
      if (pidEquals(pid, value)) return true;
    return false;
  };
  if (!term.field)
    return contains(finding.title(), v) || contains(finding.processName, v) || anyPid(v) ||
           contains(finding.path, v);
  switch (*term.field) {
    case SearchField::pid: return anyPid(v);
    case SearchField::user:
      // The user is not read from the finding but from its running owners, and one fitting owner
      // is enough.
      return anyOwner(finding.pids, context, [&](const ProcessEntry& p) { return contains(p.user, v); });
    case SearchField::name: return contains(finding.processName, v);
    case SearchField::path: return contains(finding.path, expandedPath(v, context.home));
    case SearchField::sig:
      return anyOwner(finding.pids, context, [&](const ProcessEntry& p) { return signature(p.signature, v); });
    case SearchField::rule: return beginsWith(toRaw(finding.rule), v);
    // The severity follows from the rule, so it is looked up and turned into its word before
    // comparing.
    case SearchField::severity: return beginsWith(severityWord(severity(finding.rule)), v);
    case SearchField::root:
      // "root:no" asks that no running owner has uid 0. It also holds when none of the finding's
      // processes is running any more.
      return yesNo(term, anyOwner(finding.pids, context, [](const ProcessEntry& p) { return p.uid == 0; }));
    case SearchField::port:
    case SearchField::proto:
    case SearchField::state:
    case SearchField::exposed:
    case SearchField::listening: return false;
  }
  return false;
}

bool SearchQuery::matches(const SearchTerm& term, const LaunchItem& item, const SearchContext& context) {
  const QString& v = term.value;
  if (!term.field)
    return contains(item.label, v) || contains(item.program, v) || contains(item.plistPath, v) ||
           (item.pid && pidEquals(*item.pid, v));
  // Null for an item without a pid or whose process is gone; user and port terms then fail.
  const ProcessEntry* owner = item.pid ? context.owner(*item.pid) : nullptr;
  switch (*term.field) {
    case SearchField::pid: return item.pid && pidEquals(*item.pid, v);
    case SearchField::user: return owner && contains(owner->user, v);
    case SearchField::name: return contains(item.label, v);
    case SearchField::path: {
      const QString expanded = expandedPath(v, context.home);
      // Either file will do, the program or the one that defines the item.
      return contains(item.program, expanded) || contains(item.plistPath, expanded);
    }
    case SearchField::port: return owner && anyPortEquals(owner->listeningPorts, v);
    case SearchField::sig: return signature(item.signature, v);
    // The shown text is tested word by word, the raw status only from its start.
    case SearchField::state: return stateWords(item.stateText(), v) || beginsWith(toRaw(item.status()), v);
    // Decided by the kind of item and not by a process's uid, so it also works for items that are
    // not running.
    case SearchField::root: return yesNo(term, item.kind == LaunchItemKind::daemon);
    case SearchField::proto:
    case SearchField::rule:
    case SearchField::severity:
    case SearchField::exposed:
    case SearchField::listening: return false;
  }
  return false;
}

std::optional<qint32> SearchQuery::pidNumber(const QString& value) {
  // The limit is the largest qint32, which keeps the cast below exact.
  const auto number = decimal(value, quint64(std::numeric_limits<qint32>::max()));
  if (!number) return std::nullopt;
  return qint32(*number);
}

std::optional<quint16> SearchQuery::portNumber(const QString& value) {
  // "65536" gives no value; without the limit the cast would turn it into port 0.
  const auto number = decimal(value, 65535);
  if (!number) return std::nullopt;
  return quint16(*number);
}

// Strips tabs and space characters, the no-break space included, from both ends but leaves line
// breaks. Text made only of blanks comes back empty, because the first loop runs to the end and
// the second then has nothing to do.
QString SearchQuery::trimmedHorizontally(const QString& text) {
  auto horizontal = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && horizontal(text[begin])) ++begin;
  while (end > begin && horizontal(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}
