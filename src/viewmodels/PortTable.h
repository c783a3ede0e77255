#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

#include "models/HiddenSocket.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"
#include "models/SocketInfo.h"

// The port rows of one scan with what they were made of: the sockets by pid and, for each pid
// that holds sockets and is listed, the process fields a row copies. A scan whose sockets and
// owners are the same as the last one's takes the last rows as they are.
struct PortTable {
  struct Owner {
    QString name;
    quint32 uid = 0;
    QString user;
    bool operator==(const Owner&) const = default;
  };

  QHash<qint32, QList<SocketInfo>> sockets;
  QHash<qint32, Owner> owners;  // the first listed process of each pid in `sockets`
  QList<HiddenSocket> hidden;
  QList<PortEntry> rows;        // one per distinct id, by id as plain text (pid 10 before pid 9),
                                // then the hidden sockets' rows

  // The table of a scan; `previous` is returned itself when the scan brings the same sockets and
  // owners, so the rows are neither rebuilt nor told as changed.
  static std::shared_ptr<const PortTable> of(const QList<ProcessEntry>& processes,
                                             QHash<qint32, QList<SocketInfo>> sockets,
                                             const std::shared_ptr<const PortTable>& previous,
                                             QList<HiddenSocket> hidden = {});
};
