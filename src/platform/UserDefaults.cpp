/*
 * Holds typed values in memory as a copy of one JSON file and merges them with what other writers
 * put there. A value is normalized on the way in, encoded when the file is written and decoded
 * when it is read. Each lookup or change first compares the file's stamp with the remembered one,
 * under m_mutex, and reads the file again when they differ. Changes go into m_values and their
 * keys into m_dirty; a queued synchronize then locks the folder, reads the file, lays the dirty
 * keys over it and writes the result.
 */
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSequentialIterable>

#include <cmath>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PrivateFiles.h"
#include "platform/StoredFileNotices.h"
#include "platform/SystemLog.h"

namespace {

// JSON keeps bools, texts, lists and numbers; the rest is tagged: {"$date": ISO-8601},
// {"$data": base64}, {"$real": n} for a floating-point number with an integral value,
// and {"$dict": {...}} for a dictionary that would look like a tag.
constexpr int kVersion = 1;

// True for a one-entry map whose key starts with "$", the shape that decode tests for a tag.
// encode wraps such a map, so {"$date": "x"} is written as {"$dict": {"$date": "x"}} and comes
// back as the same map.
bool looksLikeTag(const QVariantMap& map) {
  return map.size() == 1 && map.firstKey().startsWith(QLatin1Char('$'));
}

// Brings a value to one of the types encode can write, so that setObject compares like with like.
// An int 5 becomes a qlonglong 5, a float a double and a date UTC; maps and lists are converted
// entry by entry.
QVariant normalize(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return QVariant(value.toLongLong());
    case QMetaType::Float:
      return QVariant(value.toDouble());
    case QMetaType::QDateTime:
      return QVariant(value.toDateTime().toUTC());
    case QMetaType::QVariantMap: {
      QVariantMap out;
      const QVariantMap in = value.toMap();
      for (auto it = in.cbegin(); it != in.cend(); ++it) out.insert(it.key(), normalize(it.value()));
      return out;
    }
    default:
      break;
  }
  // Lists of another type, such as QStringList, become a QVariantList here. What is neither a
  // known type nor a list is kept as its text.
  if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString) {
    QVariantList out;
    const QSequentialIterable items = value.value<QSequentialIterable>();
    for (const QVariant& item : items) out.append(normalize(item));
    return out;
  }
  return QVariant(value.toString());
}

QJsonValue encode(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: {
      const double d = value.toDouble();
      // JSON has a single number type, so a bare 5.0 would read back as an integer. Tagged as
      // {"$real": 5} it stays a double, while 2.5 needs no tag because its fraction already tells.
      if (std::isfinite(d) && d == std::trunc(d)) return QJsonObject{{QStringLiteral("$real"), d}};
      return d;
    }
    case QMetaType::QString: return value.toString();
    case QMetaType::QDateTime:
      return QJsonObject{{QStringLiteral("$date"), value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QByteArray:
      return QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList: {
      QJsonArray array;
      for (const QVariant& item : value.toList()) array.append(encode(item));
      return array;
    }
    case QMetaType::QVariantMap: {
      const QVariantMap map = value.toMap();
      QJsonObject object;
      for (auto it = map.cbegin(); it != map.cend(); ++it) object.insert(it.key(), encode(it.value()));
      if (looksLikeTag(map)) return QJsonObject{{QStringLiteral("$dict"), object}};
      return object;
    }
    default: return value.toString();
  }
}

QVariant decode(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // An integral number without a tag was an integer when encoded. The bound lies just under
      // 2^53 (about 9.0072e15), up to which a double holds every integer exactly.
      if (d == std::trunc(d) && std::fabs(d) < 9.007e15) return QVariant(static_cast<qlonglong>(d));
      return d;
    }
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: {
      QVariantList list;
      for (const QJsonValue& item : value.toArray()) list.append(decode(item));
      return list;
    }
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      // Only an object with exactly one entry can be a tag. An unknown tag, or a $date whose text
      // does not parse, falls through and is read as an ordinary map.
      if (object.size() == 1) {
        const QString tag = object.begin().key();
        const QJsonValue inner = object.begin().value();
        if (tag == QLatin1String("$date")) {
          QDateTime date = QDateTime::fromString(inner.toString(), Qt::ISODateWithMs);
          if (date.isValid()) return date.toUTC();
        } else if (tag == QLatin1String("$data")) {
          return QByteArray::fromBase64(inner.toString().toLatin1());
        } else if (tag == QLatin1String("$real")) {
          return inner.toDouble();
        } else if (tag == QLatin1String("$dict")) {
          QVariantMap map;
          const QJsonObject dict = inner.toObject();
          // The entries are decoded, but the map itself is not tested for a tag again; otherwise a
          // wrapped {"$date": "x"} would be taken for a date.
          for (auto it = dict.begin(); it != dict.end(); ++it) map.insert(it.key(), decode(it.value()));
          return map;
        }
      }
      QVariantMap map;
      for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), decode(it.value()));
      return map;
    }
    default: return {};
  }
}

