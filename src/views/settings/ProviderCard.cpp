/*
 * Shows one Ask backend as a selectable card with its icon, name, detected status and a footer.
 * The card stores no selection: a click, key or accessible press calls m_select, and the radio and
 * border follow what the AskStore reports. Changes of the choice or of the detection results run
 * refresh, which sets the status line and replaces the footer. The footer is a path, a reason, a
 * Locate link or nothing, depending on the same state that status() reads.
 */
#include "views/settings/ProviderCard.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "services/OnDeviceModels.h"
#include "viewmodels/AskStore.h"
#include "views/kit/Fonts.h"
#include "views/kit/LinkButton.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/settings/MiddleElidedLabel.h"
#include "views/settings/SettingsDot.h"
#include "views/settings/SettingsGroup.h"
#include "views/settings/SettingsHelper.h"
#include "views/settings/SettingsTheme.h"

namespace {

// The parts of a card that depend only on its choice and not on detection.
struct Fixed {
  QString symbol;
  QColor iconColour;
  QString name;
  QString note;
};

// Codex leaves the switch for the last return, so every path yields a value.
Fixed fixedOf(AskBackendChoice choice) {
  switch (choice) {
    case AskBackendChoice::apple:
      return {QStringLiteral("apple.logo"), Theme::textPrimary(), QStringLiteral("On-device model"),
              QStringLiteral("On-device and private")};
    case AskBackendChoice::claude:
      return {QStringLiteral("staroflife.fill"), QColor(217, 119, 87), QStringLiteral("Claude"),
              QStringLiteral("CLI \u00B7 all tools off")};
    case AskBackendChoice::codex: break;
  }
  return {QStringLiteral("chevron.left.forwardslash.chevron.right"), Theme::textPrimary(), QStringLiteral("Codex"),
          QStringLiteral("CLI \u00B7 shell stays on")};
}

// The status hook is optional; without it the on-device model counts as unsupported.
AppleModelStatus appleStatusOf(const AskStore& ask) {
  return ask.services().appleStatus ? ask.services().appleStatus() : AppleModelStatus::unsupportedSystem;
}

// A wrapped reason as tall as its lines at the width it is given, so the card grows rather than
// cut it (the row of cards does not ask its members for a height for their width).
class ReasonLabel : public SettingsHelper {
 public:
  using SettingsHelper::SettingsHelper;

 protected:
  // Compares with != and not <, so the label shrinks again when it gets wider. If the text needs
  // 28 pixels and the minimum is 14, the minimum becomes 28; the resize that follows at the same
  // width finds them equal and stops, so layout and label do not chase each other.
  void resizeEvent(QResizeEvent* event) override {
    SettingsHelper::resizeEvent(event);
    const int needed = heightForWidth(width());
    if (needed > 0 && minimumHeight() != needed) setMinimumHeight(needed);
  }
};

class IconTileView : public QWidget {
 public:
  IconTileView(const Fixed& fixed, QWidget* parent) : QWidget(parent), m_fixed(fixed) { setFixedSize(30, 30); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::stroke(), 1));
    painter.setBrush(Theme::bgApp());
    // A pen is centred on its path, so a 1 pixel line set in by 0.5 lies wholly inside the 30
    // pixel tile.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 29, 29), 7.5, 7.5);
    Symbols::paint(painter, QRectF(0, 0, 30, 30), m_fixed.symbol, m_fixed.iconColour, 14);
  }

 private:
  Fixed m_fixed;
};

// Only an indicator: it handles no mouse events, so Qt passes a click on it to the card, which
// makes the selection.
class Radio : public QWidget {
 public:
  explicit Radio(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
  void setOn(bool on) {
    m_on = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_on) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(Theme::accent());
      painter.drawEllipse(QRectF(0, 0, 16, 16));
      Symbols::paint(painter, QRectF(0, 0, 16, 16), QStringLiteral("checkmark"), SettingsTheme::onAccent(), 7.5);
    } else {
      painter.setPen(QPen(SettingsTheme::controlStroke(), 1.5));
      painter.setBrush(Qt::NoBrush);
      // Half of the 1.5 pen is 0.75, so the ring's outer edge runs from 0 to 16, the same extent
      // as the filled circle.
      painter.drawEllipse(QRectF(0.75, 0.75, 14.5, 14.5));
    }
  }

 private:
  bool m_on = false;
};

}  // namespace

