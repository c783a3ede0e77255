/*
 * Builds the whole card once, in the constructor: a header row, a rule and a row of captioned
 * facts. Which pill, buttons and columns exist is decided there by the optionals that are set, and
 * does not change afterwards. Later, setTargets() only swaps the process and port that the button
 * handlers read when clicked. fact() makes each captioned column and records its caption, so
 * captions() follows the order in which the columns are made.
 */
#include "views/ask/AskEntityCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "views/ask/AskCardButton.h"
#include "views/ask/AskCell.h"
#include "views/ask/AskNavigation.h"
#include "views/ask/AskPill.h"
#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/ProcessIcon.h"
#include "views/kit/Theme.h"

// The store is kept by reference and used on each click, so it must outlive the card; the facts
// and both targets are copied.
AskEntityCard::AskEntityCard(const Facts& facts, ProcessListViewModel& store, const std::optional<ProcessEntry>& entry,
                             const std::optional<PortEntry>& port, const QColor& outside, QWidget* parent)
    : RoundedBox(Theme::bgPanel(), Theme::stroke(), 9, parent), m_facts(facts), m_store(store), m_entry(entry),
      m_port(port) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new QWidget;
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(14, 10, 14, 10);
  headerLayout->setSpacing(10);
  auto* iconBox = new RoundedBox(Theme::infoDim(), Qt::transparent, 7);
  iconBox->setFixedSize(30, 30);
  auto* iconLayout = new QHBoxLayout(iconBox);
  iconLayout->setContentsMargins(0, 0, 0, 0);
  // The process icon needs a live entry. Without one a terminal symbol fills the same 30 by 30
  // box, so the titles start at the same place either way.
  if (entry) iconLayout->addWidget(new ProcessIcon(*entry, 18, 4), 0, Qt::AlignCenter);
  else iconLayout->addWidget(new SymbolView(QStringLiteral("terminal"), Theme::info(), 14), 0, Qt::AlignCenter);
  headerLayout->addWidget(iconBox);

  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(new AskCell(facts.name, Fonts::system(13.5, QFont::DemiBold), Theme::textPrimary()));
  if (facts.path) {
    // Eliding in the middle keeps both the start of the path and the file name at its end; the
    // tooltip holds the full path.
    auto* path = new AskCell(*facts.path, Fonts::monospaced(11), Theme::textTertiary(), 0, Qt::AlignLeft,
                             Qt::ElideMiddle);
    path->setToolTip(plainToolTip(*facts.path));
    titles->addWidget(path);
  }
  // With the only stretch in the header, the titles take the spare width and push the pill and
  // buttons to the right edge.
  headerLayout->addLayout(titles, 1);
  headerLayout->addSpacing(8);
  if (facts.status)
    headerLayout->addWidget(new AskPill(*facts.status, Fonts::system(11, QFont::Medium), Theme::warn(),
                                        Theme::warnDim(), QMargins(7, 3, 7, 3)));
  if (port) {
    m_ports = new AskCardButton(QStringLiteral("Show in Ports"), QStringLiteral("arrow.right"));
    // Reads m_port rather than the constructor's argument, a reference that may be gone by the
    // time of a click. After setTargets() has cleared the port the button is still there, but a
    // click does nothing.
    connect(m_ports, &QAbstractButton::clicked, this, [this] {
      if (m_port) AskNavigation::show(*m_port, m_store);
    });
    headerLayout->addWidget(m_ports);
  }
  if (entry) {
    m_reveal = new AskCardButton(QStringLiteral("Reveal process"), QStringLiteral("cpu"));
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
      if (m_entry) AskNavigation::reveal(m_entry->pid, m_store);
    });
    headerLayout->addWidget(m_reveal);
  }
  layout->addWidget(header);
  layout->addWidget(new Rule(Theme::stroke()));

  auto* factsRow = new RoundedBox(Theme::bgRowAlt(), Qt::transparent, 0);
  auto* factsLayout = new QHBoxLayout(factsRow);
  factsLayout->setContentsMargins(14, 10, 14, 10);
  factsLayout->setSpacing(16);
  // The PID decides over two columns, this one and PACKAGE below, while USER is added in every
  // case. Each column has stretch 1, so those present share the width evenly.
  if (facts.pid)
    factsLayout->addWidget(fact(QStringLiteral("PID"), new AskCell(QString::number(*facts.pid), Fonts::monospaced(12.5),
                                                                   Theme::textPrimary())),
                           1, Qt::AlignTop);
  factsLayout->addWidget(fact(QStringLiteral("USER"), new AskCell(facts.user.value_or(QStringLiteral("—")),
                                                                  Fonts::system(12.5), Theme::textPrimary())),
                         1, Qt::AlignTop);
  if (facts.pid) {
    auto* signature = new QWidget;
    auto* signatureLayout = new QHBoxLayout(signature);
    signatureLayout->setContentsMargins(0, 0, 0, 0);
    signatureLayout->setSpacing(6);
    signatureLayout->addWidget(new AskDot(facts.signature ? facts.signature->tint : Theme::textTertiary()));
    signatureLayout->addWidget(new AskCell(facts.signature ? facts.signature->text : QStringLiteral("Checking…"),
                                           Fonts::system(12.5), Theme::textPrimary()),
                               1);
    factsLayout->addWidget(fact(QStringLiteral("PACKAGE"), signature), 1, Qt::AlignTop);
  }
  if (facts.bind) {
    auto* bind = new QWidget;
    auto* bindLayout = new QHBoxLayout(bind);
    bindLayout->setContentsMargins(0, 0, 0, 0);
    bindLayout->setSpacing(6);
    auto* label = new AskCell(facts.bind->label, Fonts::monospaced(12.5), Theme::textPrimary());
    // The label makes no claim on spare width, which goes to the stretch after the pill, so the
    // state stays next to the address.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bindLayout->addWidget(label);
    // The match is exact: "LISTEN" gets the accent colours, and another state, such as
    // "ESTABLISHED", the neutral ones.
    const bool listening = facts.bind->state == QLatin1String("LISTEN");
    bindLayout->addWidget(new AskPill(facts.bind->state, Fonts::monospaced(10, QFont::Medium),
                                      listening ? Theme::accent() : Theme::textSecondary(),
                                      listening ? Theme::accentDim() : Theme::bgElevated(), QMargins(6, 2, 6, 2)));
    bindLayout->addStretch();
    factsLayout->addWidget(fact(QStringLiteral("BIND ADDRESS"), bind), 1, Qt::AlignTop);
  }
  layout->addWidget(factsRow);
  // The default `outside` is an invalid colour, which stands for the app background.
  clipChildren(outside.isValid() ? outside : Theme::bgApp());
}

// Adds and removes no button and leaves the shown facts alone: a card built without a port gets no
// "Show in Ports" even if one is passed here.
void AskEntityCard::setTargets(const std::optional<ProcessEntry>& entry, const std::optional<PortEntry>& port) {
  m_entry = entry;
  m_port = port;
}

// The returned column has no parent yet, so the caller must put it in a layout; `content` becomes
// a child of the column. Call it once per shown fact, since each call also appends to m_captions.
QWidget* AskEntityCard::fact(const QString& caption, QWidget* content) {
  m_captions.append(caption);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  auto* label = new QLabel(caption);
  label->setTextFormat(Qt::PlainText);
  QFont font = Fonts::system(10, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Theme::textTertiary());
  label->setPalette(palette);
  layout->addWidget(label);
  layout->addWidget(content);
  return column;
}