// NSString-style Boolean reading of a text: leading white space, an optional sign and
// zeros skipped; true when the next character is Y, T or a digit 1-9.
bool textBool(const QString& text) {
  // " -07" skips the blank, the sign and the zero and is true by its 7; "00" runs out of text and
  // is false; "no" stops at its N and is false.
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) ++i;
  while (i < text.size() && text.at(i) == QLatin1Char('0')) ++i;
  if (i >= text.size()) return false;
  const QChar c = text.at(i).toUpper();
  return c == QLatin1Char('Y') || c == QLatin1Char('T') || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

}  // namespace

UserDefaults::UserDefaults(const QString& domain, const QString& folder, QObject* parent)
    : QObject(parent), m_path(folder + QLatin1Char('/') + domain + QStringLiteral(".json")) {
  load();
}

UserDefaults& UserDefaults::standard() {
  // Set up once, even if several threads arrive together. Nothing deletes the object, so its
  // destructor does no last save; the connection below does, and it is made only if the
  // application object exists at the first call.
  static UserDefaults* instance = [] {
    auto* defaults = new UserDefaults(QString::fromLatin1(kAppDomain), PrivateFiles::configDirectory());
    // The object lives on; a write still pending at quit is made then.
    if (QCoreApplication::instance())
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, defaults, &UserDefaults::synchronize);
    return defaults;
  }();
  return *instance;
}

// The queued write is dropped with the object, so a change still pending has to be written here.
UserDefaults::~UserDefaults() { synchronize(); }

UserDefaults::FileRead UserDefaults::readFile(const QString& path) {
  FileRead result;
  const PrivateFiles::Read file = PrivateFiles::readFile(path);
  if (file.state == PrivateFiles::Read::State::missing) return result;
  // Set before the checks, so each early return below reports unreadable with no values: too
  // large, not readable, bad JSON, a root that is no object, another version or no "values"
  // object.
  result.status = FileRead::Status::unreadable;
  if (file.tooLarge)
    result.problem = QStringLiteral("The settings file %1 is larger than %2 MB; it was not read")
                         .arg(path)
                         .arg(PrivateFiles::kMaxFileBytes / (1024 * 1024));
  if (file.state != PrivateFiles::Read::State::ok) return result;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return result;
  const QJsonObject root = doc.object();
  if (root.value(QStringLiteral("version")).toInt(-1) != kVersion || !root.value(QStringLiteral("values")).isObject())
    return result;
  const QJsonObject values = root.value(QStringLiteral("values")).toObject();
  for (auto it = values.begin(); it != values.end(); ++it) result.values.insert(it.key(), decode(it.value()));
  result.status = FileRead::Status::loaded;
  return result;
}

