/*
 * Supplies a model that reports itself unsupported and answers each request with an error at once,
 * without calling onText, so callers need no null check.
 */
#include "services/LanguageModel.h"

namespace {

class NoLanguageModel final : public LanguageModel {
 public:
  AppleModelStatus status() const override { return AppleModelStatus::unsupportedSystem; }
  std::optional<int> contextSize() const override { return std::nullopt; }
  std::optional<LanguageModelError> respond(const QString&, const QString&, int,
                                            const std::function<void(const QString&)>&,
                                            const CancelSignal&) override {
    return LanguageModelError{LanguageModelError::Kind::other, QString()};
  }
};

}  // namespace

std::shared_ptr<LanguageModel> systemLanguageModel() {
  // Built once, on first use; sharing it works because it holds no state.
  static const std::shared_ptr<LanguageModel> model = std::make_shared<NoLanguageModel>();
  return model;
}
