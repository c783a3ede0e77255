#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// A live-data marker of an answer, written "[[pid:N]]", "[[port:N]]", "[[processes:N,N]]",
// "[[ports:N,N]]", "[[top-cpu]]", "[[top-memory]]" or "[[port-states]]".
// pid and port markers carry one value in `pids` or `ports`; list markers carry at least one,
// without repeats, in written order; the widget kinds carry none.
struct AskMarker {
  enum class Kind { pid, port, processes, ports, topCPU, topMemory, portStates };

  Kind kind = Kind::topCPU;
  QList<qint32> pids;    // pid, processes
  QList<quint16> ports;  // port, ports

  static AskMarker makePid(qint32 pid);
  static AskMarker makePort(quint16 port);
  static AskMarker makeProcesses(const QList<qint32>& pids);
  static AskMarker makePorts(const QList<quint16>& ports);
  static AskMarker makeTopCPU();
  static AskMarker makeTopMemory();
  static AskMarker makePortStates();

  // The inside of "[[…]]" to a marker; none when it is not a valid one.
  static std::optional<AskMarker> parse(QStringView inside);
  // A comma list of numbers of type T (qint32 or quint16), each at least 1, repeats dropped;
  // none when any item is invalid or the list is empty.
  template <typename T>
  static std::optional<QList<T>> numbers(QStringView list);

  // "PID 42", "port 22", "PIDs 1, 2", "ports 22, 80"; empty for the widget kinds.
  QString inlineText() const;
  // The Markdown link of a chip: "[PID 42](quorvane-ask://pid/42)", "[:22](quorvane-ask://port/22)";
  // none for the other kinds.
  std::optional<QString> chipText() const;

  bool isWidget() const { return kind == Kind::topCPU || kind == Kind::topMemory || kind == Kind::portStates; }
  bool isList() const { return kind == Kind::processes || kind == Kind::ports; }

  bool operator==(const AskMarker&) const = default;
};

size_t qHash(const AskMarker& marker, size_t seed = 0);

extern template std::optional<QList<qint32>> AskMarker::numbers<qint32>(QStringView);
extern template std::optional<QList<quint16>> AskMarker::numbers<quint16>(QStringView);