UserDefaults::Stamp UserDefaults::stampNow() const {
  struct stat info {};
  Stamp stamp;
  // lstat describes a link itself and not its target, so a link put in the file's place changes
  // the stamp. On failure the stamp keeps its defaults, with exists false.
  if (::lstat(QFile::encodeName(m_path).constData(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.device = qint64(info.st_dev);
  stamp.inode = qint64(info.st_ino);
  stamp.size = qint64(info.st_size);
  // Seconds and nanoseconds become one number, 2 s and 5 ns giving 2000000005, so two writes
  // within one second can still differ.
  stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  return stamp;
}

// Keep what could not be read (a link or FIFO is moved itself); the next save starts a fresh file.
void UserDefaults::keepUnreadable(const FileRead& file) const {
  // Done before the notice is built, which names the new place; an empty result leaves that part
  // out.
  const QString kept = PrivateFiles::moveAside(m_path);
  // Every reset is said, whatever the cause (a link, a FIFO, a folder, bad JSON, a size).
  const QString notice =
      (file.problem.isEmpty() ? QStringLiteral("The settings file %1 could not be read").arg(m_path) : file.problem) +
      (kept.isEmpty() ? QString() : QStringLiteral(" and was kept as %1").arg(kept)) +
      QStringLiteral("; the settings start afresh");
  SystemLog::errorSink(QStringLiteral("settings"))(notice);
  StoredFileNotices::record(notice);
}

void UserDefaults::load() {
  QMutexLocker lock(&m_mutex);
  // Taken before the read: a change made meanwhile is read again on the next look.
  m_stamp = stampNow();
  FileRead file = readFile(m_path);
  m_values = std::move(file.values);
  m_dirty.clear();
  if (file.status == FileRead::Status::unreadable) {
    keepUnreadable(file);
    // The path may now be empty, so the stamp taken before the read no longer describes it.
    m_stamp = stampNow();
  }
}

void UserDefaults::refresh() const {
  // One lstat is the whole cost while the file stays the same. The stamp is stored for an
  // unreadable file too, so that file is not read again at each lookup.
  const Stamp now = stampNow();
  if (now == m_stamp) return;
  const FileRead file = readFile(m_path);
  m_stamp = now;
  // An unreadable file is left for the next write, which keeps it aside and says so.
  if (file.status != FileRead::Status::unreadable) takeIn(file.values);
}

// Merges the file's content with the changes not yet written: the file wins except for the keys in
// m_dirty. With {a: 1, b: 2} on disk, a set to 5 here and b removed here, next becomes {a: 5}. A
// dirty key missing from m_values stands for a removal.
void UserDefaults::takeIn(const QVariantMap& onDisk) const {
  QVariantMap next = onDisk;
  for (const QString& key : m_dirty) {
    const auto mine = m_values.constFind(key);
    if (mine != m_values.cend()) next.insert(key, *mine);
    else next.remove(key);
  }
  QStringList changed;
  const auto differs = [](const QVariantMap& a, const QVariantMap& b, const QString& key) {
    const auto x = a.constFind(key), y = b.constFind(key);
    if ((x == a.cend()) != (y == b.cend())) return true;
    // The type is compared as well, because QVariant finds 5 and 5.0 equal across number types.
    return x != a.cend() && (x->typeId() != y->typeId() || *x != *y);
  };
  // This loop finds the keys that differ or are gone, the next one those that are new. Dirty keys
  // are the same on both sides, so a change made here is not signalled a second time.
  for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
    if (differs(m_values, next, it.key())) changed.append(it.key());
  for (auto it = next.cbegin(); it != next.cend(); ++it)
    if (!m_values.contains(it.key())) changed.append(it.key());
  m_values = std::move(next);
  if (changed.isEmpty()) return;
  auto* self = const_cast<UserDefaults*>(this);
  // Queued because the caller holds m_mutex, which is not recursive: a slot called directly would
  // deadlock on its first lookup. With self as the context, Qt drops the call if the object is
  // destroyed before it runs.
  QMetaObject::invokeMethod(
      self, [self, changed] { for (const QString& key : changed) Q_EMIT self->valueChanged(key); },
      Qt::QueuedConnection);
}

void UserDefaults::reload() {
  // Must come first: load replaces m_values and empties m_dirty, so changes not yet written would
  // be lost.
  synchronize();
  load();
}

namespace {

// Writers of one settings folder take turns, so each reads what the one before wrote. A holder
// that never lets go is waited for a bounded time, then the write goes ahead.
class FolderLock {
 public:
  explicit FolderLock(const QString& folder)
      : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_fd < 0) return;
    // At most 400 tries with 5 ms between them, about 2 seconds. LOCK_NB makes flock fail at once
    // with EWOULDBLOCK while another holds the lock; an error other than that or an interruption
    // ends the wait without the lock.
    for (int i = 0; i < 400; ++i) {
      if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      ::usleep(5000);
    }
  }
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing lets go
  }
  // A copy would close the same descriptor twice, and the first close would let go of the lock too
  // early.
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int m_fd;
};

}  // namespace

