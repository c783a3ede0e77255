/*
 * Turns the bytes of a binary property list into nested QVariants. read() checks the trailer in
 * the last 32 bytes, which gives the field widths, the object count and the place of the offset
 * table; object() then follows references down from the top object. Texts and data come from
 * leaf() and are cached by index, while containers recurse. The first failure stays in status_,
 * after which object() returns at once and read() hands back the status without a value.
 */
#include "platform/linux/BinaryPropertyList.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <cmath>
#include <cstring>

namespace {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01).
constexpr qint64 kPlistEpoch = 978307200;
// Bounds the recursion of object(). The top object has depth 0, so depth 64 is still read and 65
// is refused.
constexpr int kMaxDepth = 64;

// The format is read here rather than by libplist: its reader asserts on a string holding U+0000
// and copies every shared object once per reference, so a small file can grow without bound.
class Reader {
 public:
  Reader(const QByteArray& bytes, qsizetype nodeBudget) : data_(bytes), budget_(nodeBudget) {}

  PropertyList::Parsed read() {
    const qsizetype size = data_.size();
    // 8 bytes of header and 32 of trailer are the least a file can have; a shorter one would put
    // the trailer pointer before the data.
    if (size < 8 + 32 || !data_.startsWith("bplist0")) return fail(PropertyList::Status::malformed);
    const auto* trailer = reinterpret_cast<const uchar*>(data_.constData()) + size - 32;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    const quint64 count = be(trailer + 8, 8);
    const quint64 top = be(trailer + 16, 8);
    const quint64 tableAt = be(trailer + 24, 8);
    // be() can hold at most 8 bytes, and an offset size of 0 would divide by zero in the count
    // check below.
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return fail(PropertyList::Status::malformed);
    if (count == 0 || top >= count || tableAt < 8 || tableAt >= quint64(size - 32)) return fail(PropertyList::Status::malformed);
    // Dividing avoids the overflow that count * offsetSize_ could have. With 100 bytes, the table
    // at 40 and 1-byte offsets, at most 28 objects fit before the trailer.
    if (count > (quint64(size - 32) - tableAt) / offsetSize_) return fail(PropertyList::Status::malformed);
    count_ = count;
    tableAt_ = tableAt;
    QVariant root = object(top, 0);
    if (status_ != PropertyList::Status::ok) return {std::nullopt, status_};
    if (!root.isValid()) return fail(PropertyList::Status::malformed);
    return {root, PropertyList::Status::ok};
  }

 private:
  PropertyList::Parsed fail(PropertyList::Status status) { return {std::nullopt, status}; }

  static quint64 be(const uchar* p, int n) {
    quint64 v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
  }

  // Whether n bytes from at end before the offset table. Comparing n with the remainder avoids
  // overflow in at + n: with the table at 50, has(48, 2) holds and has(48, 3) does not.
  bool has(quint64 at, quint64 n) const { return at <= quint64(tableAt_) && n <= quint64(tableAt_) - at; }
  const uchar* at(quint64 offset) const { return reinterpret_cast<const uchar*>(data_.constData()) + offset; }

  // Keeps the first status, so a caller's later malformed cannot hide tooComplex.
  QVariant bad(PropertyList::Status status = PropertyList::Status::malformed) {
    if (status_ == PropertyList::Status::ok) status_ = status;
    return {};
  }

  // The count in a marker's low nibble, or in the integer object after it when the nibble is 0xF.
  bool length(quint64& offset, uchar nibble, quint64& out) {
    if (nibble != 0xF) {
      out = nibble;
      return true;
    }
    if (!has(offset, 1)) return false;
    const uchar marker = *at(offset);
    // Only integers of 1, 2, 4 or 8 bytes may give a length. After a nibble of 0xF, the bytes 11
    // 01 00 mean 2 bytes with the value 256, and offset moves on by 3.
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return false;
    const int n = 1 << (marker & 0x0F);
    if (!has(offset + 1, n)) return false;
    out = be(at(offset + 1), n);
    offset += 1 + n;
    return true;
  }

