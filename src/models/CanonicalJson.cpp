/*
 * Serialises a JSON value to bytes in one fixed form, so equal values give equal files. A
 * recursive walk appends to a single buffer and hands strings and keys to one formatter and
 * numbers to another. Changing any spelling here changes the bytes of files already stored.
 */
#include "models/CanonicalJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace CanonicalJson {

namespace {

void append(QByteArray& out, const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
    // Undefined has no JSON form of its own, so it is written as null.
    case QJsonValue::Undefined:
      out += "null";
      break;
    case QJsonValue::Bool:
      out += value.toBool() ? "true" : "false";
      break;
    case QJsonValue::Double:
      out += number(value.toDouble());
      break;
    case QJsonValue::String:
      out += quoted(value.toString());
      break;
    case QJsonValue::Array: {
      out += '[';
      const QJsonArray array = value.toArray();
      for (qsizetype i = 0; i < array.size(); ++i) {
        if (i) out += ',';
        append(out, array.at(i));
      }
      out += ']';
      break;
    }
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      QStringList keys = object.keys();
      // Sorting by QString comparison goes by UTF-16 code unit, independent of locale, so the
      // order is the same on every machine.
      std::sort(keys.begin(), keys.end());
      out += '{';
      for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i) out += ',';
        out += quoted(keys[i]);
        out += ':';
        append(out, object.value(keys[i]));
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

QByteArray write(const QJsonValue& value) {
  QByteArray out;
  append(out, value);
  return out;
}

QByteArray quoted(const QString& text) {
  QByteArray out;
  out.reserve(text.size() + 2);
  out += '"';
  const QByteArray utf8 = text.toUtf8();
  // Works on UTF-8 bytes: those of a multi-byte character are 0x80 or above, so they match no case
  // and pass through unchanged.
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xf];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

QByteArray number(double value) {
  if (!std::isfinite(value)) return "0";  // JSON has no form for these
  // Whole values go through qint64 so that 3.0 is written as "3". Below 1e15 they convert exactly;
  // larger ones take the branch below and may get an exponent.
  if (value == std::floor(value) && std::fabs(value) < 1e15) return QByteArray::number(qint64(value));
  char buffer[64];
  // to_chars without a precision gives the shortest text that reads back as the same double, and
  // ignores the locale. That text fits easily in 64 characters.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QByteArray(buffer, result.ptr - buffer);
}

}  // namespace CanonicalJson
