#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/Finding.h"
#include "models/LaunchItem.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"
#include "models/SearchContext.h"
#include "models/SearchTerm.h"
#include "models/SignatureInfo.h"

// The one search language of every list: field terms and plain words, all of which must hold.
struct SearchQuery {
  QList<SearchTerm> terms;  // in the order typed
  QStringList unknownFields;  // field names that do not exist, distinct, in the order typed

  static SearchQuery parse(const QString& text);
  // Tokens split at white space outside double quotes; the quotes stay in them.
  static QStringList rawTokens(const QString& text);
  // One token (quotes removed) to a term; none for an empty token.
  static std::optional<SearchTerm> term(const QString& token);
  // A field name the language does not know, as typed, for the warning; none otherwise.
  static std::optional<QString> unknownField(const QString& token);

  bool needsExposure() const;

  static bool signature(const std::optional<SignatureInfo>& signature, const QString& value);

  // The field test of a term on a row; negation is not applied here.
  static bool matches(const SearchTerm& term, const ProcessEntry& process, const SearchContext& context);
  static bool matches(const SearchTerm& term, const PortEntry& port, const SearchContext& context);
  static bool matches(const SearchTerm& term, const Finding& finding, const SearchContext& context);
  static bool matches(const SearchTerm& term, const LaunchItem& item, const SearchContext& context);

  // A term holds when its field test differs from its negation.
  template <typename Row>
  static bool holds(const SearchTerm& term, const Row& row, const SearchContext& context) {
    return matches(term, row, context) != term.negated;
  }
  // A row passes when every term holds; a query without terms passes every row.
  template <typename Row>
  bool passes(const Row& row, const SearchContext& context) const {
    for (const SearchTerm& t : terms)
      if (!holds(t, row, context)) return false;
    return true;
  }

  // Pid and port values are read the same way everywhere: decimal digits, a leading "+" allowed.
  static std::optional<qint32> pidNumber(const QString& value);
  static std::optional<quint16> portNumber(const QString& value);

  // The search text without horizontal white space (spaces, tabs, other space separators) at
  // either end; line breaks are kept.
  static QString trimmedHorizontally(const QString& text);

  bool operator==(const SearchQuery&) const = default;
};
