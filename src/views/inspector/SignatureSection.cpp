/*
 * Turns a process's signature verdict into the labelled rows of the "Package" card.
 * setProcessDetail is the way in: it ignores an unchanged detail, otherwise stores it and calls
 * build, which empties the card and fills it again from the top. A missing detail gives a loading
 * row; a present one gives the kind, then either package rows or an identifier with hardening, and
 * after those the judged code, an error and the script where they exist. The free functions and
 * packageRows only create rows, and build decides their order by adding them.
 */
#include "views/inspector/SignatureSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/CodeSignatureReader.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/LoadingRow.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/SignatureBadge.h"
#include "views/kit/SigningKindColor.h"
#include "views/kit/Theme.h"

namespace {

// Symbol and label share the colour of the kind, so both have to be derived from the same value.
QWidget* kindValue(const SignatureInfo& signature) {
  const SigningKind kind = signature.kind;
  auto* value = new QWidget;
  auto* row = new QHBoxLayout(value);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  const QColor colour = color(kind);
  row->addWidget(new SymbolView(SignatureBadge::symbolName(kind), colour, 13, value), 0, Qt::AlignVCenter);
  // What apt and the stores say of a package is named in this system's words.
  const bool linuxWords = isPackageVerdict(signature) && (kind == SigningKind::developerID ||
                                                          kind == SigningKind::development || kind == SigningKind::appStore);
  // The two sources of wording differ for three kinds only: an appStore verdict that is not a
  // package verdict reads "App Store", while a package verdict of that kind takes its text from
  // signingName.
  auto* label = new QLabel(linuxWords ? signingName(signature) : SignatureSection::kindLabel(kind), value);
  label->setObjectName(QStringLiteral("kindLabel"));
  // The name can come from package data, so it must not be interpreted as markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(Fonts::monospaced(12));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  row->addWidget(label, 0, Qt::AlignVCenter);
  // A fixed size stops the row's layout from stretching the pair and pulling the symbol away from
  // its label.
  value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return value;
}

// A dash in the tertiary colour stands for a value that is absent; a string that is present but
// empty is shown as it is.
InspectorValue* optionalValue(const std::optional<QString>& text, const QColor& colour) {
  if (!text) return new InspectorValue(QStringLiteral("—"), Theme::textTertiary(), true);
  return new InspectorValue(*text, colour, true);
}

// The flag is tested first, so the list of missing protections counts only when it is false. A
// list of "PIE" and "NX stack" then reads "Missing PIE, NX stack"; an empty list means hardening
// is incomplete without saying what is lacking.
InspectorRow* hardeningRow(const SignatureInfo& signature) {
  const QString text = signature.hardenedRuntime ? QStringLiteral("PIE, full RELRO, NX stack")
                       : !signature.missingProtections.isEmpty()
                           ? QStringLiteral("Missing ") + signature.missingProtections.join(QStringLiteral(", "))
                           : QStringLiteral("Not fully hardened");
  return new InspectorRow(QStringLiteral("Hardening"), new InspectorValue(text, Theme::textPrimary(), true));
}

// Who stands behind a store's app: a Flatpak's remote, a Snap's publisher, which only snapd's
// store records name.
InspectorRow* storeRow(const SignatureInfo& signature) {
  // Any store other than an exact "Snap" is labelled "Remote", so another store with publishers
  // would need its own case here.
  const bool snap = signature.store == QLatin1String("Snap");
  const QString label = snap ? QStringLiteral("Publisher") : QStringLiteral("Remote");
  // Only the first authority is shown; further entries are dropped.
  if (!signature.authorities.isEmpty())
    return new InspectorRow(label, new InspectorValue(signature.authorities.first(), Theme::textPrimary(), false));
  return new InspectorRow(label, new InspectorValue(snap ? QStringLiteral("Unknown: only snapd's store records name it")
                                                         : QStringLiteral("Unknown"),
                                                    Theme::textTertiary(), false));
}

// What a packaged interpreter runs, beside the interpreter's own verdict: the script and its
// package's word on it, or inline code, which no file holds.
QList<InspectorRow*> scriptRows(const ScriptInfo& script) {
  // Here path holds what is put in the brackets, so "-c" would read "Inline code (-c)". The
  // script's own signature is not consulted, which is why this case returns before it is read.
  if (script.isInline())
    return {new InspectorRow(QStringLiteral("Runs"), new InspectorValue(QStringLiteral("Inline code (") + script.path +
                                                                             QLatin1Char(')'),
                                                                         Theme::textPrimary(), true)),
            new InspectorRow(QStringLiteral("Script package"),
                             new InspectorValue(inlineCodeReason(), Theme::warn(), false))};
  const SignatureInfo& verdict = script.signature;
  QString text;
  QColor colour = Theme::textPrimary();
  // An error outranks the kind: whatever kind accompanies it, the row shows the error text in the
  // danger colour and never claims a verified checksum.
  if (verdict.error) {
    text = *verdict.error;
    colour = Theme::danger();
  } else if (verdict.kind == SigningKind::unsigned_) {
    text = QStringLiteral("Not from a package");
    colour = Theme::warn();
  } else if (verdict.kind == SigningKind::unknown) {
    // An unknown verdict may still name a package. That name is shown in the secondary colour and
    // without the checksum suffix, so it does not read as confirmed.
    text = packageText(verdict).value_or(QStringLiteral("Unknown: the script could not be checked"));
    colour = Theme::textSecondary();
  } else {
    // The kinds left here are the three below, which gain the suffix, and appStore and adhoc,
    // which do not. The three are the same ones packageRows gives a verified Checksum row; a
    // change to one list belongs in the other too.
    text = packageText(verdict).value_or(signingName(verdict));
    if (verdict.kind == SigningKind::apple || verdict.kind == SigningKind::developerID ||
        verdict.kind == SigningKind::development)
      text += QStringLiteral(" \u00B7 verified against the package's checksum");
  }
  return {new InspectorRow(QStringLiteral("Script"), new InspectorValue(script.path, Theme::textPrimary(), true)),
          new InspectorRow(QStringLiteral("Script package"), new InspectorValue(text, colour, false))};
}

}  // namespace

