/*
 * Converts property lists to and from QVariant trees. Input starting with "bplist" goes to the
 * binary parser and other input to libplist's XML parser, whose tree XmlTree copies into Qt values
 * under a node budget; XmlWriter does the reverse under a byte limit. The QVariant type carries
 * the plist type: a qulonglong stands for a UID and a qlonglong for an integer, so changing one
 * side without the other turns one kind into the other. File input is fetched whole through
 * RegularFile before it is parsed.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <limits>
#include <memory>

#include "platform/RegularFile.h"
#include "platform/linux/BinaryPropertyList.h"

namespace {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01).
constexpr qint64 kPlistEpoch = 978307200;

struct PlistFree {
  void operator()(void* node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// An XML tree from libplist, walked with lengths and a node budget. Binary lists never come here.
class XmlTree {
 public:
  // Each node visited costs one, and only a negative balance is an overrun: a budget of 2 admits
  // two nodes and the third brings it to -1.
  explicit XmlTree(qsizetype budget) : budget_(budget) {}
  bool overBudget() const { return budget_ < 0; }

  QVariant toVariant(plist_t node, int depth) {
    // The depth limit bounds the recursion. The decrement comes last, so a null or too deep node
    // is not charged.
    if (!node || depth > 64 || --budget_ < 0) return {};
    switch (plist_get_node_type(node)) {
      case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
      }
      case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<qlonglong>(value);  // negative integers are stored two's complement
      }
      case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
      }
      case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return text ? QString::fromUtf8(text, static_cast<qsizetype>(length)) : QString();
      }
      case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The constant is 64-bit, so the sum cannot overflow: sec 1 and usec 500000 give 978307201
        // * 1000 + 500 = 978307201500 ms.
        return QDateTime::fromMSecsSinceEpoch((kPlistEpoch + sec) * 1000 + usec / 1000, Qt::UTC);
      }
      case PLIST_DATA: {
        uint64_t length = 0;
        const char* data = plist_get_data_ptr(node, &length);
        return QByteArray(data, data ? static_cast<qsizetype>(length) : 0);
      }
      case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return static_cast<qulonglong>(value);
      }
      case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n && !overBudget(); ++i) list.append(toVariant(plist_array_get_item(node, i), depth + 1));
        return list;
      }
      case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it) return map;
        while (!overBudget()) {
          char* key = nullptr;
          plist_t value = nullptr;
          // XML keys are measured with strlen by the parser, so reading them cannot trip its assertion.
          plist_dict_next_item(node, it, &key, &value);
          if (!value) {
            std::free(key);
            break;
          }
          // The key is copied into a QString before it is freed; a repeated key keeps its last
          // value.
          map.insert(QString::fromUtf8(key ? key : ""), toVariant(value, depth + 1));
          std::free(key);
        }
        std::free(it);
        return map;
      }
      default:
        return {};
    }
  }

 private:
  qsizetype budget_;
};

// XML text written by hand so that its size can be bounded while it is made.
class XmlWriter {
 public:
  explicit XmlWriter(qsizetype maxBytes) : max_(maxBytes) {}

  std::optional<QByteArray> write(const QVariant& value) {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
    node(value, 0);
    out_ += "</plist>\n";
    // Output only grows, and line() adds nothing once the limit is passed, so a cut-off document
    // is longer than max_ and is refused here; one of exactly max_ bytes passes.
    if (out_.size() > max_) return std::nullopt;
    return out_;
  }

 private:
  bool full() const { return out_.size() > max_; }

  // The check precedes the append, so the text can overshoot the limit by one line, however long.
  void line(int depth, const QByteArray& text) {
    if (full()) return;
    out_ += QByteArray(depth, '\t') + text + '\n';
  }

  static QByteArray escaped(const QString& text) {
    QByteArray out;
    // The bytes of a multi-byte UTF-8 character all have the high bit set, so none can match these
    // ASCII cases.
    for (const char c : text.toUtf8()) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
      }
    }
    return out;
  }

  void node(const QVariant& value, int depth) {
    if (full()) return;
    switch (value.typeId()) {
      case QMetaType::Bool: line(depth, value.toBool() ? "<true/>" : "<false/>"); return;
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::UInt: line(depth, "<integer>" + QByteArray::number(value.toLongLong()) + "</integer>"); return;
      // A UID has no XML element of its own, so it becomes a dictionary with the single key
      // CF$UID.
      case QMetaType::ULongLong:
        line(depth, "<dict>");
        line(depth + 1, "<key>CF$UID</key>");
        line(depth + 1, "<integer>" + QByteArray::number(value.toULongLong()) + "</integer>");
        line(depth, "</dict>");
        return;
      // Seventeen significant digits are enough to read the same double back.
      case QMetaType::Double: line(depth, "<real>" + QByteArray::number(value.toDouble(), 'g', 17) + "</real>"); return;
      case QMetaType::QDateTime:
        // Converted to UTC first so that the text ends in Z; fractions of a second are dropped.
        line(depth, "<date>" + value.toDateTime().toUTC().toString(Qt::ISODate).toLatin1() + "</date>");
        return;
      case QMetaType::QByteArray: line(depth, "<data>" + value.toByteArray().toBase64() + "</data>"); return;
      case QMetaType::QVariantList:
      case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        if (list.isEmpty()) return line(depth, "<array/>");
        line(depth, "<array>");
        for (const QVariant& item : list) {
          if (full()) return;
          node(item, depth + 1);
        }
        line(depth, "</array>");
        return;
      }
      case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        if (map.isEmpty()) return line(depth, "<dict/>");
        line(depth, "<dict>");
        for (auto it = map.cbegin(); it != map.cend() && !full(); ++it) {
          line(depth + 1, "<key>" + escaped(it.key()) + "</key>");
          node(it.value(), depth + 1);
        }
        line(depth, "</dict>");
        return;
      }
      // Other types go through toString, so one with no text form, such as an invalid value,
      // becomes an empty string element.
      default: line(depth, "<string>" + escaped(value.toString()) + "</string>"); return;
    }
  }

  qsizetype max_;
  QByteArray out_;
};

// The C locale's numbers on this thread while it lives (no other thread is touched).
class CNumbers {
 public:
  // c_ is declared before previous_ and so is set first, as the second initialiser reads it. If
  // newlocale fails, no switch is made and the destructor has nothing to undo.
  CNumbers() : c_(::newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr))), previous_(c_ ? ::uselocale(c_) : nullptr) {}
  ~CNumbers() {
    // The old locale goes back before the new one is freed, since freeing a locale still in use is
    // undefined.
    if (!c_) return;
    ::uselocale(previous_);
    ::freelocale(c_);
  }
  CNumbers(const CNumbers&) = delete;
  CNumbers& operator=(const CNumbers&) = delete;

 private:
  locale_t c_;
  locale_t previous_;
};

}  // namespace

namespace PropertyList {

Parsed parseChecked(const QByteArray& bytes, qsizetype nodeBudget) {
  if (bytes.isEmpty()) return {std::nullopt, Status::malformed};
  if (bytes.startsWith("bplist")) return parseBinaryPropertyList(bytes, nodeBudget);
  // The size is passed on as a uint32_t, and this limit keeps the cast from losing bits.
  if (bytes.size() > (1 << 30)) return {std::nullopt, Status::tooLarge};
  plist_t root = nullptr;
  {
    // The library reads <real> with the C library's number parser: in the C locale on this
    // thread, so that "0.5" is a half under a locale whose decimal mark is a comma.
    const CNumbers numbers;
    plist_from_xml(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
  }
  if (!root) return {std::nullopt, Status::malformed};
  PlistPtr guard(root);
  XmlTree tree(nodeBudget);
  QVariant value = tree.toVariant(root, 0);
  // Tested before validity, because an overrun can leave a partly filled container that is still a
  // valid QVariant.
  if (tree.overBudget()) return {std::nullopt, Status::tooComplex};
  if (!value.isValid()) return {std::nullopt, Status::malformed};
  return {value, Status::ok};
}

std::optional<QVariant> parse(const QByteArray& bytes) { return parseChecked(bytes).value; }

namespace {

std::optional<QByteArray> readRegular(const QByteArray& native, qint64 maxBytes, Status* status) {
  const RegularFile::FollowedRead read = RegularFile::readFollowingLinks(native, maxBytes);
  *status = read.bytes ? Status::ok : read.tooLarge ? Status::tooLarge : Status::unreadable;
  return read.bytes;
}

}  // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
  Status status;
  return readRegular(QFile::encodeName(path), maxBytes, &status);
}

Parsed readFileChecked(const QString& path, qint64 maxBytes) { return readNativeFile(QFile::encodeName(path), maxBytes); }

// The path stays in bytes, so a file name that does not survive the trip through QString can still
// be opened.
Parsed readNativeFile(const QByteArray& nativePath, qint64 maxBytes) {
  Status status;
  const auto bytes = readRegular(nativePath, maxBytes, &status);
  if (!bytes) return {std::nullopt, status};
  return parseChecked(*bytes);
}

std::optional<QVariant> readFile(const QString& path, qint64 maxBytes) { return readFileChecked(path, maxBytes).value; }

std::optional<QByteArray> toXml(const QVariant& value, qsizetype maxBytes) { return XmlWriter(maxBytes).write(value); }

QByteArray toXml(const QVariant& value) { return XmlWriter(std::numeric_limits<qsizetype>::max() / 2).write(value).value_or(QByteArray()); }

}  // namespace PropertyList
