#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "models/AskMarker.h"
#include "views/ask/AskEntityCard.h"
#include "views/ask/AskLiveContext.h"

class QVBoxLayout;

// One marker of an answer as a card, table or live widget. A process or port card is built from
// the store, else from the snapshot that went out with the question, else it is a notice that
// the entity is gone; it follows the store after every refresh.
class AskMarkerView : public QWidget, public AskLivePart {
  Q_OBJECT
 public:
  // What a process or port card shows: facts, or the sentence of the gone notice.
  struct Card {
    std::optional<AskEntityCard::Facts> facts;
    QString gone;
    std::optional<ProcessEntry> entry;
    std::optional<PortEntry> port;

    // Whether two cards look the same (live figures that the card does not show may differ).
    bool looksLike(const Card& other) const;
  };

  AskMarkerView(const AskMarker& marker, const AskLiveContext& context, QWidget* parent = nullptr);

  static Card processCard(qint32 pid, const std::optional<PortEntry>& port, const ProcessListViewModel& store,
                          const AskSnapshot& snapshot);
  static Card portCard(quint16 port, const ProcessListViewModel& store, const AskSnapshot& snapshot);
  // The text of a live signature: the kind's label, and " · team" when the signature has one.
  static QString signatureText(const SignatureInfo& signature);

  const AskMarker& marker() const { return m_marker; }
  // The view shown now: an AskEntityCard, the gone notice, a table or a widget.
  QWidget* content() const { return m_content; }
  const Card& card() const { return m_card; }

  void refreshLive() override;

 private:
  Card currentCard() const;
  void showCard(const Card& card);

  AskMarker m_marker;
  const AskLiveContext& m_context;
  QVBoxLayout* m_layout;
  QWidget* m_content = nullptr;
  AskLivePart* m_live = nullptr;
  Card m_card;
};

// The notice of an entity that is neither live nor in the snapshot.
class AskGoneNotice : public QWidget {
  Q_OBJECT
 public:
  explicit AskGoneNotice(const QString& sentence, QWidget* parent = nullptr);
  QString sentence() const { return m_sentence; }

 private:
  QString m_sentence;
};
