#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "models/PortEntry.h"
#include "models/ProcessEntry.h"
#include "views/kit/RoundedBox.h"

class AskCardButton;
class ProcessListViewModel;

// The card of one process or port of an answer: icon, name and path, a status pill, and for a
// live card the buttons that open it in the main window; below, the facts (PID, user, signature,
// bind address).
class AskEntityCard : public RoundedBox {
  Q_OBJECT
 public:
  struct Signature {
    QString text;
    QColor tint;
    bool operator==(const Signature&) const = default;
  };
  struct Bind {
    QString label;
    QString state;
    bool operator==(const Bind&) const = default;
  };
  struct Facts {
    QString name;
    std::optional<QString> path;
    std::optional<qint32> pid;            // no PID or PACKAGE fact when no listed process holds it
    std::optional<QString> user;          // "—" when none
    std::optional<Signature> signature;   // "Checking…" when none
    std::optional<Bind> bind;             // no BIND ADDRESS fact when none
    std::optional<QString> status;        // a warning pill in the header
    bool operator==(const Facts&) const = default;
  };

  // `entry` (a live process) brings the icon and "Reveal process"; `port` (a live socket row)
  // brings "Show in Ports". Buttons act on the store.
  AskEntityCard(const Facts& facts, ProcessListViewModel& store, const std::optional<ProcessEntry>& entry,
                const std::optional<PortEntry>& port, const QColor& outside = QColor(), QWidget* parent = nullptr);

  // The rows the buttons act on follow the store without the card being rebuilt.
  void setTargets(const std::optional<ProcessEntry>& entry, const std::optional<PortEntry>& port);

  const Facts& facts() const { return m_facts; }
  AskCardButton* revealButton() const { return m_reveal; }
  AskCardButton* portsButton() const { return m_ports; }
  // The captions of the facts shown, in order.
  QStringList captions() const { return m_captions; }

 private:
  QWidget* fact(const QString& caption, QWidget* content);

  Facts m_facts;
  ProcessListViewModel& m_store;
  std::optional<ProcessEntry> m_entry;
  std::optional<PortEntry> m_port;
  AskCardButton* m_reveal = nullptr;
  AskCardButton* m_ports = nullptr;
  QStringList m_captions;
};
