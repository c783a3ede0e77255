#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "models/AskBackend.h"
#include "services/AskError.h"
#include "services/LanguageModel.h"

struct ChatMessage;
class CancelSignal;

// The status of the system's on-device model and the answer streamed from it.
namespace AppleModel {

// Read afresh on every call.
AppleModelStatus status();
// Why the model cannot answer, for every status but available.
QString unavailableDetail(AppleModelStatus status);

// Streams the growing answer into onText (the whole text each time), with one retry at about
// half the budget when the model reports that the request was too long. Gives the error, or
// nothing once the answer is complete.
std::optional<AskError> stream(LanguageModel& model, const QString& snapshot, const QList<ChatMessage>& history,
                               const QString& question, const std::function<void(const QString&)>& onText,
                               const CancelSignal& cancel);

}  // namespace AppleModel

namespace LocalSelection {

struct Unavailable {
  QString title;
  QString detail;
  friend bool operator==(const Unavailable&, const Unavailable&) = default;
};

// Nothing when the model is available, else the title and detail to show.
std::optional<Unavailable> resolve(AskBackendChoice choice, AppleModelStatus apple);

}  // namespace LocalSelection

// Answers a question on the device. `answer` blocks until the answer is complete and is called
// on the Ask pool; each onText call carries the whole answer so far, to be shown in place of the
// one before. Gives the error that ended it, or nothing.
class LocalAnswerer {
 public:
  virtual ~LocalAnswerer() = default;
  virtual std::optional<AskError> answer(LocalEngine engine, const QString& snapshot,
                                         const QList<ChatMessage>& history, const QString& question,
                                         const std::function<void(const QString&)>& onText,
                                         const CancelSignal& cancel) = 0;
};

class OnDeviceAnswerer final : public LocalAnswerer {
 public:
  explicit OnDeviceAnswerer(std::shared_ptr<LanguageModel> model = systemLanguageModel());
  std::optional<AskError> answer(LocalEngine engine, const QString& snapshot, const QList<ChatMessage>& history,
                                 const QString& question, const std::function<void(const QString&)>& onText,
                                 const CancelSignal& cancel) override;

 private:
  std::shared_ptr<LanguageModel> m_model;
};
