// quorvane-probe login-item status|enable|disable [--program PATH]: the application's login
// item through the same code the Settings window uses. Without --program it names the
// `quorvane` executable beside the probe, never the probe itself.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "ProbeCommand.h"
#include "platform/LoginItem.h"

namespace {

// Gives 2 for arguments that do not fit, 1 when the change reported an error and 0 otherwise.
int run(const QStringList& args) {
  QStringList rest;
  QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane");
  // --program and its path are taken out first, because parseProbeOptions would call it an unknown
  // option. The next argument is taken as the path whatever it looks like, and the last --program
  // given wins.
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--program")) {
      if (i + 1 >= args.size()) {
        probeErr(QStringLiteral("--program needs a path\n"));
        return 2;
      }
      program = args[++i];
    } else {
      rest.append(args[i]);
    }
  }
  const ProbeOptions options = parseProbeOptions(rest);
  // value(0) gives an empty string when no action was named, which the test below then turns down.
  const QString action = options.positional.value(0);
  if (!options.error.isEmpty() || options.positional.size() != 1 ||
      (action != QLatin1String("status") && action != QLatin1String("enable") && action != QLatin1String("disable"))) {
    probeErr((options.error.isEmpty() ? QStringLiteral("usage: login-item status|enable|disable [--program PATH]")
                                      : options.error) +
             QLatin1Char('\n'));
    return 2;
  }

  const LoginItem::Environment environment = LoginItem::Environment::forProgram(program);
  std::optional<QString> error;
  // With "status" nothing is changed and error stays empty, so the command ends with 0.
  if (action != QLatin1String("status")) error = LoginItem::setEnabled(action == QLatin1String("enable"), environment);
  // Read after the change, so the output tells the state that resulted, also when the change
  // failed.
  const QString status = LoginItem::toText(LoginItem::status(environment));
  // The path is put together from the folder and the file name alone; printing it does not mean
  // that the entry exists.
  const QString entry = environment.autostartFolder + QLatin1Char('/') + QString::fromLatin1(LoginItem::kFileName);

  if (options.json) {
    // A missing program is an empty string here and "(none)" in the text form. The "error" key is
    // there only after a failed change.
    QJsonObject out{{QStringLiteral("status"), status},
                    {QStringLiteral("entry"), entry},
                    {QStringLiteral("program"), environment.program.value_or(QString())}};
    if (error) out.insert(QStringLiteral("error"), *error);
    probeOut(QJsonDocument(out).toJson(QJsonDocument::Indented));
  } else {
    // The error goes to standard error, and the status is still printed to standard output.
    if (error) probeErr(*error + QLatin1Char('\n'));
    probeOut(QStringLiteral("%1\nentry: %2\nprogram: %3\n")
                 .arg(status, entry, environment.program.value_or(QStringLiteral("(none)")))
                 .toUtf8());
  }
  return error ? 1 : 0;
}

const ProbeRegistration registration({QStringLiteral("login-item"),
                                      QStringLiteral("status|enable|disable [--program PATH] [--json]"), run});

}  // namespace
