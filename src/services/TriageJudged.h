#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/Evidence.h"
#include "models/Finding.h"
#include "models/LaunchJobInfo.h"
#include "models/PortEntry.h"
#include "models/ProcessEntry.h"

// The pieces the triage rules share between their files.
namespace TriageRules::detail {

// What the rules judge of a process: its own image, or, for a packaged interpreter, the script it
// runs (or its inline code) in the image's place.
struct Judged {
  std::optional<QString> path;
  std::optional<SignatureInfo> signature;
  const ScriptInfo* script = nullptr;  // set when the script stands for the process
  QString key;                         // of the findings about it
};
Judged judged(const ProcessEntry& process);
// True when a packaged interpreter is judged by its script.
bool byScript(const ProcessEntry& process);
// The file whose modification date tells whether the judged code was replaced while running.
std::optional<QString> datedPath(const ProcessEntry& process);
// True when the judged code's verdict carries an error.
bool judgedWithError(const ProcessEntry& process);

// The evidence rows that name the script and its interpreter; none without a script.
QList<Evidence> scriptRows(const Judged& judged);
// The package row of a finding's evidence.
Evidence signatureRow(const SignatureInfo& signature);
Evidence signatureRow(const Judged& judged);

QString endpoint(const PortEntry& row);
QString lastPathComponent(const QString& path);

// Adds the findings about one process, made as every rule makes them.
class Builder {
 public:
  Builder(const ProcessEntry& process, const Judged& judged, QList<Finding>& out)
      : process_(process), judged_(judged), out_(out) {}

  void add(FindingRule rule, const std::optional<QString>& detail, QList<Evidence> evidence,
           std::optional<QDateTime> timestamp = std::nullopt, std::optional<QString> timestampLabel = std::nullopt,
           std::optional<QString> titleOverride = std::nullopt, std::optional<QString> key = std::nullopt);

 private:
  const ProcessEntry& process_;
  const Judged& judged_;
  QList<Finding>& out_;
};

// The rules about the code a process runs, its listeners and where it lies.
void evaluateProcess(const ProcessEntry& p, const QList<PortEntry>& listening, const QHash<qint32, LaunchJobInfo>& jobs,
                     const QDateTime& now, const QStringList& prefixes,
                     const QHash<QString, std::optional<QDateTime>>& executableDates, QList<Finding>& out);
// The rules about the unit or autostart entry that started it and the folder its code lies in.
void evaluateOrigin(const ProcessEntry& p, const Judged& judged, const QHash<qint32, LaunchJobInfo>& jobs,
                    const QDateTime& now, const QStringList& prefixes, Builder& make);

}  // namespace TriageRules::detail