ProviderCard::ProviderCard(AskBackendChoice choice, AskStore& ask, std::function<void()> select,
                           std::function<void(AskBackend)> locate, QWidget* parent)
    : QWidget(parent), m_choice(choice), m_ask(ask), m_select(std::move(select)), m_locate(std::move(locate)) {
  ensureFactory();
  // Focus arrives by Tab and not by a click; keyPressEvent depends on it.
  setFocusPolicy(Qt::TabFocus);
  const Fixed fixed = fixedOf(choice);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->addWidget(new IconTileView(fixed, this), 0, Qt::AlignTop);
  header->addStretch(1);
  auto* radio = new Radio(this);
  // Radio exists only in this source file, so the member has a more general type and refresh casts
  // it back.
  m_radio = radio;
  header->addWidget(radio, 0, Qt::AlignTop);
  column->addLayout(header);

  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  names->addWidget(SettingsHelper::label(fixed.name, Fonts::system(13, QFont::DemiBold), Theme::textPrimary(), this));
  names->addWidget(new SettingsHelper(fixed.note, Theme::textTertiary(), 11, this));
  column->addLayout(names);

  auto* statusBox = new QWidget(this);
  auto* statusColumn = new QVBoxLayout(statusBox);
  statusColumn->setContentsMargins(0, 0, 0, 0);
  statusColumn->setSpacing(8);
  statusColumn->addWidget(new RowDivider(statusBox));
  auto* statusLine = new QHBoxLayout;
  statusLine->setSpacing(6);
  m_statusDot = new SettingsDot(6, Theme::textTertiary(), statusBox);
  statusLine->addWidget(m_statusDot);
  m_statusText = SettingsHelper::label(QString(), Fonts::system(11, QFont::Medium), Theme::textSecondary(), statusBox);
  statusLine->addWidget(m_statusText, 1);
  statusColumn->addLayout(statusLine);
  column->addWidget(statusBox);

  // Stays empty here; the refresh at the end of the constructor adds the first footer.
  m_footerBox = new QVBoxLayout;
  m_footerBox->setContentsMargins(0, 0, 0, 0);
  column->addLayout(m_footerBox);
  // Takes up spare height, so the contents stay at the top when the card is taller than it needs
  // to be.
  column->addStretch(1);

  connect(&m_ask, &AskStore::backendChoiceChanged, this, &ProviderCard::refresh);
  connect(&m_ask, &AskStore::detectedChanged, this, &ProviderCard::refresh);
  refresh();
}

bool ProviderCard::isSelected() const { return m_ask.backendChoice() == m_choice; }

QString ProviderCard::name() const { return fixedOf(m_choice).name; }

// Static, so a status can be worked out without a card. A choice with no command-line backend is
// the on-device model, which is settled first because the root and detection checks do not concern
// it.
ProviderCard::Status ProviderCard::status(AskBackendChoice choice, AskStore& ask) {
  const std::optional<AskBackend> tool = commandLineBackend(choice);
  if (!tool) {
    if (appleStatusOf(ask) == AppleModelStatus::available) return {QStringLiteral("Available"), Theme::accent()};
    return {QStringLiteral("Unavailable"), Theme::textTertiary()};
  }
  // As root no detection runs, so nothing would ever end a "Detecting…".
  if (ask.isAdministrator()) return {QStringLiteral("Not available as root"), Theme::textTertiary()};
  // The map tells three cases apart: no entry means no result yet, an entry without a path means
  // the tool was not found, and an entry with a path means it was. A version of 1.2 gives "Ready ·
  // v1.2" for Claude and "Unrestricted · v1.2" in the warning tint for Codex; without a version
  // the suffix is dropped.
  const auto found = ask.detected().constFind(*tool);
  if (found == ask.detected().constEnd()) return {QStringLiteral("Detecting\u2026"), Theme::textTertiary()};
  if (!found->path) return {QStringLiteral("Not found"), Theme::textTertiary()};
  const QString version = found->version ? QStringLiteral(" \u00B7 v") + *found->version : QString();
  if (*tool == AskBackend::claude) return {QStringLiteral("Ready") + version, Theme::accent()};
  return {QStringLiteral("Unrestricted") + version, Theme::warn()};
}

QString ProviderCard::footerText() const { return m_footerText; }

// A missing entry means detection has not reported yet, so only an entry without a path offers
// Locate.
bool ProviderCard::showsLocate() const {
  const std::optional<AskBackend> tool = commandLineBackend(m_choice);
  if (!tool) return false;
  const auto found = m_ask.detected().constFind(*tool);
  return found != m_ask.detected().constEnd() && !found->path;
}

