// The Ask store's back-ends: which one can answer, where the tools are, and their versions.
#include <QtConcurrent>

#include "platform/UserDefaults.h"
#include "platform/Guarded.h"
#include "services/AskTools.h"
#include "services/OnDeviceModels.h"
#include "services/Prefs.h"
#include "viewmodels/AskStore.h"

namespace {

// Each back-end keeps its own key, the prefix followed by its raw value. customPath() and
// setCustomPath() must both go through here, or a path would be stored under one key and looked up
// under another.
QString customPathKey(AskBackend backend) { return QStringLiteral("AskCustomPath.") + toRaw(backend); }

}  // namespace

// Passes false where the worker in detectProviders() passes true, so the two lookups can differ.
// That is why availability() also consults m_detected.
std::optional<QString> AskStore::locate(AskBackend backend, const std::optional<QString>& custom) const {
  return AskTools::locate(backend, custom, false, m_services.tools);
}

// Works down from the cheapest answer: the stored one, the on-device model, the administrator
// block, a direct lookup, then the last detection. An answer kept in m_resolved stands until it is
// reset, so whatever changes its inputs must reset it.
AskAvailability AskStore::availability() {
  if (m_resolved) return *m_resolved;
  const std::optional<AskBackend> backend = commandLineBackend(m_backendChoice);
  if (!backend) {
    const AppleModelStatus status = m_services.appleStatus ? m_services.appleStatus() : AppleModelStatus::unsupportedSystem;
    const std::optional<LocalSelection::Unavailable> why = LocalSelection::resolve(m_backendChoice, status);
    m_resolved = why ? AskAvailability::unavailable(why->title, why->detail) : AskAvailability::local(LocalEngine::apple);
    return *m_resolved;
  }
  // Comes before the lookup, so as administrator a tool is reported as unavailable even when its
  // path is known.
  if (isAdministrator()) {
    m_resolved = AskAvailability::unavailable(
        QStringLiteral("Not available in administrator mode"),
        QStringLiteral("The claude and codex CLIs live in folders your account can change, so Quorvane won't run "
                       "them as root. Relaunch normally to use them."));
    return *m_resolved;
  }
  if (const std::optional<QString> path = locate(*backend, customPath(*backend))) {
    m_resolved = AskAvailability::ready(*backend, *path);
    return *m_resolved;
  }
  const auto found = m_detected.constFind(*backend);
  if (found != m_detected.constEnd() && found->path) {
    m_resolved = AskAvailability::ready(*backend, *found->path);
    return *m_resolved;
  }
  // Not stored in m_resolved: the next call looks again and so picks up a detection that has
  // finished since, without a reset.
  return AskAvailability::missing();
}

// The Codex model is free text, so a field of blanks trims to nothing and gives nullopt, meaning
// no model is named.
std::optional<QString> AskStore::model(AskBackend backend) const {
  const QString text = backend == AskBackend::claude ? toRaw(m_claudeModel) : m_codexModel.trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<QString> AskStore::customPath(AskBackend backend) const {
  const QVariant value = m_services.defaults->object(customPathKey(backend));
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

// A null path is passed on as an invalid QVariant. The stored answer and the versions are dropped
// before detection starts, so that its worker copies an empty cache and reads the versions anew.
void AskStore::setCustomPath(const std::optional<QString>& path, AskBackend backend) {
  Prefs::set(path ? QVariant(*path) : QVariant(), customPathKey(backend), *m_services.defaults);
  m_resolved.reset();
  m_versionCache.clear();
  detectProviders();
}

void AskStore::forgetResolved() { m_resolved.reset(); }

void AskStore::setDetected(const QHash<AskBackend, AskDetectedCLI>& value) {
  assign(m_detected, value, &AskStore::detectedChanged);
}

void AskStore::setIsDetecting(bool value) { assign(m_isDetecting, value, &AskStore::isDetectingChanged); }

void AskStore::detectProviders() {
  if (m_isDetecting || isAdministrator()) return;
  setIsDetecting(true);
  QHash<AskBackend, std::optional<QString>> customs;
  // Settings are read here, before the worker starts. The worker gets copies only and never
  // touches the store.
  for (AskBackend backend : allAskBackends()) customs.insert(backend, customPath(backend));
  const QHash<QString, QString> cache = m_versionCache;
  const AskTools::Context tools = m_services.tools;
  QtConcurrent::run(m_services.pool,
                    [tools, customs, cache] {
                      QHash<AskBackend, AskDetectedCLI> found;
                      for (AskBackend backend : allAskBackends()) {
                        AskDetectedCLI entry;
                        entry.path = AskTools::locate(backend, customs.value(backend), true, tools);
                        if (entry.path) {
                          // Versions are kept by path: a tool found again at the same path is not
                          // asked for its version a second time.
                          const auto known = cache.constFind(*entry.path);
                          entry.version = known != cache.constEnd() ? std::optional<QString>(*known)
                                                                    : AskTools::readVersion(*entry.path, tools);
                        }
                        // A back-end that was not found gets an entry too, with no path, so
                        // readers must test the path as well as the entry.
                        found.insert(backend, entry);
                      }
                      return found;
                    })
      .then(QCoreApplication::instance(), guarded(this, [this](const QHash<AskBackend, AskDetectedCLI>& found) {
        // A version that could not be read is not cached and is tried again at the next detection.
        for (const AskDetectedCLI& entry : found)
          if (entry.path && entry.version) m_versionCache.insert(*entry.path, *entry.version);
        // The results go in before the flag falls, so a listener to the end of detection already
        // sees them.
        setDetected(found);
        setIsDetecting(false);
      }));
}

std::optional<QString> AskStore::providerLabel() {
  const AskAvailability available = availability();
  switch (available.kind) {
    case AskAvailability::Kind::ready: return toRaw(available.backend) + QStringLiteral(" CLI");
    case AskAvailability::Kind::local: return QStringLiteral("On-device model");
    default: return std::nullopt;
  }
}

QStringList AskStore::searchedLocations() const { return AskTools::searchedFolders(m_services.tools); }
