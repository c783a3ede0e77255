/*
 * Draws one process of a finding as a wide button with pid, user and running time, beside a
 * terminate button. The row keeps the process's identity, not its entry: refresh looks it up in
 * the store again and hands the texts to the open button, which paints them. When the pid is gone,
 * or is held by a process with another start time, the texts become dashes and the terminate
 * button is hidden. Clicks pass that same identity to the store.
 */
#include "views/triage/InstanceRow.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>
#include <algorithm>

#include "services/Format.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/Theme.h"
#include "views/triage/DimmingSymbolButton.h"

// pid, user, a flexible gap and the running time, all one click target.
class InstanceRow::OpenButton : public QAbstractButton {
 public:
  explicit OpenButton(qint32 pid, QWidget* parent = nullptr)
      : QAbstractButton(parent),
        m_pid(QString::number(pid)),
        m_pidFont(Fonts::monospaced(12)),
        m_userFont(Fonts::system(12)),
        m_uptimeFont(Fonts::monospaced(11.5)) {
    // A click must not take the keyboard focus away from the surrounding view.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  void setTexts(const QString& user, const QString& uptime) {
    m_user = user;
    m_uptime = uptime;
    // The texts are painted by hand and never set as the button's text, so assistive tools learn
    // them from this name only.
    setAccessibleName(m_pid + QLatin1Char(' ') + user + QLatin1Char(' ') + uptime);
    update();
  }
  QString user() const { return m_user; }
  QString uptime() const { return m_uptime; }

  QSize sizeHint() const override {
    const qreal height = std::max({QFontMetricsF(m_pidFont).height(), QFontMetricsF(m_userFont).height(),
                                   QFontMetricsF(m_uptimeFont).height()});
    // 10 is the gap after the pid and 8 the gap before the running time. The user name is left out
    // of the sum, since it takes whatever room remains and is elided to it.
    return {qCeil(QFontMetricsF(m_pidFont).horizontalAdvance(m_pid) + 10 + 8 +
                  QFontMetricsF(m_uptimeFont).horizontalAdvance(m_uptime)),
            qCeil(height)};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF all(rect());
    const qreal pidWidth = QFontMetricsF(m_pidFont).horizontalAdvance(m_pid);
    const qreal uptimeWidth = QFontMetricsF(m_uptimeFont).horizontalAdvance(m_uptime);
    p.setFont(m_pidFont);
    p.setPen(Theme::info());
    p.drawText(QRectF(0, 0, pidWidth, all.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_pid);
    p.setFont(m_uptimeFont);
    p.setPen(Theme::textTertiary());
    p.drawText(QRectF(all.width() - uptimeWidth, 0, uptimeWidth, all.height()),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_uptime);
    // Pid and running time keep their full width and the user gets the rest: in 300, with a pid of
    // 30 and a time of 50, x is 40 and the name has 300 - 50 - 8 - 40 = 202.
    const qreal x = pidWidth + 10;
    const qreal userWidth = all.width() - uptimeWidth - 8 - x;
    // In a narrow row the name is dropped altogether, so that it does not run into the time.
    if (userWidth > 0) {
      p.setFont(m_userFont);
      p.setPen(Theme::textSecondary());
      p.drawText(QRectF(x, 0, userWidth, all.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 QFontMetricsF(m_userFont).elidedText(m_user, Qt::ElideRight, userWidth));
    }
  }

 private:
  QString m_pid;
  QString m_user;
  QString m_uptime;
  QFont m_pidFont;
  QFont m_userFont;
  QFont m_uptimeFont;
};

InstanceRow::InstanceRow(ProcessListViewModel& model, const ProcessIdentity& process, QWidget* parent)
    : QWidget(parent), m_store(model), m_process(process) {
  const qint32 pid = process.pid;
  setAttribute(Qt::WA_TranslucentBackground);
  // Created without a parent; adding it to the layout below makes this row its owner.
  m_open = new OpenButton(pid);
  m_open->setToolTip(plainToolTip(QStringLiteral("Show PID ") + QString::number(pid) + QStringLiteral(" in Processes")));
  m_terminate = new DimmingSymbolButton(QStringLiteral("xmark.octagon"), Theme::danger(), 13);
  m_terminate->setToolTip(plainToolTip(QStringLiteral("Terminate PID ") + QString::number(pid)));
  m_terminate->setAccessibleName(m_terminate->toolTip());
  // Pids below 2 and the pid the store gives as its own stay visible but cannot be clicked. The
  // identity never changes, so deciding this once is enough.
  m_terminate->setEnabled(pid >= 2 && pid != model.myPID());
  // Gone with its process (see refresh), keeping its room so the texts beside it stay put.
  QSizePolicy keep = m_terminate->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  m_terminate->setSizePolicy(keep);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 9, 14, 9);
  layout->setSpacing(6);
  layout->addWidget(m_open, 1, Qt::AlignVCenter);
  layout->addWidget(m_terminate, 0, Qt::AlignVCenter);

  connect(m_open, &QAbstractButton::clicked, this, [this] {
    m_store.revealProcess(m_process);
  });
  connect(m_terminate, &QAbstractButton::clicked, this, [this] { m_store.requestKill(m_process, false); });
  // Fills in the texts and the button's visibility, so the row is complete before anyone refreshes
  // it.
  refresh();
}

namespace {

// The pid finds the entry and the start time confirms it, because the system reuses pids: pid 500
// started at 10:00 is not the pid 500 started at 10:05. The result points into the store's map, so
// use it at once and do not keep it across a refresh.
const ProcessEntry* listed(const ProcessListViewModel& model, const ProcessIdentity& process) {
  const auto it = model.byPid().constFind(process.pid);
  if (it == model.byPid().cend() || it->startTime != process.startTime) return nullptr;
  return &*it;
}

}  // namespace

// Answers for whoever holds the pid now: it takes the identity from the entry just found, so the
// start time check in the other overload passes.
QString InstanceRow::uptime(const ProcessListViewModel& model, qint32 pid) {
  const auto it = model.byPid().constFind(pid);
  return it == model.byPid().cend() ? QStringLiteral("—") : uptime(model, it->identity());
}

QString InstanceRow::uptime(const ProcessListViewModel& model, const ProcessIdentity& process) {
  const ProcessEntry* entry = listed(model, process);
  if (!entry) return QStringLiteral("—");
  // Counted to the store's last refresh and not to the present moment: a start at 10:00:00 and a
  // refresh at 10:01:30 give 90 seconds, however late this is called.
  return Format::duration(double(entry->startTime.secsTo(model.lastRefresh())));
}

QString InstanceRow::user(const ProcessListViewModel& model, qint32 pid) {
  const auto it = model.byPid().constFind(pid);
  return it == model.byPid().cend() ? QStringLiteral("—") : it->user;
}

QString InstanceRow::user(const ProcessListViewModel& model, const ProcessIdentity& process) {
  const ProcessEntry* entry = listed(model, process);
  return entry ? entry->user : QStringLiteral("—");
}

// Defined here because the header only declares OpenButton, and the conversion to QAbstractButton
// needs the full class.
QAbstractButton* InstanceRow::openButton() const { return m_open; }

void InstanceRow::refresh() {
  m_open->setTexts(user(m_store, m_process), uptime(m_store, m_process));
  // An instance that exited has nothing left to terminate.
  m_terminate->setVisible(listed(m_store, m_process) != nullptr);
}