// Brings the whole card in line with the store and can be called at any time. The footer is
// replaced even when nothing changed, so no pointer to it should be kept across a call.
void ProviderCard::refresh() {
  static_cast<Radio*>(m_radio)->setOn(isSelected());
  const Status now = status();
  m_statusDot->setColour(now.tint);
  // The version is the tool's own output.
  m_statusText->setText(isolatedText(now.text));
  // Only a warning colours the words; for the other states the tint shows in the dot alone.
  SettingsHelper::colour(m_statusText, now.tint == Theme::warn() ? Theme::warn() : Theme::textSecondary());

  if (m_footer) {
    m_footer->hide();
    m_footer->setParent(nullptr);
    // Deleted later because the footer may be the Locate link whose click is still being handled:
    // its callback can change the store, which calls refresh from inside that click.
    m_footer->deleteLater();
    m_footer = nullptr;
  }
  m_footerText.clear();
  const std::optional<AskBackend> tool = commandLineBackend(m_choice);
  if (!tool) {
    const AppleModelStatus apple = appleStatusOf(m_ask);
    if (apple == AppleModelStatus::available) {
      m_footerText = QStringLiteral("Built into the system");
      m_footer = new MiddleElidedLabel(m_footerText, Fonts::monospaced(10.5), Theme::textTertiary(), this);
    } else {
      // A reason has to be read in full, so it wraps, while a path is kept to one line and
      // shortened in the middle.
      m_footerText = AppleModel::unavailableDetail(apple);
      auto* text = new ReasonLabel(m_footerText, Theme::textTertiary(), 11, this);
      m_footer = text;
    }
  } else if (m_ask.isAdministrator()) {
    m_footerText = QStringLiteral("Quorvane won't run command-line tools as root. Relaunch normally to use them.");
    m_footer = new ReasonLabel(m_footerText, Theme::textTertiary(), 11, this);
  } else {
    // While there is no result, neither branch applies and the card has no footer.
    const auto found = m_ask.detected().constFind(*tool);
    if (found != m_ask.detected().constEnd() && found->path) {
      m_footerText = *found->path;
      m_footer = new MiddleElidedLabel(m_footerText, Fonts::monospaced(10.5), Theme::textTertiary(), this);
    } else if (found != m_ask.detected().constEnd()) {
      auto* locate = new LinkButton(QStringLiteral("Locate\u2026"), this);
      locate->setObjectName(QStringLiteral("locate"));
      locate->setFont(Fonts::system(11.5));
      const AskBackend backend = *tool;
      connect(locate, &QAbstractButton::clicked, this, [this, backend] {
        if (m_locate) m_locate(backend);
      });
      m_footer = locate;
    }
  }
  // A wrapped reason takes the card's width so it can grow to the lines it needs; the others keep
  // their own width at the leading edge.
  if (m_footer) m_footerBox->addWidget(m_footer, 0, m_footer->hasHeightForWidth() ? Qt::Alignment() : Qt::AlignLeft);
  // The fill and border are painted from isSelected(), so the card itself needs a repaint as well
  // as its children.
  update();
}

// Returns null when there is nothing to offer: for the on-device model, which has no tool to
// locate, and as root, where tools are not run. Callers must check for it.
QMenu* ProviderCard::makeContextMenu(QWidget* parent) {
  const std::optional<AskBackend> tool = commandLineBackend(m_choice);
  if (!tool || m_ask.isAdministrator()) return nullptr;
  auto* menu = new QMenu(parent);
  const AskBackend backend = *tool;
  menu->addAction(QStringLiteral("Locate ") + name() + QStringLiteral(" CLI\u2026"), this, [this, backend] {
    if (m_locate) m_locate(backend);
  });
  // Going back to automatic detection makes sense only while a custom path is set; passing nullopt
  // removes that path.
  if (m_ask.customPath(backend)) {
    menu->addAction(QStringLiteral("Use Automatic Location"), this,
                    [this, backend] { m_ask.setCustomPath(std::nullopt, backend); });
  }
  return menu;
}

void ProviderCard::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeContextMenu(this);
  if (!menu) return;
  // popup() returns while the menu is still open, so the menu cannot be deleted here and deletes
  // itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// QWidget ignores a press by default, and Qt would then offer it to the parent, which would get
// the release too. Accepting it brings the release to this card.
void ProviderCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) event->accept();
  else QWidget::mousePressEvent(event);
}

// Selects on release and only inside the card, so a press can be called off by dragging out before
// letting go.
void ProviderCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_select) m_select();
  QWidget::mouseReleaseEvent(event);
}

// A key that selects is not passed to the base class, so it does not travel on to the parent
// widget.
void ProviderCard::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && m_select) {
    m_select();
    return;
  }
  QWidget::keyPressEvent(event);
}

QStringList ProviderCard::accessibleActionNames() const { return {QAccessibleActionInterface::pressAction()}; }

// Press is the only action announced, so the name is not examined.
void ProviderCard::doAccessibleAction(const QString&) {
  if (m_select) m_select();
}

void ProviderCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool selected = isSelected();
  painter.setPen(Qt::NoPen);
  painter.setBrush(selected ? Theme::bgElevated() : Theme::bgPanel());
  painter.drawRoundedRect(QRectF(rect()), 10, 10);
  const qreal width = selected ? 1.5 : 1.0;
  painter.setPen(QPen(selected ? Theme::accent() : Theme::stroke(), width));
  painter.setBrush(Qt::NoBrush);
  // Set in by half the pen width, with the radius reduced to match, so the outer edge follows the
  // 10 pixel corners of the fill. Selected, the 1.5 pen gives an inset of 0.75 and a radius of
  // 9.25; otherwise they are 0.5 and 9.5.
  painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10 - width / 2,
                          10 - width / 2);
}
