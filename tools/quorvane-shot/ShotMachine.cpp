/*
 * Supplies the canned facts that the shots share, so that separate scans describe one and the same
 * Debian machine, and brings a store to rest before it is drawn. Callers place the sockets in
 * their scan results, hand the package verdicts to the store as its signature reader and then
 * refresh it. The package table and the application resolver are built on first use and kept until
 * the program exits. Their answers hang on exact paths and pids, so a scan that changes either
 * gets the fallback answer instead.
 */
#include "ShotMachine.h"

#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/CodeSignatureReader.h"
#include "services/AppResolver.h"
#include "viewmodels/ProcessListViewModel.h"

// UDP has no listening state, so a UDP socket is reported as BOUND, yet it carries the same
// listening flag as TCP. The peer is * with port 0 in both cases.
SocketInfo ShotMachine::listen(qint32 fd, const QString& proto, const QString& address, quint16 port) {
  return {fd, proto, address, port, QStringLiteral("*"), 0,
          proto == QLatin1String("UDP") ? QStringLiteral("BOUND") : QStringLiteral("LISTEN"), true};
}

// Always TCP and never marked as listening, whatever state is passed. The state is only the text
// shown, as with the TIME_WAIT connection in the Ports shots.
SocketInfo ShotMachine::connected(qint32 fd, const QString& address, quint16 port, const QString& remote,
                                  quint16 remotePort, const QString& state) {
  return {fd, QStringLiteral("TCP"), address, port, remote, remotePort, state, false};
}

// Sets only the kind and the team; the other fields keep their defaults.
SignatureInfo ShotMachine::signature(SigningKind kind, std::optional<QString> team) {
  SignatureInfo info;
  info.kind = kind;
  info.teamID = std::move(team);
  return info;
}

// Gives the names a Debian machine might show for the uids used in the scans. Any other uid comes
// back as its digits, so 1001 becomes "1001".
QString ShotMachine::userName(quint32 uid) {
  switch (uid) {
    case 0: return QStringLiteral("root");
    case 33: return QStringLiteral("www-data");
    case 101: return QStringLiteral("systemd-resolve");
    case 108: return QStringLiteral("avahi");
    case 114: return QStringLiteral("postgres");
    case 1000: return QStringLiteral("me");
    default: return QString::number(uid);
  }
}

// The verdict for an intact package of the distribution. The kind, the authority and the platform
// flag go together here; the package name serves as the identifier.
SignatureInfo ShotMachine::packaged(const QString& package, const QString& version, bool hardened) {
  SignatureInfo info;
  info.kind = SigningKind::apple;
  info.identifier = package;
  info.packageVersion = version;
  info.authorities = {QStringLiteral("Debian GNU/Linux")};
  info.hardenedRuntime = hardened;
  info.isPlatformBinary = true;
  return info;
}

// Leaves package, version and authorities unset, because no package claims the file.
SignatureInfo ShotMachine::unpackaged(bool hardened) {
  SignatureInfo info;
  info.kind = SigningKind::unsigned_;
  info.hardenedRuntime = hardened;
  return info;
}

// The package is known but the file no longer matches it, so the kind is unknown while name and
// version stay filled. Hardening is set to true, which leaves the mismatch in the error text as
// the one thing to report.
SignatureInfo ShotMachine::changed(const QString& package, const QString& version) {
  SignatureInfo info;
  info.kind = SigningKind::unknown;
  info.identifier = package;
  info.packageVersion = version;
  info.hardenedRuntime = true;
  info.error = QStringLiteral("The file differs from the one its package %1 installed.").arg(package);
  return info;
}

