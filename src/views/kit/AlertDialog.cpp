#include "views/kit/AlertDialog.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/Symbols.h"
#include "views/kit/TextBlock.h"
#include "views/kit/Theme.h"

namespace {

constexpr int kIconSize = 44;
constexpr int kMargin = 20;
constexpr int kGap = 14;

class AlertIcon : public QWidget {
 public:
  AlertIcon(AlertDialog::Icon icon, QWidget* parent) : QWidget(parent), m_icon(icon) {
    setFixedSize(kIconSize, kIconSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool critical = m_icon == AlertDialog::Icon::critical;
    painter.setBrush(critical ? Theme::dangerDim() : Theme::warnDim());
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    Symbols::paint(painter, QRectF(rect()),
                   critical ? QStringLiteral("xmark.octagon") : QStringLiteral("exclamationmark.triangle"),
                   critical ? Theme::danger() : Theme::warn(), 22);
  }

 private:
  AlertDialog::Icon m_icon;
};

QFont titleFont() { return Fonts::system(14, QFont::Bold); }
QFont messageFont() { return Fonts::system(12.5); }

void drawDestructive(QPushButton* button) {
  QPalette palette = button->palette();
  palette.setColor(QPalette::Button, Theme::danger());
  palette.setColor(QPalette::ButtonText, Qt::white);
  button->setPalette(palette);
  button->setProperty("destructive", true);
}

}  // namespace

QString AlertDialog::displayed(const QString& text, const QStringList& outside) {
  QStringList parts;
  for (const QString& part : outside)
    if (!part.isEmpty() && !parts.contains(part)) parts.append(part);
  // The longest first, so a name inside a path does not split the path.
  std::stable_sort(parts.begin(), parts.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QString out;
  QString own;
  const auto flushOwn = [&] {
    out += visibleControls(own, true);
    own.clear();
  };
  qsizetype at = 0;
  while (at < text.size()) {
    // A part counts only where it stands as a word of its own, so a one-letter name does not split
    // the words around it; where it does not, its controls are still shown as marks.
    const auto standsAlone = [&](const QString& part) {
      const qsizetype end = at + part.size();
      const bool before = at == 0 || !text.at(at - 1).isLetterOrNumber() || !part.front().isLetterOrNumber();
      const bool after = end >= text.size() || !text.at(end).isLetterOrNumber() || !part.back().isLetterOrNumber();
      return before && after;
    };
    const auto match = std::find_if(parts.cbegin(), parts.cend(), [&](const QString& part) {
      return QStringView(text).mid(at).startsWith(part) && standsAlone(part);
    });
    if (match != parts.cend()) {
      flushOwn();
      // A tool's message of several lines keeps its lines; each is isolated on its own.
      const QStringList lines = match->split(QLatin1Char('\n'));
      for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) out += QLatin1Char('\n');
        if (!lines[i].isEmpty()) out += isolatedText(lines[i]);
      }
      at += match->size();
    } else {
      own += text.at(at);
      ++at;
    }
  }
  flushOwn();
  return out;
}

AlertDialog::AlertDialog(const Spec& spec, QWidget* parent) : QDialog(parent), m_spec(spec) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
  // The window manager's title bar may be narrower than the title: the whole title is in the body.
  setWindowTitle(visibleControls(spec.title));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::bgElevated());
  setPalette(palette);
  setAutoFillBackground(true);

  const QString title = displayed(spec.title, spec.outside);
  // A readable width: wide enough for the title on one line when it is short, never wider than
  // a comfortable line of the message.
  const QFontMetricsF titleMetrics(titleFont());
  const QFontMetricsF messageMetrics(messageFont());
  qreal widest = titleMetrics.horizontalAdvance(title);
  for (const QString& line : displayed(spec.message, spec.outside).split(QLatin1Char('\n')))
    widest = std::max(widest, messageMetrics.horizontalAdvance(line));
  m_textWidth = std::clamp(int(std::ceil(widest)) + 2, kMinTextWidth, kMaxTextWidth);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kMargin, kMargin, kMargin, 16);
  row->setSpacing(kGap);
  row->addWidget(new AlertIcon(spec.icon, this), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  row->addLayout(column);

  m_title = new TextBlock(title, titleFont(), Theme::textPrimary(), Qt::AlignLeft, 0, this);
  m_title->setObjectName(QStringLiteral("alertTitle"));
  column->addWidget(m_title);
  m_message = new QWidget(this);
  auto* lines = new QVBoxLayout(m_message);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  column->addWidget(m_message);
  fillMessage(spec.message, spec.outside);
  column->addSpacing(8);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  m_cancel = new QPushButton(spec.cancel, this);
  m_cancel->setObjectName(QStringLiteral("alertCancel"));
  buttons->addWidget(m_cancel);
  if (!spec.confirm.isEmpty()) {
    m_confirm = new QPushButton(spec.confirm, this);
    m_confirm->setObjectName(QStringLiteral("alertConfirm"));
    if (spec.destructive) drawDestructive(m_confirm);
    buttons->addWidget(m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
  }
  column->addLayout(buttons);
  // Return presses the focused button, else the default one: Cancel has both until the user
  // moves the focus.
  m_cancel->setDefault(true);
  m_cancel->setFocus(Qt::OtherFocusReason);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  fit();
}

void AlertDialog::fillMessage(const QString& message, const QStringList& outside) {
  auto* lines = static_cast<QVBoxLayout*>(m_message->layout());
  qDeleteAll(m_lines);
  m_lines.clear();
  while (QLayoutItem* item = lines->takeAt(0)) delete item;
  const QFontMetricsF metrics(messageFont());
  for (const QString& line : displayed(message, outside).split(QLatin1Char('\n'))) {
    auto* block = new TextBlock(line, messageFont(), Theme::textSecondary(), Qt::AlignLeft, 0, m_message);
    m_lines.append(block);
    lines->addWidget(block);
    if (line.isEmpty()) block->setFixedHeight(int(std::ceil(metrics.height() / 2)));
  }
}

QString AlertDialog::shownMessage() const {
  QStringList lines;
  for (const TextBlock* block : m_lines) lines.append(block->text());
  return lines.join(QLatin1Char('\n'));
}

void AlertDialog::setMessage(const QString& message, const QStringList& outside) {
  if (message == m_spec.message && outside == m_spec.outside) return;
  m_spec.message = message;
  m_spec.outside = outside;
  fillMessage(message, outside);
  fit();
}

void AlertDialog::fit() {
  // Heights follow the width chosen, so no line is cut.
  m_title->setFixedSize(m_textWidth, m_title->heightForWidth(m_textWidth));
  for (TextBlock* block : m_lines)
    if (!block->text().isEmpty()) block->setFixedSize(m_textWidth, block->heightForWidth(m_textWidth));
    else block->setFixedWidth(m_textWidth);
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  layout()->activate();
  setFixedSize(layout()->sizeHint().expandedTo(layout()->minimumSize()));
}
