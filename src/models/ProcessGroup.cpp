/*
 * Builds a group from its key and its members. The title is cut out of the key according to its
 * prefix, one member is chosen to stand for the group, and the summary row starts as a copy of
 * that member whose shared fields are then replaced by totals over the whole list. An empty list
 * gets no more than a titled summary.
 */
#include "models/ProcessGroup.h"

#include <algorithm>

#include "models/AppIdentity.h"
#include "models/BundlePaths.h"

namespace {

const QLatin1String kBundlePrefix("bundle:");
const QLatin1String kAppSuffix(".app");

// The application's own executable holds ".app/" exactly once; a nested helper holds it more often.
bool isOwnBundleExecutable(const ProcessEntry& entry) {
  // "/A/X.app/bin/X" counts one and passes, "/A/X.app/Y.app/Y" counts two and fails. An entry
  // without a path fails as well.
  return entry.path && entry.path->count(QLatin1String(".app/")) == 1;
}

}  // namespace

QString ProcessGroup::titleForKey(const QString& key) {
  if (key.startsWith(QLatin1String("app:"))) return key.mid(4);
  if (key.startsWith(QLatin1String("folder:"))) return AppIdentity::folderTitle(key.mid(7));
  if (!key.startsWith(kBundlePrefix)) return key.mid(5);  // the length of "name:"
  // Trailing slashes go first, else nothing would follow the last slash: "bundle:/A/Example.app/"
  // becomes "/A/Example.app", then "Example.app", then "Example".
  QString rest = key.mid(kBundlePrefix.size());
  while (rest.size() > 1 && rest.endsWith(QLatin1Char('/'))) rest.chop(1);
  QString last = rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1);
  if (last.endsWith(kAppSuffix)) last.chop(kAppSuffix.size());
  return last;
}

ProcessGroup::ProcessGroup(const QString& groupKey, const QList<ProcessEntry>& groupMembers)
    : key(groupKey), title(titleForKey(groupKey)), members(groupMembers) {
  if (members.isEmpty()) {
    aggregate.name = title;
    return;
  }

  // Else the member that started first: an application's main process starts its helpers.
  auto own = std::find_if(members.cbegin(), members.cend(), isOwnBundleExecutable);
  if (own == members.cend())
    own = std::min_element(members.cbegin(), members.cend(), [](const ProcessEntry& a, const ProcessEntry& b) {
      return a.startTime < b.startTime;
    });
  // Valid to dereference because the empty list has returned above. On equal start times the
  // earlier one in the list is taken.
  representative = *own;

  // Absent signatures count as one more distinct value.
  QList<std::optional<SignatureInfo>> signatures;
  for (const auto& member : members)
    if (!signatures.contains(member.signature)) signatures.append(member.signature);
  isMixedSignature = signatures.size() > 1;

  // Whatever is not overwritten below, such as the pid, stays that of the representative.
  aggregate = representative;
  aggregate.name = title;
  double cpu = 0;
  quint64 rss = 0;
  QDateTime earliest = members.first().startTime;
  bool sameUser = true;
  QList<ListeningPort> ports;
  for (const auto& member : members) {
    // A missing reading adds zero, so the sums are numbers even when no member has one.
    cpu += member.cpu.value_or(0.0);
    rss += member.rss.value_or(0);
    if (member.startTime < earliest) earliest = member.startTime;
    if (member.user != members.first().user) sameUser = false;
    for (const auto& port : member.listeningPorts)
      if (!ports.contains(port)) ports.append(port);
  }
  std::sort(ports.begin(), ports.end());
  aggregate.cpu = cpu;
  aggregate.rss = rss;
  aggregate.startTime = earliest;
  aggregate.user = sameUser ? members.first().user : QStringLiteral("—");
  aggregate.listeningPorts = ports;
  // Without a mix this can still be absent, when every member lacks a signature.
  aggregate.signature = isMixedSignature ? std::nullopt : members.first().signature;
}