SignatureSection::SignatureSection(const std::optional<ProcessDetail>& detail, QWidget* parent)
    : InspectorSection(QStringLiteral("Package"), std::nullopt, parent) {
  setProcessDetail(detail);
}

QString SignatureSection::kindLabel(SigningKind kind) {
  // There is no default label, so a compiler that checks enum switches can point out a kind added
  // later. Unknown, and any value outside the enum, falls to the final return.
  switch (kind) {
    case SigningKind::apple:
      return signingLongName(kind);
    case SigningKind::appStore:
      return QStringLiteral("App Store");
    case SigningKind::developerID:
      return QStringLiteral("Developer ID");
    case SigningKind::development:
      return QStringLiteral("Development");
    case SigningKind::adhoc:
      return QStringLiteral("Ad-hoc");
    case SigningKind::unsigned_:
      return QStringLiteral("Not from a package");
    case SigningKind::unknown:
      break;
  }
  return QStringLiteral("Unknown");
}

void SignatureSection::setProcessDetail(const std::optional<ProcessDetail>& detail) {
  // Equality alone is not enough on the first call: an empty detail equals the still empty member,
  // and the card would be left without its loading row. Later equal details return early and keep
  // the existing row widgets.
  if (m_built && detail == m_detail) return;
  // build reads the member rather than the argument, so the assignment has to come first.
  m_detail = detail;
  build();
}

