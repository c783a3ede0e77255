#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "models/ProcessIdentity.h"
#include "models/ScriptInfo.h"
#include "models/SignatureInfo.h"

struct ListeningPort {
  QString proto;  // "TCP" or "UDP"
  quint16 port = 0;

  bool operator==(const ListeningPort&) const = default;
  // By port, then by protocol text: "TCP" before "UDP" on the same port.
  bool operator<(const ListeningPort& other) const {
    if (port != other.port) return port < other.port;
    return proto < other.proto;
  }
};

size_t qHash(const ListeningPort& port, size_t seed = 0);

// The image a process runs, as the kernel holds it: the file /proc/<pid>/exe leads to, and the
// root and mount namespace the process sees its files through.
struct ImageIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  quint64 rootDevice = 0;
  quint64 rootInode = 0;
  quint64 mountNamespace = 0;  // 0 when it cannot be read
  // The files it maps to execute (ProcessMaps::fingerprint): two processes of one image with
  // another preload are two verdicts. 0 until its maps are read.
  quint64 code = 0;

  bool operator==(const ImageIdentity&) const = default;
  // The same file in the same root and mount namespace, whatever was mapped besides.
  bool sameFile(const ImageIdentity& other) const {
    return device == other.device && inode == other.inode && rootDevice == other.rootDevice &&
           rootInode == other.rootInode && mountNamespace == other.mountNamespace;
  }
};

size_t qHash(const ImageIdentity& image, size_t seed = 0);

struct ProcessEntry {
  qint32 pid = 0;
  qint32 ppid = 0;
  quint32 uid = 0;
  QString user;
  QString name;
  std::optional<QString> path;
  QDateTime startTime;
  std::optional<double> cpu;  // percent; above 100 on several cores
  std::optional<quint64> rss;  // bytes
  QList<ListeningPort> listeningPorts;  // distinct, ascending
  bool isAccessible = false;
  std::optional<SignatureInfo> signature;
  std::optional<ImageIdentity> image;  // none when /proc/<pid>/exe cannot be read
  // What an interpreter runs (its script, or inline code); none for other images, or not read yet.
  ScriptRef script;

  qint32 id() const { return pid; }
  ProcessIdentity identity() const { return {pid, startTime}; }

  QString portsText() const;
  double cpuSortKey() const { return cpu.value_or(-1.0); }
  quint64 rssSortKey() const { return rss.value_or(0); }
  qint64 portsSortKey() const;
  QString signatureSortKey() const;

  bool operator==(const ProcessEntry&) const = default;
  // Equal but for the CPU and memory figures, which move on every refresh.
  bool sameButLoad(const ProcessEntry& other) const;
};

size_t qHash(const ProcessEntry& entry, size_t seed = 0);