void UserDefaults::synchronize() {
  QMutexLocker writing(&m_writeMutex);
  QMutexLocker lock(&m_mutex);
  // Cleared before the early return, so the next change can queue a write again, also after one
  // that failed.
  m_savePending = false;
  if (m_dirty.isEmpty()) return;
  // The folder has to exist before FolderLock can open it. The lock then lasts to the end of the
  // method and covers the read, the merge and the write.
  PrivateFiles::ensureDirectory(QFileInfo(m_path).absolutePath());
  FolderLock folder(QFileInfo(m_path).absolutePath());
  // Only the keys changed here go over what the file holds now.
  const FileRead file = readFile(m_path);
  if (file.status == FileRead::Status::unreadable) keepUnreadable(file);
  else takeIn(file.values);
  QJsonObject object;
  for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) object.insert(it.key(), encode(it.value()));
  const QJsonObject root{{QStringLiteral("version"), kVersion}, {QStringLiteral("values"), object}};
  // A failed write keeps the changes for the next one.
  if (PrivateFiles::writeAtomically(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented))) m_dirty.clear();
  // Remembers the file as it stands after this write, so the next refresh does not take it for
  // somebody else's change.
  m_stamp = stampNow();
}

// Called with m_mutex held: the first change of a turn of the event loop asks for one write at its end.
void UserDefaults::markChanged(const QString& key) {
  // Recorded before the test below, so keys changed later join the write already queued.
  m_dirty.insert(key);
  if (m_savePending) return;
  m_savePending = true;
  QMetaObject::invokeMethod(this, &UserDefaults::synchronize, Qt::QueuedConnection);
}

QVariant UserDefaults::object(const QString& key) const {
  QMutexLocker lock(&m_mutex);
  // Needs the lock even in a const method, as it may replace m_values and m_stamp.
  refresh();
  return m_values.value(key);
}

bool UserDefaults::contains(const QString& key) const {
  QMutexLocker lock(&m_mutex);
  refresh();
  return m_values.contains(key);
}

QStringList UserDefaults::keys() const {
  QMutexLocker lock(&m_mutex);
  refresh();
  return m_values.keys();
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
  if (!value.isValid()) {
    removeObject(key);
    return;
  }
  // Converted before the comparison: an int 5 set over a stored qlonglong 5 then matches in type
  // and value and causes neither a write nor a signal.
  const QVariant stored = normalize(value);
  bool changed;
  {
    QMutexLocker lock(&m_mutex);
    refresh();
    const auto it = m_values.constFind(key);
    changed = it == m_values.cend() || it->typeId() != stored.typeId() || *it != stored;
    if (changed) {
      m_values.insert(key, stored);
      markChanged(key);
    }
  }
  // Sent after the lock is released, so a directly connected slot can call back into this object
  // without a deadlock.
  if (changed) Q_EMIT valueChanged(key);
}

void UserDefaults::removeObject(const QString& key) {
  bool changed;
  {
    QMutexLocker lock(&m_mutex);
    refresh();
    // remove returns 0 for an absent key, and then nothing is written or signalled.
    changed = m_values.remove(key) > 0;
    if (changed) markChanged(key);
  }
  if (changed) Q_EMIT valueChanged(key);
}

void UserDefaults::setObjects(const QVariantMap& values) {
  QStringList changed;
  {
    QMutexLocker lock(&m_mutex);
    refresh();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
      if (!it.value().isValid()) {
        if (m_values.remove(it.key()) > 0) changed.append(it.key());
        continue;
      }
      const QVariant stored = normalize(it.value());
      const auto old = m_values.constFind(it.key());
      if (old != m_values.cend() && old->typeId() == stored.typeId() && *old == stored) continue;
      m_values.insert(it.key(), stored);
      changed.append(it.key());
    }
    // Each key is marked, but only the first call queues a write, so the batch is saved at once.
    for (const QString& key : changed) markChanged(key);
  }
  // The whole batch is stored by now, so a slot reacting to the first key already reads the new
  // values of the others.
  for (const QString& key : changed) Q_EMIT valueChanged(key);
}

bool UserDefaults::boolForKey(const QString& key) const {
  // An absent key gives an invalid value, which ends in the default case and reads as false.
  const QVariant value = object(key);
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong: return value.toLongLong() != 0;
    case QMetaType::Double: return value.toDouble() != 0.0;
    case QMetaType::QString: return textBool(value.toString());
    default: return false;
  }
}
