/*
 * Shows the wait for an answer, driven by one number: the seconds since the question started. The
 * heading and the steps are worked out once, in the constructor. After that tick() alone moves the
 * card: it reads the clock into m_elapsed, rewrites the label and asks for a repaint, in which the
 * spinner and the bars read the same number through a pointer. Showing the card starts the timer
 * and hiding it stops it.
 */
#include "views/ask/AskThinkingView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "services/AskFormat.h"
#include "views/ask/AskCell.h"
#include "views/ask/AskViewParts.h"
#include "views/ask/AskViewTexts.h"
#include "views/kit/Fonts.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"

namespace {

// Each bar's share of the width. Shimmer's fixed height counts three bars, so it has to change
// with this list.
constexpr double kBars[] = {1.0, 0.76, 0.46};

// The small indeterminate indicator: an arc turning with the card's clock.
class Spinner : public QWidget {
 public:
  // Keeps the address of the seconds, not a copy, so the number must outlive the painting; here it
  // is a member of the card that owns the spinner.
  explicit Spinner(const double* phase, QWidget* parent = nullptr) : QWidget(parent), m_phase(phase) {
    setFixedSize(22, 22);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accentDim());
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    QPen pen(Theme::accent(), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign turns
    // it clockwise, at 1.2 turns a second. After half a second the start is at -3456, which is
    // -216 degrees. The remainder keeps it within one turn.
    const int start = int(-(*m_phase) * 360 * 16 * 1.2) % (360 * 16);
    p.drawArc(QRectF(6, 6, 10, 10), start, 270 * 16);
  }

 private:
  const double* m_phase;
};

}  // namespace

// Three capsules whose opacity swings with the phase.
class AskThinkingView::Shimmer : public QWidget {
 public:
  explicit Shimmer(const double* phase, QWidget* parent = nullptr) : QWidget(parent), m_phase(phase) {
    // Three bars of 8 and two gaps of 10, 44 in all; paintEvent steps by the same 8 + 10 = 18.
    setFixedHeight(8 * 3 + 10 * 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::bgElevated());
    qreal y = 0;
    for (double fraction : kBars) {
      p.setOpacity(AskViewTexts::shimmerOpacity(fraction, *m_phase));
      p.drawRoundedRect(QRectF(0, y, width() * fraction, 8), 4, 4);
      y += 18;
    }
  }

 private:
  const double* m_phase;
};

AskThinkingView::AskThinkingView(const AskInFlight& flight, const QString& counts, std::optional<AskBackend> backend,
                                 Clock now, QWidget* parent)
    : QWidget(parent), m_flight(flight), m_now(std::move(now)) {
  // Set before the label is made, as elapsedText() reads it. The clock is called through m_now
  // because `now` has been moved from.
  m_elapsed = m_now().secondsSince(m_flight.startedAt);
  const AskViewTexts::Progress progress = AskViewTexts::progress(
      AskFormat::clock(m_flight.snapshotDate.toDateTime()), counts, m_flight.provider, m_flight.bytes, backend);
  m_heading = progress.heading;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(new Spinner(&m_elapsed));
  head->addWidget(AskViewParts::label(progress.heading, Fonts::system(13.5, QFont::DemiBold),
                                      Theme::textPrimary()));
  m_elapsedLabel = AskViewParts::label(elapsedText(), Fonts::monospaced(12), Theme::textTertiary());
  head->addWidget(m_elapsedLabel);
  head->addStretch(1);
  column->addLayout(head);

  auto* steps = new QVBoxLayout;
  // The spinner's 22 and the row's spacing of 10, so that the steps start under the heading's
  // text; the bars below use the same indent.
  steps->setContentsMargins(32, 0, 0, 0);
  steps->setSpacing(8);
  for (const AskViewTexts::ProgressStep& s : progress.steps) steps->addWidget(step(s.done, s.title, s.detail));
  column->addLayout(steps);

  auto* shimmerRow = new QHBoxLayout;
  shimmerRow->setContentsMargins(32, 0, 0, 0);
  m_shimmer = new Shimmer(&m_elapsed);
  shimmerRow->addWidget(m_shimmer);
  column->addLayout(shimmerRow);

  // Only set up here; showEvent starts it.
  m_timer.setInterval(100);
  connect(&m_timer, &QTimer::timeout, this, &AskThinkingView::tick);
}

// Also records the texts, so stepTexts() lists the steps in the order they were built.
QWidget* AskThinkingView::step(bool done, const QString& title, const QString& detail) {
  m_steps.append({title, detail});
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(new SymbolView(done ? QStringLiteral("checkmark.circle") : QStringLiteral("circle.dashed"),
                                   done ? Theme::accent() : Theme::textTertiary(), 12.5));
  layout->addWidget(AskViewParts::label(title, Fonts::system(12.5, QFont::Medium), Theme::textPrimary()));
  layout->addWidget(new AskCell(detail, Fonts::system(11.5), Theme::textTertiary(), 0, Qt::AlignLeft, Qt::ElideRight), 1);
  return row;
}

QString AskThinkingView::elapsedText() const { return AskViewTexts::elapsedText(m_elapsed); }

QStringList AskThinkingView::stepTexts() const {
  QStringList out;
  for (const auto& [title, detail] : m_steps) out.append(title + QStringLiteral(" | ") + detail);
  return out;
}

void AskThinkingView::tick() {
  m_elapsed = m_now().secondsSince(m_flight.startedAt);
  m_elapsedLabel->setText(elapsedText());
  update();
}

void AskThinkingView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The seconds are counted from the start of the question, not from ticks, so time spent hidden
  // is included. Ticking now shows it at once instead of after the first 100 ms.
  tick();
  m_timer.start();
}

void AskThinkingView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_timer.stop();
}
