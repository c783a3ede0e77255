/*
 * Tries a clicked link as a chip first and as an https address second, and reports what became of
 * it.
 */
#include "views/ask/AskLinkOpener.h"


#include "models/AskMarkup.h"
#include "views/ask/AskChips.h"
#include "views/kit/DesktopHandoff.h"

AskLinkOpener::AskLinkOpener(ProcessListViewModel& store, std::function<void(const QUrl&)> external)
    : m_store(&store), m_external(std::move(external)) {
  if (!m_external) m_external = [](const QUrl& url) { DesktopHandoff::openUrl(url); };
}

AskLinkOpener::Outcome AskLinkOpener::open(const QString& link) const {
  // A chip link ends here even when its target is gone.
  if (const std::optional<AskMarker> marker = AskMarkup::chipMarker(link))
    return AskChips::open(*marker, *m_store) ? Outcome::chipOpened : Outcome::chipGone;
  // Strict parsing leaves a malformed link invalid instead of repairing it, so it is dropped.
  const QUrl url(link.trimmed(), QUrl::StrictMode);
  // QUrl lower-cases the scheme, so "HTTPS" counts as https as well.
  if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
    m_external(url);
    return Outcome::external;
  }
  return Outcome::dropped;
}
