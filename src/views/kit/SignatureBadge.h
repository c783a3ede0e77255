#pragma once

#include <QWidget>
#include <optional>

#include "models/SignatureInfo.h"

class QPainter;

// The code-signature badge: the kind's symbol and short label in the kind's colour,
// or "…" while the signature has not been read.
class SignatureBadge : public QWidget {
  Q_OBJECT
 public:
  explicit SignatureBadge(std::optional<SignatureInfo> signature = std::nullopt, QWidget* parent = nullptr);

  void setSignature(std::optional<SignatureInfo> signature);
  const std::optional<SignatureInfo>& signature() const { return m_signature; }

  // The vocabulary of the signing kinds.
  static QString symbolName(SigningKind kind);
  static QString shortLabel(const SignatureInfo& signature);
  static QString longName(SigningKind kind);

  // The long name, then " · " and the team identifier when there is one; empty without a signature.
  static QString toolTipText(const std::optional<SignatureInfo>& signature);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // For item delegates: draws the badge left-aligned and vertically centred in `box`;
  // `surroundingFont` is the font of the "…" placeholder.
  static void paint(QPainter& painter, const QRectF& box, const std::optional<SignatureInfo>& signature,
                    const QFont& surroundingFont);
  static QSizeF idealSize(const std::optional<SignatureInfo>& signature, const QFont& surroundingFont);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<SignatureInfo> m_signature;
};
