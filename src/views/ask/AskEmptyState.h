#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QScrollArea>
#include <functional>

class AskDot;
class AskStore;
class AskCell;
class QLabel;
class SymbolView;
class TextBlock;

// One clickable suggested question.
class AskSuggestionRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AskSuggestionRow(const QString& question, QWidget* parent = nullptr);
  QString question() const { return m_question; }
  bool isHovered() const { return m_hovering; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString m_question;
  bool m_hovering = false;
  SymbolView* m_arrow = nullptr;
};

// What fills the Ask view before a chat's first question: the feature in the terms of the
// back-end that answers, and three cards of suggested questions that send at once.
class AskEmptyState : public QScrollArea {
  Q_OBJECT
 public:
  struct Topic {
    QString title;
    QString symbol;
    QColor tint;
    QColor fill;
    QStringList questions;
  };
  static const QList<Topic>& topics();

  AskEmptyState(AskStore& store, std::function<QString()> snapshot, QWidget* parent = nullptr);

  void sync();
  // Sends a suggestion; ignored while Ask cannot answer or the chat has a question out.
  void ask(const QString& question);

  QString explainerText() const;
  bool showsCodexWarning() const;
  QString middleBadgeTitle() const;
  QString middleBadgeToolTip() const;
  QString providerText() const;
  QString providerDetailText() const;
  QWidget* providerDetailCell() const;
  QList<AskSuggestionRow*> rows() const { return m_rows; }

 private:
  class Badge;
  QWidget* hero();
  QWidget* suggestions();

  AskStore& m_store;
  std::function<QString()> m_snapshot;
  QLabel* m_explainer = nullptr;
  QLabel* m_warning = nullptr;
  AskDot* m_providerDot = nullptr;
  QLabel* m_provider = nullptr;
  AskCell* m_providerDetail = nullptr;
  Badge* m_shellOn = nullptr;
  Badge* m_toolsOff = nullptr;
  QList<AskSuggestionRow*> m_rows;
};
