#pragma once

#include <QWidget>
#include <functional>

#include "views/ask/AskViewTexts.h"

class AskBoxButton;
class LinkButton;
class AskStore;
class QLabel;
class QVBoxLayout;

// A shell command of a set-up step, with a Copy button that reads "Copied" for 1.5 seconds.
class CommandRow : public QWidget {
  Q_OBJECT
 public:
  explicit CommandRow(const QString& command, QWidget* parent = nullptr);
  QString command() const { return m_command; }
  bool isCopied() const { return m_copied; }
  LinkButton* copyButton() const { return m_copy; }
  void copy();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void setCopied(bool copied);
  QString m_command;
  LinkButton* m_copy = nullptr;
  bool m_copied = false;
};

// What the Ask view shows while no back-end can answer: what is wrong, what detection found of
// each tool, set-up steps for the chosen back-end, Retry detection and Open Settings.
class AskUnavailableView : public QWidget {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void()> openSettings;
    std::function<void(const QUrl&)> openLink;
  };
  AskUnavailableView(AskStore& store, Hooks hooks, QWidget* parent = nullptr);

  // Rebuilds the pane from the store.
  void sync();
  void retry();

  QString titleText() const;
  QString subtitleText() const;
  QList<AskViewTexts::ToolRow> toolRows() const { return m_toolRows; }
  AskViewTexts::Guide shownGuide() const { return m_guide; }
  QList<CommandRow*> commandRows() const;
  AskBoxButton* retryButton() const { return m_retry; }
  AskBoxButton* settingsButton() const { return m_settings; }
  // The row of the two buttons, below the pane unless a host places it where it is always seen.
  QWidget* actionsBar() const { return m_actions; }
  LinkButton* guideLink() const { return m_link; }
  QString retryTitle() const;

 private:
  QWidget* statusCard(AskBackendChoice choice, AppleModelStatus status);
  QWidget* statusRow(const AskViewTexts::ToolRow& row);
  QWidget* guidance();

  AskStore& m_store;
  Hooks m_hooks;
  QVBoxLayout* m_column = nullptr;
  QWidget* m_body = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_subtitle = nullptr;
  QWidget* m_actions = nullptr;
  QLabel* m_retryLabel = nullptr;
  AskBoxButton* m_retry = nullptr;
  AskBoxButton* m_settings = nullptr;
  LinkButton* m_link = nullptr;
  QList<AskViewTexts::ToolRow> m_toolRows;
  AskViewTexts::Guide m_guide;
};