// Looks the path up as it stands, without resolving links, so dockerd is listed under both
// /usr/bin and /usr/sbin. A path that isn't in the table gets SignatureInfo::unknown(). The table
// is initialised once, even if several threads arrive together, and only read afterwards.
SignatureInfo ShotMachine::packageVerdict(const QString& path) {
  static const QHash<QString, SignatureInfo> verdicts = [] {
    // Two entries come from the same source package and share this version.
    const QString systemd = QStringLiteral("252.19-1~deb12u1");
    QHash<QString, SignatureInfo> v{
        {QStringLiteral("/usr/lib/systemd/systemd"), packaged(QStringLiteral("systemd"), systemd)},
        {QStringLiteral("/usr/lib/systemd/systemd-resolved"), packaged(QStringLiteral("systemd-resolved"), systemd)},
        {QStringLiteral("/usr/sbin/sshd"), packaged(QStringLiteral("openssh-server"), QStringLiteral("1:9.2p1-2+deb12u2"))},
        {QStringLiteral("/usr/sbin/cupsd"), packaged(QStringLiteral("cups-daemon"), QStringLiteral("2.4.2-3+deb12u5"))},
        {QStringLiteral("/usr/sbin/avahi-daemon"), packaged(QStringLiteral("avahi-daemon"), QStringLiteral("0.8-10"))},
        {QStringLiteral("/usr/sbin/dockerd"), packaged(QStringLiteral("docker.io"), QStringLiteral("20.10.24+dfsg1-1+b3"))},
        {QStringLiteral("/usr/bin/dockerd"), packaged(QStringLiteral("docker.io"), QStringLiteral("20.10.24+dfsg1-1+b3"))},
        {QStringLiteral("/usr/lib/postgresql/15/bin/postgres"),
         packaged(QStringLiteral("postgresql-15"), QStringLiteral("15.5-0+deb12u1"))},
        {QStringLiteral("/usr/sbin/nginx"), packaged(QStringLiteral("nginx-core"), QStringLiteral("1.22.1-9"))},
        {QStringLiteral("/usr/lib/xorg/Xorg"), packaged(QStringLiteral("xserver-xorg-core"), QStringLiteral("2:21.1.7-3+deb12u5"))},
        {QStringLiteral("/usr/bin/gnome-shell"), packaged(QStringLiteral("gnome-shell"), QStringLiteral("43.9-0+deb12u1"))},
        {QStringLiteral("/usr/bin/pipewire"), packaged(QStringLiteral("pipewire-bin"), QStringLiteral("0.3.65-3+deb12u1"))},
        {QStringLiteral("/usr/share/code/code"), packaged(QStringLiteral("code"), QStringLiteral("1.85.1-1702462158"))},
        {QStringLiteral("/usr/bin/node"), packaged(QStringLiteral("nodejs"), QStringLiteral("18.19.0+dfsg-6~deb12u1"))},
        {QStringLiteral("/usr/bin/python3.11"), packaged(QStringLiteral("python3.11-minimal"), QStringLiteral("3.11.2-6"))},
        {QStringLiteral("/usr/libexec/gnome-terminal-server"),
         packaged(QStringLiteral("gnome-terminal"), QStringLiteral("3.46.8-1"))},
        {QStringLiteral("/usr/bin/bash"), packaged(QStringLiteral("bash"), QStringLiteral("5.2.15-2+b2"))},
        {QStringLiteral("/usr/bin/zsh"), packaged(QStringLiteral("zsh"), QStringLiteral("5.9-4+b2"))},
        {QStringLiteral("/usr/bin/htop"), packaged(QStringLiteral("htop"), QStringLiteral("3.2.2-2"))},
        {QStringLiteral("/usr/bin/vim"), changed(QStringLiteral("vim"), QStringLiteral("2:9.0.1378-2"))},
        {QStringLiteral("/usr/bin/python3"), packaged(QStringLiteral("python3.11-minimal"), QStringLiteral("3.11.2-6"))},
        {QStringLiteral("/usr/lib/firefox/firefox"), CodeSignatureReader::replacedImage()},
        {QStringLiteral("/usr/local/bin/node_exporter"), unpackaged()},
        {QStringLiteral("/usr/local/bin/rclone"), unpackaged()},
        {QStringLiteral("/tmp/.x/update-helper"), unpackaged()},
    };
    return v;
  }();
  return verdicts.value(path, SignatureInfo::unknown());
}

// Returns after the scan has reported back and a short pause has passed. It has no time limit, so
// refresh must call its callback or this never returns.
void ShotMachine::refreshOnce(ProcessListViewModel& store) {
  QEventLoop loop;
  // Quits through a zero timer and not directly: if refresh called back at once, a direct quit
  // would come before exec and be lost, while the timer fires only when the loop runs.
  store.refresh([&loop] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
  loop.exec();
  QEventLoop settle;
  // A second loop lets work that is queued after the callback, such as verdicts still being read,
  // reach the store.
  QTimer::singleShot(150, &settle, &QEventLoop::quit);
  settle.exec();
}

// Makes up the cgroup line that the process would have on a systemd desktop and lets the real
// resolver turn it into an application. The pids are those of the canned scans, so a new desktop
// process needs a case here.
std::optional<AppRef> ShotMachine::application(const ProcessEntry& process) {
  // The desktop entries a Debian desktop installs for these applications.
  static QTemporaryDir entries;
  // The lambda is called on the spot and writes the entries before the resolver is given their
  // folder. Both are static, so this happens once, and the folder outlives the resolver.
  static AppResolver resolver(QStringLiteral("/nonexistent"), [] {
    const std::pair<const char*, const char*> names[] = {
        {"firefox", "Firefox"}, {"code", "Code"}, {"org.gnome.Terminal", "Terminal"}};
    for (const auto& [id, name] : names) {
      // The file is named after the id, and the same id is part of the cgroup names below, as
      // firefox is in app-gnome-firefox-2110.scope. That is what links a process to its display
      // name.
      QFile file(entries.path() + QLatin1Char('/') + QLatin1String(id) + QStringLiteral(".desktop"));
      if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nIcon=" + id + "\n");
    }
    return QStringList{entries.path()};
  }());
  // The 0:: prefix marks a cgroup v2 line; the rest is the subtree of the user manager for uid
  // 1000.
  const QString user = QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/");
  QString group;
  switch (process.pid) {
    // The browser's main process and its children share one scope, named after the first pid, so
    // they resolve to the same application.
    case 2110: case 2131: case 2150: case 2188: group = user + QStringLiteral("app.slice/app-gnome-firefox-2110.scope"); break;
    case 3001: case 3044: case 3090: group = user + QStringLiteral("app.slice/app-gnome-code-3001.scope"); break;
    case 3200:
      group = user + QStringLiteral("app.slice/app-org.gnome.Terminal.slice/gnome-terminal-server.service");
      break;
    case 3211: case 3260: case 3301:
      // The shells and what they run sit in the terminal's slice but in a scope of their own,
      // apart from the server's service. Grouping by app can therefore keep them separate, while
      // grouping by ancestor joins them to the terminal.
      group = user + QStringLiteral("app.slice/app-org.gnome.Terminal.slice/vte-spawn-5e1d0c2a.scope");
      break;
    case 1390: group = user + QStringLiteral("session.slice/org.gnome.Shell@x11.service"); break;
    case 1422: group = user + QStringLiteral("session.slice/pipewire.service"); break;
    case 3400: group = user + QStringLiteral("app.slice/rclone.service"); break;
    // Everything else counts as a system service named after its process: sshd gives
    // 0::/system.slice/sshd.service.
    default: group = QStringLiteral("0::/system.slice/") + process.name + QStringLiteral(".service"); break;
  }
  return resolver.of(group, process.path);
}
