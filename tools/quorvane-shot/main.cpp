// quorvane-shot: renders a named view offscreen to a PNG, for looking at views without a desktop.
//   quorvane-shot NAME --out file.png [--size 1400x750]
//   quorvane-shot --list
#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextStream>
#include <QWidget>
#include <memory>
#include <optional>

#include "ShotRegistry.h"
#include "models/SignatureInfo.h"
#include "platform/OSRelease.h"
#include "views/kit/AppStyle.h"

namespace {

std::optional<QSize> parseSize(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
  if (size.width() < 1 || size.height() < 1) return std::nullopt;
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen unless the caller chose a platform, so it runs without a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  setDistributionName(OSRelease::distributionName());
  QApplication::setApplicationName(QStringLiteral("quorvane-shot"));
  AppStyle::apply(app);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Renders a named view to a PNG."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("The view to render (see --list)."));
  const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The PNG to write."), QStringLiteral("file"));
  const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Logical size, WIDTHxHEIGHT."),
                                      QStringLiteral("size"), QStringLiteral("1400x750"));
  const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Lists the views."));
  parser.addOptions({outOption, sizeOption, listOption});
  parser.process(app);

  QTextStream out(stdout);
  QTextStream err(stderr);
  if (parser.isSet(listOption)) {
    for (const ShotView& view : ShotRegistry::all()) out << view.name << "\t" << view.summary << "\n";
    return 0;
  }
  const QStringList names = parser.positionalArguments();
  if (names.size() != 1 || !parser.isSet(outOption)) {
    err << "usage: quorvane-shot NAME --out file.png [--size 1400x750]  (or --list)\n";
    return 1;
  }
  const ShotView* view = ShotRegistry::find(names.first());
  if (!view) {
    err << "quorvane-shot: no view named " << names.first() << " (see --list)\n";
    return 1;
  }
  // A view whose summary names its size ("(size 1200x96)") renders at that size unless told
  // otherwise, so --list says what a plain run draws.
  QString sizeText = parser.value(sizeOption);
  static const QRegularExpression namedSize(QStringLiteral("\\(size (\\d{1,5}x\\d{1,5})\\)"));
  const QRegularExpressionMatch named = namedSize.match(view->summary);
  if (!parser.isSet(sizeOption) && named.hasMatch()) sizeText = named.captured(1);
  const std::optional<QSize> size = parseSize(sizeText);
  if (!size) {
    err << "quorvane-shot: the size must be WIDTHxHEIGHT, for example 1400x750\n";
    return 1;
  }

  std::unique_ptr<QWidget> widget(view->make());
  if (!widget) {
    err << "quorvane-shot: the view " << view->name << " could not be made\n";
    return 1;
  }
  widget->resize(*size);
  widget->show();
  // Let layouts, polish and deferred updates settle before grabbing.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QPixmap image = widget->grab();
  const QString file = parser.value(outOption);
  if (!image.save(file, "PNG")) {
    err << "quorvane-shot: could not write " << file << "\n";
    return 1;
  }
  out << file << " (" << image.width() << "x" << image.height() << ")\n";
  return 0;
}
