#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/PropertyList.h"

namespace {

// A binary list whose objects are shared: `levels` arrays each holding the one below `fanout`
// times, over one text of `textBytes` characters. A few hundred bytes on disk.
QByteArray sharedList(int levels, int fanout, int textBytes) {
  QList<QByteArray> objects;
  QByteArray text("\x5F\x11", 2);
  text += char(textBytes >> 8);
  text += char(textBytes & 0xFF);
  objects << text + QByteArray(textBytes, 'w');
  for (int level = 1; level <= levels; ++level) {
    QByteArray array(1, char(0xAF));
    array += "\x10";
    array += char(fanout);
    array += QByteArray(fanout, char(level - 1));
    objects << array;
  }
  QByteArray out = "bplist00";
  QList<int> offsets;
  for (const QByteArray& object : objects) {
    offsets << int(out.size());
    out += object;
  }
  const int tableAt = int(out.size());
  for (int offset : offsets) out += QByteArray(1, char(offset >> 8)) + char(offset & 0xFF);
  QByteArray trailer(32, '\0');
  trailer[6] = 2;
  trailer[7] = 1;
  trailer[15] = char(objects.size());
  trailer[23] = char(objects.size() - 1);
  trailer[30] = char(tableAt >> 8);
  trailer[31] = char(tableAt & 0xFF);
  return out + trailer;
}

// Reading and showing one list as text, bounded by the node and text budgets.
void BM_RawPlistOfSharedList(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared.plist"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(sharedList(int(state.range(0)), int(state.range(1)), int(state.range(2))));
  file.close();
  bool tooLarge = false;
  for (auto _ : state) {
    const PropertyList::Parsed read = PropertyList::readFileChecked(path);
    const auto xml = read.value ? PropertyList::toXml(*read.value, PropertyList::kMaxXmlBytes) : std::nullopt;
    tooLarge = read.status == PropertyList::Status::tooComplex || (read.value && !xml);
    benchmark::DoNotOptimize(xml);
  }
  state.counters["tooLarge"] = tooLarge;
}
// 2^40 objects (node budget); 100^3 short texts (node budget); 10^4 texts of 4000 characters (text budget);
// 40^2 texts of 50 characters (just under the text budget: shown).
BENCHMARK(BM_RawPlistOfSharedList)
    ->Args({40, 2, 1})
    ->Args({3, 100, 8})
    ->Args({2, 100, 4000})
    ->Args({2, 40, 50})
    ->Unit(benchmark::kMillisecond);

}  // namespace