  QVariant object(quint64 index, int depth) {
    if (status_ != PropertyList::Status::ok) return {};
    if (index >= count_ || depth > kMaxDepth) return bad();
    // Charged for each reference, before the cache is asked, so an object shared 1000 times costs
    // 1000.
    if (--budget_ < 0) return bad(PropertyList::Status::tooComplex);
    // A shared text or data object is made once; its copies share the one buffer.
    if (const auto cached = leaves_.constFind(index); cached != leaves_.cend()) return *cached;
    QVariant value = leaf(index);
    if (value.isValid()) {
      leaves_.insert(index, value);
      return value;
    }
    // leaf() returns an invalid value both for other kinds of object and for a broken text; only
    // the status tells them apart.
    if (status_ != PropertyList::Status::ok) return {};
    quint64 offset = be(at(tableAt_ + index * offsetSize_), offsetSize_);
    if (offset < 8 || !has(offset, 1)) return bad();
    const uchar marker = *at(offset++);
    const uchar nibble = marker & 0x0F;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08 || marker == 0x09) return marker == 0x09;
        return bad();
      case 0x1: {
        if (nibble > 4) return bad();
        const int n = 1 << nibble;
        if (!has(offset, n)) return bad();
        // A 16-byte integer keeps its low 8 bytes; negative numbers are 8 bytes two's complement.
        const quint64 v = n == 16 ? be(at(offset + 8), 8) : be(at(offset), n);
        return static_cast<qlonglong>(v);
      }
      case 0x2: {
        if (nibble == 2 && has(offset, 4)) {
          const quint32 bits = static_cast<quint32>(be(at(offset), 4));
          float f;
          std::memcpy(&f, &bits, 4);
          return double(f);
        }
        if (nibble == 3 && has(offset, 8)) return real(offset);
        return bad();
      }
      case 0x3: {
        if (marker != 0x33 || !has(offset, 8)) return bad();
        const QVariant seconds = real(offset);
        const double s = seconds.toDouble();
        // Also keeps the conversion in range: 1e13 seconds are 1e16 ms, which fits a qint64. A
        // value of 1.5 gives 978307201500 ms.
        if (!std::isfinite(s) || std::fabs(s) > 1e13) return bad();
        return QDateTime::fromMSecsSinceEpoch(kPlistEpoch * 1000 + qint64(std::floor(s * 1000)), Qt::UTC);
      }
      case 0x8: {
        if (!has(offset, nibble + 1u)) return bad();
        // Returned as qulonglong, while the integers above are qlonglong, so the two kinds differ
        // by type.
        return static_cast<qulonglong>(be(at(offset), nibble + 1));
      }
      case 0xA:
      case 0xC: {
        quint64 n = 0;
        // n is checked against the file size first, so n * refSize_ cannot overflow in has().
        if (!length(offset, nibble, n) || n > quint64(data_.size()) || !has(offset, n * refSize_)) return bad();
        if (!enter(index)) return bad();
        QVariantList list;
        // Capped, because n comes from the file and each entry may still fail.
        list.reserve(qsizetype(std::min<quint64>(n, 4096)));
        for (quint64 i = 0; i < n && status_ == PropertyList::Status::ok; ++i)
          list.append(object(be(at(offset + i * refSize_), refSize_), depth + 1));
        // Only a container still being read is refused, so siblings may share one.
        path_.remove(index);
        return list;
      }
      case 0xD: {
        quint64 n = 0;
        if (!length(offset, nibble, n) || n > quint64(data_.size()) || !has(offset, n * 2 * refSize_)) return bad();
        if (!enter(index)) return bad();
        QVariantMap map;
        // All n key references come first, then the n values: with n = 2 and 1-byte references,
        // the keys are at 0 and 1 and their values at 2 and 3. A repeated key keeps its last
        // value.
        for (quint64 i = 0; i < n && status_ == PropertyList::Status::ok; ++i) {
          const QVariant key = object(be(at(offset + i * refSize_), refSize_), depth + 1);
          const QVariant value = object(be(at(offset + (n + i) * refSize_), refSize_), depth + 1);
          if (status_ != PropertyList::Status::ok) break;
          if (key.typeId() != QMetaType::QString) {
            bad();
            break;
          }
          map.insert(key.toString(), value);
        }
        path_.remove(index);
        return map;
      }
      default:
        return bad();
    }
  }

  // Data and texts; invalid for every other kind of object.
  QVariant leaf(quint64 index) {
    quint64 offset = be(at(tableAt_ + index * offsetSize_), offsetSize_);
    if (offset < 8 || !has(offset, 1)) return {};
    const uchar marker = *at(offset++);
    const uchar kind = marker >> 4;
    if (kind != 0x4 && kind != 0x5 && kind != 0x6) return {};
    quint64 n = 0;
    if (!length(offset, marker & 0x0F, n) || n > quint64(data_.size())) return bad();
    if (kind == 0x4) {
      if (!has(offset, n)) return bad();
      return QByteArray(reinterpret_cast<const char*>(at(offset)), qsizetype(n));
    }
    if (kind == 0x5) {
      if (!has(offset, n)) return bad();
      return QString::fromLatin1(reinterpret_cast<const char*>(at(offset)), qsizetype(n));
    }
    if (!has(offset, n * 2)) return bad();
    // n counts UTF-16 units of two bytes each, high byte first.
    QString text(qsizetype(n), Qt::Uninitialized);
    for (quint64 i = 0; i < n; ++i) text[qsizetype(i)] = QChar(char16_t(be(at(offset + 2 * i), 2)));
    return text;
  }

  QVariant real(quint64 offset) const {
    const quint64 bits = be(at(offset), 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }

  // A container that contains itself is refused.
  bool enter(quint64 index) {
    if (path_.contains(index)) return false;
    path_.insert(index);
    return true;
  }

  // A reference, so the bytes must outlive the Reader.
  const QByteArray& data_;
  qsizetype budget_;
  int offsetSize_ = 0;
  int refSize_ = 0;
  quint64 count_ = 0;
  quint64 tableAt_ = 0;
  // Indexes of the containers being read now, from the top object down to the current one.
  QSet<quint64> path_;
  QHash<quint64, QVariant> leaves_;
  PropertyList::Status status_ = PropertyList::Status::ok;
};

}  // namespace

PropertyList::Parsed parseBinaryPropertyList(const QByteArray& bytes, qsizetype nodeBudget) {
  return Reader(bytes, nodeBudget).read();
}
