// quorvane-probe: prints what the application would see on this machine, for checking the
// platform layer by hand and in scripts. Usage: quorvane-probe <command> [options].
#include <QCoreApplication>
#include <QMap>

#include <cstdio>
#include <unistd.h>

#include "ProbeCommand.h"

#include "models/SignatureInfo.h"
#include "models/SocketInfo.h"
#include "platform/OSRelease.h"
#include "platform/SessionBus.h"
#include "platform/SystemdManager.h"
#include "viewmodels/BackgroundPools.h"

namespace {

QMap<QString, ProbeCommand>& registry() {
  static QMap<QString, ProbeCommand> commands;
  return commands;
}

int usage(int status) {
  QString text = QStringLiteral("usage: quorvane-probe <command> [options]\ncommands:\n");
  for (const ProbeCommand& command : probeCommands())
    text += QStringLiteral("  %1 %2\n").arg(command.name, command.usage);
  probeErr(text);
  return status;
}

}  // namespace

ProbeRegistration::ProbeRegistration(ProbeCommand command) {
  registry().insert(command.name, std::move(command));
}

QList<ProbeCommand> probeCommands() {
  return registry().values();
}

ProbeOptions parseProbeOptions(const QStringList& args) {
  ProbeOptions options;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == QLatin1String("--json")) {
      options.json = true;
    } else if (arg == QLatin1String("--repeat")) {
      bool ok = false;
      options.repeat = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
      if (!ok || options.repeat < 1) options.error = QStringLiteral("--repeat needs a count of at least 1");
    } else if (arg.startsWith(QLatin1String("--"))) {
      options.error = QStringLiteral("unknown option %1").arg(arg);
    } else {
      options.positional.append(arg);
    }
  }
  return options;
}

QJsonObject socketJson(const SocketInfo& s) {
  return QJsonObject{
      {QStringLiteral("fd"), s.fd},
      {QStringLiteral("proto"), s.proto},
      {QStringLiteral("localAddress"), s.localAddress},
      {QStringLiteral("localPort"), s.localPort},
      {QStringLiteral("remoteAddress"), s.remoteAddress},
      {QStringLiteral("remotePort"), s.remotePort},
      {QStringLiteral("state"), s.state},
      {QStringLiteral("isListening"), s.isListening},
  };
}

QString terminalSafe(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
      out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    else if (QChar::category(c) == QChar::Other_Format || c == 0x2028 || c == 0x2029)
      out += QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
    else if (c == U'\\')
      out += QStringLiteral("\\\\");
    else
      out += QString::fromUcs4(&c, 1);
  }
  return out;
}

QString terminalText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const auto category = c.category();
    if (c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
        (category != QChar::Other_Control && category != QChar::Other_Format && category != QChar::Separator_Line &&
         category != QChar::Separator_Paragraph))
      out += c;
    else
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  }
  return out;
}

void probeOut(const QByteArray& text) {
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
  std::fflush(stdout);
}

void probeErr(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int main(int argc, char** argv) {
  // A session bus that takes the connection and never answers would hold every command that reaches it.
  SessionBus::guardStart(1500);
  QCoreApplication app(argc, argv);
  if (SessionBus::isSilent()) SessionBus::connect();
  setDistributionName(OSRelease::distributionName());
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
    return usage(args.isEmpty() ? 2 : 0);
  const QString name = args.takeFirst();
  const auto found = registry().constFind(name);
  if (found == registry().constEnd()) {
    probeErr(QStringLiteral("quorvane-probe: unknown command %1\n").arg(name));
    return usage(2);
  }
  const int status = found->run(args);
  // A connection to a stalled manager's bus still under way would hold the exit up for good (Qt waits for it):
  // what was asked is told, so the probe ends without it.
  // Work left on the pools (a signature read, say) would run beside the exit's destructors: it is waited for, and
  // what outlasts the wait is left to the exit without them.
  if (!settleBackgroundWork(10000) || SystemdManager::connectionPending()) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
  }
  return status;
}
