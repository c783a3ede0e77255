#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "models/ExplainSubject.h"

class ExplainStore;
class InspectorActionLabel;
class InspectorSection;
class QLabel;
class QVBoxLayout;
class SelectableText;
class TextBlock;
class UserDefaults;

// The "What is this?" card of every detail pane: asks the window's Explain store about the
// subject on screen and draws the store's state for it. It keeps nothing of its own but the
// subject it was last given.
class ReferenceSection : public QWidget {
  Q_OBJECT
 public:
  static QString title() { return QStringLiteral("What is this?"); }

  ReferenceSection(ExplainStore& store, const ExplainSubject& subject, QWidget* parent = nullptr,
                   UserDefaults* defaults = nullptr);

  // A new subject; the store is told only when its cache key changed.
  void setSubject(const ExplainSubject& subject);
  const ExplainSubject& subject() const { return m_subject; }

  // What is on screen, for tests.
  InspectorSection* section() const { return m_section; }
  InspectorActionLabel* askButton() const { return m_ask; }
  QString reasonText() const;   // empty when hidden
  QString answerText() const;   // empty when hidden
  QString caveatText() const;   // empty when hidden
  QString failureText() const;  // empty when hidden
  QString loadingText() const;  // empty when hidden

  // The texts that follow the route.
  static QString providerName(const ExplainStore& store);
  static QString caveat(const ExplainStore& store);
  static bool canAsk(const ExplainStore& store);
  static std::optional<QString> reason(const ExplainStore& store);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  ExplainStore& m_store;
  ExplainSubject m_subject;
  InspectorSection* m_section = nullptr;
  QWidget* m_answerBox = nullptr;
  SelectableText* m_answer = nullptr;
  TextBlock* m_caveat = nullptr;
  TextBlock* m_failure = nullptr;
  QWidget* m_loading = nullptr;
  QLabel* m_loadingLabel = nullptr;
  QWidget* m_askRow = nullptr;
  InspectorActionLabel* m_ask = nullptr;
  TextBlock* m_reason = nullptr;
};
