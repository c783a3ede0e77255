#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/ExplainRoute.h"
#include "models/ExplainSubject.h"

class AskRunner;
class CancelSignal;
class LanguageModel;

// What Explain needs of the machine; tests replace the runner, the model and the folder.
struct ExplainServices {
  std::shared_ptr<AskRunner> runner;
  std::shared_ptr<LanguageModel> model;
  // The tools' private working folder, made and checked before each run; empty with `error` set
  // when it cannot be used.
  std::function<QString(QString* error)> workingDirectory;

  static ExplainServices live();
};

// The Explain state of the subject on screen, one per main window. Accepted answers are cached
// for the life of the store under everything the request was built from.
class ExplainStore : public QObject {
  Q_OBJECT
 public:
  struct State {
    enum class Kind { idle, loading, ready, failed };
    Kind kind = Kind::idle;
    QString text;  // ready: the answer; failed: the message
    bool operator==(const State&) const = default;
  };

  explicit ExplainStore(ExplainServices services, std::optional<ExplainAvailability> availability = std::nullopt,
                        QObject* parent = nullptr);
  ~ExplainStore() override;

  const State& state() const { return m_state; }
  ExplainAvailability onDeviceAvailability() const { return m_availability; }
  ExplainRoute route() const { return m_route(); }
  void setRoute(std::function<ExplainRoute()> route);
  void setWorkingDirectory(std::function<QString(QString* error)> folder) {
    m_services.workingDirectory = std::move(folder);
  }

  // The card shows a subject: its cached answer, or idle; a running request for another ends.
  void select(const ExplainSubject& subject);
  // Asks for the subject; a cached answer is shown at once unless `force` asks anew.
  void explain(const ExplainSubject& subject, bool force = false);

  // Everything a request is built from: kind, the whole prompt, back-end and model.
  static QString requestKey(const ExplainSubject& subject, const ExplainRoute& route);
  static ExplainAvailability availabilityOf(const LanguageModel& model);

 Q_SIGNALS:
  void stateChanged();

 private:
  void setState(const State& state);
  void cancelRunning();

  ExplainServices m_services;
  ExplainAvailability m_availability;
  std::function<ExplainRoute()> m_route;
  QHash<QString, QString> m_cache;
  std::shared_ptr<CancelSignal> m_cancel;
  quint64 m_generation = 0;
  std::optional<QString> m_key;
  State m_state;
};
