/*
 * Turns the inside of a "[[…]]" marker into an AskMarker and back into text. parse splits at the
 * first colon, picks the kind by its lower-cased word, reads numbers strictly through positive or
 * numbers, and builds the result with the make functions; inlineText and chipText go the other
 * way. The make functions store what they are given, so the range and repeat rules rest on parse
 * and numbers.
 */
#include "models/AskMarker.h"

#include <QHash>
#include <QStringList>
#include <limits>

#include "models/AskMarkup.h"

namespace {

// Leaves both lists empty. The caller fills the one its kind uses; the other must stay empty,
// since equality and the hash read both.
AskMarker ofKind(AskMarker::Kind kind) {
  AskMarker marker;
  marker.kind = kind;
  return marker;
}

// Decimal digits with an optional leading "+", within T, at least 1.
template <typename T>
std::optional<T> positive(QStringView text) {
  qsizetype start = text.startsWith(QLatin1Char('+')) ? 1 : 0;
  if (start >= text.size()) return std::nullopt;
  quint64 value = 0;
  for (qsizetype i = start; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // Tested after each digit, so value fits T before the next multiplication and the quint64
    // cannot wrap. For quint16, "65536" goes from 6553 to 65536 and is refused.
    if (value > quint64(std::numeric_limits<T>::max())) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return static_cast<T>(value);
}

QString joined(const auto& values) {
  QStringList texts;
  for (const auto value : values) texts.append(QString::number(value));
  return texts.join(QStringLiteral(", "));
}

}  // namespace

AskMarker AskMarker::makePid(qint32 pid) {
  AskMarker marker = ofKind(Kind::pid);
  marker.pids = {pid};
  return marker;
}

AskMarker AskMarker::makePort(quint16 port) {
  AskMarker marker = ofKind(Kind::port);
  marker.ports = {port};
  return marker;
}

AskMarker AskMarker::makeProcesses(const QList<qint32>& pids) {
  AskMarker marker = ofKind(Kind::processes);
  marker.pids = pids;
  return marker;
}

AskMarker AskMarker::makePorts(const QList<quint16>& ports) {
  AskMarker marker = ofKind(Kind::ports);
  marker.ports = ports;
  return marker;
}

AskMarker AskMarker::makeTopCPU() { return ofKind(Kind::topCPU); }
AskMarker AskMarker::makeTopMemory() { return ofKind(Kind::topMemory); }
AskMarker AskMarker::makePortStates() { return ofKind(Kind::portStates); }

template <typename T>
std::optional<QList<T>> AskMarker::numbers(QStringView list) {
  QList<T> result;
  // The split keeps empty pieces and positive refuses them, so "1,,2" or a trailing comma fails
  // the whole list.
  for (const QStringView item : list.split(QLatin1Char(','))) {
    const std::optional<T> value = positive<T>(AskMarkup::trim(item));
    if (!value) return std::nullopt;
    if (!result.contains(*value)) result.append(*value);
  }
  if (result.isEmpty()) return std::nullopt;
  return result;
}

// The template body is visible only here, so another number type needs a line here and an extern
// one in the header.
template std::optional<QList<qint32>> AskMarker::numbers<qint32>(QStringView);
template std::optional<QList<quint16>> AskMarker::numbers<quint16>(QStringView);

std::optional<AskMarker> AskMarker::parse(QStringView inside) {
  // Split at the first ":" only; empty pieces are dropped before trimming.
  QStringView pieces[2];
  int count = 0;
  const auto add = [&](QStringView piece) {
    // Emptiness is tested before trimming: "top-cpu:" leaves one piece and still parses, while
    // "pid: " leaves two, the second trimmed to nothing and refused as a number.
    if (!piece.isEmpty()) pieces[count++] = AskMarkup::trim(piece);
  };
  if (const qsizetype colon = inside.indexOf(QLatin1Char(':')); colon < 0) {
    add(inside);
  } else {
    add(inside.left(colon));
    add(inside.mid(colon + 1));
  }
  if (count == 0) return std::nullopt;
  const QString kind = pieces[0].toString().toLower();
  if (count == 2) {
    const QStringView value = pieces[1];
    if (kind == u"pid") {
      if (const auto pid = positive<qint32>(value)) return makePid(*pid);
    } else if (kind == u"port") {
      if (const auto port = positive<quint16>(value)) return makePort(*port);
    } else if (kind == u"processes") {
      if (const auto pids = numbers<qint32>(value)) return makeProcesses(*pids);
    } else if (kind == u"ports") {
      if (const auto ports = numbers<quint16>(value)) return makePorts(*ports);
    }
    // Reached by a bad number and by a kind that takes no value, so "top-cpu:5" is not a marker.
    return std::nullopt;
  }
  if (kind == u"top-cpu") return makeTopCPU();
  if (kind == u"top-memory") return makeTopMemory();
  if (kind == u"port-states") return makePortStates();
  return std::nullopt;
}

QString AskMarker::inlineText() const {
  switch (kind) {
    case Kind::pid: return QStringLiteral("PID ") + joined(pids);
    case Kind::port: return QStringLiteral("port ") + joined(ports);
    case Kind::processes: return QStringLiteral("PIDs ") + joined(pids);
    case Kind::ports: return QStringLiteral("ports ") + joined(ports);
    case Kind::topCPU:
    case Kind::topMemory:
    case Kind::portStates: return {};
  }
  return {};
}

// chipMarker reads these links back (host "pid", last path part "42", parsed as "pid:42") and
// accepts just the kinds that have a chip text here.
std::optional<QString> AskMarker::chipText() const {
  const QString scheme = QString::fromLatin1(AskMarkup::kChipScheme);
  if (kind == Kind::pid && !pids.isEmpty()) {
    const QString n = QString::number(pids.first());
    return QStringLiteral("[PID ") + n + QStringLiteral("](") + scheme + QStringLiteral("://pid/") + n +
           QLatin1Char(')');
  }
  if (kind == Kind::port && !ports.isEmpty()) {
    const QString n = QString::number(ports.first());
    return QStringLiteral("[:") + n + QStringLiteral("](") + scheme + QStringLiteral("://port/") + n +
           QLatin1Char(')');
  }
  return std::nullopt;
}

// Covers the same three fields as operator==, so equal markers hash alike.
size_t qHash(const AskMarker& marker, size_t seed) {
  return qHashMulti(seed, int(marker.kind), marker.pids, marker.ports);
}
