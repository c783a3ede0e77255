/*
 * Builds the card that tells how a process was started and which application it belongs to. Both
 * setters store their input and go through build(), which drops the old rows and makes new ones
 * from the stored detail and the two callbacks; without a detail it shows a loading row. The
 * static origin() turns one origin into row widgets and takes its callbacks as arguments, so it
 * works without a section object.
 */
#include "views/inspector/LaunchOriginSection.h"

#include <QFileInfo>
#include <QHBoxLayout>

#include "models/LaunchItem.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorValue.h"
#include "views/kit/LinkButton.h"
#include "views/inspector/LoadingRow.h"
#include "views/inspector/PathRow.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

namespace {

// isApp counts only together with the launchd kind: a launchdJob with isApp set still gets
// gearshape.2.
QString launchdSymbol(const LaunchOrigin& origin) {
  return origin.kind == LaunchOrigin::Kind::launchd && origin.isApp ? QStringLiteral("app.badge")
                                                                     : QStringLiteral("gearshape.2");
}

}  // namespace

LaunchOriginSection::LaunchOriginSection(const std::optional<ProcessDetail>& detail,
                                         std::function<void(qint32)> select, QWidget* parent)
    : InspectorSection(QStringLiteral("Launch Origin"), std::nullopt, parent), m_select(std::move(select)) {
  setProcessDetail(detail);
}

void LaunchOriginSection::setProcessDetail(const std::optional<ProcessDetail>& detail) {
  // The constructor's call may bring no detail, which equals the initial m_detail; without m_built
  // it would return here and the card would lack its loading row. Later on, an equal detail keeps
  // the existing widgets.
  if (m_built && detail == m_detail) return;
  m_detail = detail;
  build();
}

void LaunchOriginSection::setOpenLaunchItem(std::function<void(const QString&)> open) {
  m_openLaunchItem = std::move(open);
  // The links copy the callback when they are made, so a new one takes effect only after a
  // rebuild. The rebuild also adds or drops the "Show in Launch" link.
  if (m_built) build();
}

// pid 1 is init on this system, so the sentences name it.
QString LaunchOriginSection::sentence(const LaunchOrigin& origin) {
  switch (origin.kind) {
    case LaunchOrigin::Kind::launchdJob:
      return QStringLiteral("Launched by systemd as a service.");
    case LaunchOrigin::Kind::launchd:
      return origin.isApp ? QStringLiteral("Launched by init (pid 1) through the desktop (a launcher, the file "
                                           "manager or the open command).")
                          : QStringLiteral("Launched by init (pid 1). No service unit found. Likely a login "
                                           "session's process, a transient unit or a reparented process.");
    case LaunchOrigin::Kind::kernel:
      return QStringLiteral("Launched by the kernel.");
    case LaunchOrigin::Kind::unknown:
      return QStringLiteral("Unknown (parent exited).");
    case LaunchOrigin::Kind::parent:
      break;
  }
  // A parent ends here: origin() shows it as a link instead of a sentence.
  return {};
}

// The returned widgets have no parent yet, so the caller takes them over; build() hands each one
// to addRow().
QList<QWidget*> LaunchOriginSection::origin(const LaunchOrigin& origin, const std::function<void(qint32)>& select,
                                            const std::function<void(const QString&)>& openLaunchItem) {
  switch (origin.kind) {
    case LaunchOrigin::Kind::launchdJob: {
      QList<QWidget*> rows{
          new OriginRow(launchdSymbol(origin), sentence(origin)),
          new InspectorRow(QStringLiteral("Unit"), new InspectorValue(origin.label, Theme::textPrimary(), true)),
          new PathRow(definitionFileTitle(origin.plistPath), origin.plistPath.isEmpty() ? std::optional<QString>()
                                                                                        : std::optional(origin.plistPath),
                      QStringLiteral("—"))};
      // The link needs a path to pass on and a callback to receive it. The path row above is there
      // either way, with a dash when the path is empty.
      if (!origin.plistPath.isEmpty() && openLaunchItem) {
        auto* link = new LinkButton(QStringLiteral("Show in Launch"));
        // Callback and path are captured as copies, because the arguments are references that may
        // be gone by the time of a click.
        QObject::connect(link, &QAbstractButton::clicked, link,
                         [openLaunchItem, path = origin.plistPath] { openLaunchItem(path); });
        rows << new InspectorRow(QStringLiteral("Launch Item"), link);
      }
      return rows;
    }
    case LaunchOrigin::Kind::launchd:
      return {new OriginRow(launchdSymbol(origin), sentence(origin))};
    case LaunchOrigin::Kind::parent: {
      auto* link = new LinkButton(origin.name);
      link->setSuffix(QStringLiteral(" (") + QString::number(origin.pid) + QLatin1Char(')'));
      const qint32 pid = origin.pid;
      QObject::connect(link, &QAbstractButton::clicked, link, [select, pid] {
        // Calling an empty std::function throws, so without a callback the click does nothing.
        if (select) select(pid);
      });
      return {new InspectorRow(QStringLiteral("Launched by"), link)};
    }
    case LaunchOrigin::Kind::kernel:
      return {new OriginRow(QStringLiteral("cpu"), sentence(origin))};
    case LaunchOrigin::Kind::unknown:
      break;
  }
  return {new OriginRow(QStringLiteral("questionmark.circle"), sentence(origin))};
}

void LaunchOriginSection::build() {
  m_built = true;
  // The old rows go first, or a second detail would be appended below them.
  clearRows();
  if (!m_detail) {
    addRow(new LoadingRow);
    return;
  }
  for (QWidget* row : origin(m_detail->launchOrigin, m_select, m_openLaunchItem)) addRow(row);
  // The application: the desktop's app (its id and desktop entry), else an application's folder.
  if (const std::optional<BundleInfo>& app = m_detail->bundle) {
    // An application without a name goes by the last part of its path: /opt/tool gives "tool",
    // while a path ending in a slash gives an empty string.
    const QString name = app->name.value_or(QFileInfo(app->path).fileName());
    addRow(new InspectorRow(QStringLiteral("Application"), new InspectorValue(name, Theme::textPrimary(), false)));
    addRow(new InspectorRow(QStringLiteral("App ID"),
                            app->identifier ? new InspectorValue(*app->identifier, Theme::textPrimary(), true)
                                            : new InspectorValue(QStringLiteral("—"), Theme::textTertiary(), true)));
    // PathRow takes an empty string for a real path, so it is turned into "no path" here to get
    // the dash and no buttons.
    const std::optional<QString> path = app->path.isEmpty() ? std::nullopt : std::optional(app->path);
    addRow(new PathRow(app->identifier ? QStringLiteral("Desktop Entry") : QStringLiteral("Application Folder"), path,
                       QStringLiteral("—")));
  }
}

OriginRow::OriginRow(const QString& systemImage, const QString& text, QWidget* parent)
    : QWidget(parent), m_systemImage(systemImage), m_text(text) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 9, 14, 9);
  row->setSpacing(8);
  // Both items sit at the top, so the symbol stays beside the first line when the sentence wraps;
  // the text's stretch of 1 gives it the remaining width.
  row->addWidget(new SymbolView(systemImage, Theme::textSecondary(), 14, this), 0, Qt::AlignTop);
  row->addWidget(new SelectableText(text, Fonts::system(11.5), Theme::textSecondary(), Qt::AlignLeft, 0, this), 1,
                 Qt::AlignTop);
}
