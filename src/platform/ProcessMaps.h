#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// The files a process maps to execute, from /proc/<pid>/maps: the code it really runs, whatever
// its exe link or its title say.
namespace ProcessMaps {

struct CodeFile {
  quint64 device = 0;  // as the kernel's maps give it (major:minor), in st_dev's encoding
  quint64 inode = 0;
  QString path;         // as the reader's root sees it; "\012" turned back into a line break
  bool deleted = false;  // the line ended in " (deleted)": the name may no longer lead to it
  quint64 start = 0;    // the lowest address it is mapped at
  bool operator==(const CodeFile&) const = default;
};

// The distinct files (device, inode) of the executable file mappings, in address order; anonymous
// and special mappings ([vdso], …) are none of them. Malformed lines are passed over.
QList<CodeFile> parse(QByteArrayView maps);
// The maps of the process folder open at `folderFd`; absent when they cannot be read.
std::optional<QList<CodeFile>> read(int folderFd);
// One number for a set of code files; never 0, which stands for "not read yet".
quint64 fingerprint(const QList<CodeFile>& files);
// The fingerprint of code whose maps could not be read.
constexpr quint64 kUnreadable = 1;
// A dynamic loader by its file's name ("ld-linux-x86-64.so.2", "ld-2.31.so", "ld.so.1", "ld-musl-x86_64.so.1").
bool isLoaderName(const QString& path);

}  // namespace ProcessMaps