void SignatureSection::build() {
  m_built = true;
  // Rows are never updated in place; without this, each new detail would append a second set below
  // the first.
  clearRows();
  if (!m_detail) {
    addRow(new LoadingRow);
    return;
  }
  const SignatureInfo& signature = m_detail->signature;
  addRow(new InspectorRow(QStringLiteral("Kind"), kindValue(signature)));
  if (isPackageVerdict(signature)) {
    for (InspectorRow* row : packageRows(signature)) addRow(row);
  } else {
    // A signer's verdict, which this system never gives: its identifier and the hardening. Teams,
    // platform flags and certificate authorities have nothing on Linux to stand for.
    addRow(new InspectorRow(QStringLiteral("Identifier"), optionalValue(signature.identifier, Theme::textPrimary())));
    addRow(hardeningRow(signature));
  }
  // The code judged when it is not the exe link's file, and what else of its user's it maps.
  if (signature.code && signature.code->image)
    addRow(new InspectorRow(QStringLiteral("Program"), new InspectorValue(*signature.code->image, Theme::textPrimary(), true)));
  // Program, Loader and Unpackaged code are tested separately and outside the package branch, so
  // each can appear alone and under either sort of verdict.
  if (signature.code && signature.code->loader)
    addRow(new InspectorRow(QStringLiteral("Loader"), new InspectorValue(*signature.code->loader, Theme::textSecondary(), true)));
  if (signature.code && !signature.code->foreignCode.isEmpty())
    addRow(new InspectorRow(QStringLiteral("Unpackaged code"),
                            new InspectorValue(signature.code->foreignCode.join(QLatin1Char('\n')), Theme::danger(), true)));
  if (signature.error) {
    // Why code is unknown when nothing failed: it never was a file, or its root's packages are out of reach.
    const bool memory = signature == CodeSignatureReader::memoryImage();
    // Both tests compare the whole signature with a fixed result of the reader. A verdict that
    // differs from it in any compared field is labelled "Error" even when its message is the same.
    const bool container = signature == CodeSignatureReader::unreadableRoot();
    // The label and the colour follow different tests: a memory image gets "Reason" in the danger
    // colour, an unreadable root "Reason" in the secondary one, and anything else "Error" in the
    // danger colour.
    addRow(new InspectorRow(memory || container ? QStringLiteral("Reason") : QStringLiteral("Error"),
                            new InspectorValue(*signature.error, container ? Theme::textSecondary() : Theme::danger(), false)));
  }
  // The script has a verdict of its own, so these rows are added even when the interpreter's
  // signature carries an error.
  if (m_detail->script)
    for (InspectorRow* row : scriptRows(*m_detail->script)) addRow(row);
}

// The rows depend on the kind and on whether a package is named. An apple verdict with a package
// and an authority gives Package, Distribution, Checksum and Hardening, in that order; an unknown
// one without a package gives an empty list, leaving build's Kind row to stand for it.
QList<InspectorRow*> SignatureSection::packageRows(const SignatureInfo& signature) {
  QList<InspectorRow*> rows;
  // May be absent. A store app still gets its store row then, whereas the Distribution and Archive
  // rows need a package to refer to.
  const std::optional<QString> package = packageText(signature);
  if (package) rows.append(new InspectorRow(QStringLiteral("Package"), new InspectorValue(*package, Theme::textPrimary(), true)));
  // Who stands behind a package: the distribution, or the third party, whose archive carries it;
  // the store an app came from.
  if (signature.kind == SigningKind::appStore)
    rows.append(storeRow(signature));
  else if (package && !signature.authorities.isEmpty())
    rows.append(new InspectorRow(signature.kind == SigningKind::apple ? QStringLiteral("Distribution")
                                                                      : QStringLiteral("Archive"),
                                 new InspectorValue(signature.authorities.first(), Theme::textPrimary(), false)));
  if (signature.kind == SigningKind::development && package) {
    rows.append(new InspectorRow(QStringLiteral("Archive"),
                                 new InspectorValue(QStringLiteral("None: installed from a file, or its archive is gone"),
                                                    Theme::textTertiary(), false)));
  }
  if (signature.kind == SigningKind::apple || signature.kind == SigningKind::developerID ||
      signature.kind == SigningKind::development) {
    // Nothing is compared here: the kind alone carries the result of the check, so these three
    // kinds must be assigned only after a checksum has matched.
    rows.append(new InspectorRow(QStringLiteral("Checksum"),
                                 new InspectorValue(QStringLiteral("Verified against the package's checksum"),
                                                    Theme::accent(), false)));
  } else if (package && !signature.error && signature.kind != SigningKind::appStore) {
    // Reached by the remaining kinds when a package is named and nothing failed. With an error no
    // Checksum row appears, because a failed check does not show that the package lacks a
    // checksum; build adds the error itself.
    rows.append(new InspectorRow(QStringLiteral("Checksum"),
                                 new InspectorValue(QStringLiteral("The package recorded none for this file"),
                                                    Theme::textTertiary(), false)));
  }
  // The ELF headers are read with the checksum: a file that could not be read has no flags to show.
  if (signature.kind != SigningKind::unknown || package) rows.append(hardeningRow(signature));
  return rows;
}
