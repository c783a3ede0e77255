/*
 * Shows a banner when the search text uses an unknown field, with a button that puts the closest
 * process field in its place. All changes run through rebuild(), which discards the old banner and
 * derives a new one from the store's current text. The suggestion button only changes that text,
 * and the store's searchTextChanged signal brings the update back here. A dismissal is remembered
 * as the whole search text, so it holds only while the text is exactly the same.
 */
#include "views/processes/ProcessQueryWarning.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>

#include "models/SearchQuery.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/DismissButton.h"
#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Symbols.h"
#include "views/kit/TextBlock.h"
#include "views/kit/Theme.h"
#include "views/kit/TokenChip.h"
#include "views/kit/TokenText.h"

namespace {

// The banner's background: the warning tint with a line over its bottom edge.
class Banner : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::warnDim());
    painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::warnStroke());
  }
};

// The "Did you mean" button: a bold token on the accent tint.
class FixButton : public TokenChip {
 public:
  FixButton(const QString& key, const QString& value)
      : TokenChip(key, value, true, Theme::accentDim(), Theme::accentStroke(), QMargins(8, 2, 8, 2)) {
    setObjectName(QStringLiteral("didYouMean"));
  }
};

}  // namespace

ProcessQueryWarning::ProcessQueryWarning(ProcessListViewModel& model, std::optional<int> width, QWidget* parent)
    : QWidget(parent), m_model(model), m_width(width) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The signal reports only later changes, so the call after it covers a text that is already
  // there.
  connect(&m_model, &ProcessListViewModel::searchTextChanged, this, &ProcessQueryWarning::rebuild);
  rebuild();
}

// Finds the word to quote in the banner as the user typed it, apart from its quotation marks: for
// the unknown name "foo", "-Foo:bar" comes back with its minus and capital. If no word matches,
// the result is just "foo:".
QString ProcessQueryWarning::token(const QString& unknown, const QString& text) {
  const QString needle = unknown.toLower() + QLatin1Char(':');
  for (QString candidate : SearchQuery::rawTokens(text)) {
    candidate.remove(QLatin1Char('"'));
    const QString lower = candidate.toLower();
    if (lower.startsWith(needle) || lower.startsWith(QLatin1Char('-') + needle)) return candidate;
  }
  return needle;
}

QString ProcessQueryWarning::replacingFieldKey(const QString& text, const QString& unknown, SearchField field) {
  // The name must follow the start or white space, with an optional minus, so the same letters at
  // the end of a longer word are left alone. Replacing "prt" by "port" turns "prt:80 -PRT:22
  // xprt:1" into "port:80 -port:22 xprt:1". Escaping makes special characters in the typed name
  // match literally.
  const QRegularExpression pattern(
      QStringLiteral("(^|\\s)(-?)") + QRegularExpression::escape(unknown) + QLatin1Char(':'),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  if (!pattern.isValid()) return text;
  QString result = text;
  // Qt's replacement syntax: \1 and \2 are the white space (or the start) and the "-".
  result.replace(pattern, QStringLiteral("\\1\\2") + toRaw(field) + QLatin1Char(':'));
  return result;
}

// Shared by the banner's button and the rows of FieldList. It reads the search text at the moment
// of the click, so the edit applies to what is there now.
void ProcessQueryWarning::replaceFieldKey(ProcessListViewModel& model, const QString& unknown, SearchField field) {
  model.setSearchText(replacingFieldKey(model.searchText(), unknown, field));
}

// The search text does not change here, so no signal arrives and rebuild() has to be called
// directly.
void ProcessQueryWarning::dismiss() {
  m_dismissedFor = m_model.searchText();
  rebuild();
}

// QWidget::setParent() hides the widget it moves, so visibility is applied again once the base
// class has handled the change. This is also when a warning held back for want of a parent
// appears.
bool ProcessQueryWarning::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::ParentChange) applyVisibility();
  return handled;
}

void ProcessQueryWarning::applyVisibility() {
  // A widget without a parent would become a window of its own; its host shows it.
  if (!parentWidget() && m_hasWarning) return;
  setVisible(m_hasWarning);
}

void ProcessQueryWarning::rebuild() {
  // Hiding takes the old banner out of the layout's reckoning at once, so it leaves no space
  // beside its successor until it is deleted.
  if (m_banner) {
    m_banner->hide();
    m_banner->deleteLater();  // its button may still be running its click
    m_banner = nullptr;
  }
  const QString text = m_model.searchText();
  const SearchQuery query = SearchQuery::parse(text);
  m_hasWarning = !(m_dismissedFor && *m_dismissedFor == text) && !query.unknownFields.isEmpty();
  if (!m_hasWarning) {
    applyVisibility();
    return;
  }
  // Only the first unknown field is reported; once it is corrected, the next rebuild names the
  // following one.
  const QString unknown = query.unknownFields.first();
  const QString carrier = token(unknown, text);
  // Empty when nothing is close enough, and the banner then has no suggestion.
  const std::optional<SearchField> closest = SearchFields::closest(unknown, SearchFields::processFields());

  m_banner = new Banner(this);
  m_banner->setObjectName(QStringLiteral("queryWarning"));
  auto* row = new QHBoxLayout(m_banner);
  row->setContentsMargins(14, 8, 10, 8);
  row->setSpacing(8);
  row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), Theme::warn(), 13), 0, Qt::AlignVCenter);
  row->addWidget(TextBlock::oneLine(unknown + QLatin1Char(':'), Fonts::monospaced(12, QFont::Bold), Theme::warn()), 0,
                 Qt::AlignVCenter);
  auto* sentence = new TextBlock(QStringLiteral("isn’t a search field, so “") + carrier +
                                     QStringLiteral("” was searched as plain text."),
                                 Fonts::system(12.5), Theme::textPrimary(), Qt::AlignLeft | Qt::AlignVCenter, 2);
  sentence->setObjectName(QStringLiteral("warningSentence"));
  row->addWidget(sentence);
  row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  if (closest) {
    // Splits at the first colon, so "foo:a:b" keeps "a:b" as the value shown on the button.
    const int colon = carrier.indexOf(QLatin1Char(':'));
    const QString value = colon >= 0 ? carrier.mid(colon + 1) : QString();
    auto* group = new QHBoxLayout;
    group->setSpacing(6);
    group->addWidget(TextBlock::oneLine(QStringLiteral("Did you mean"), Fonts::system(12.5), Theme::textSecondary()), 0,
                     Qt::AlignVCenter);
    auto* fix = new FixButton(toRaw(*closest) + QLatin1Char(':'), value);
    fix->setToolTip(plainToolTip(QStringLiteral("Replace ") + unknown + QStringLiteral(": with ") + toRaw(*closest) +
                                 QLatin1Char(':')));
    // The handler needs its own copies, because the locals of rebuild() are gone by the time of a
    // click.
    const SearchField field = *closest;
    connect(fix, &QAbstractButton::clicked, this, [this, unknown, field] { replaceFieldKey(m_model, unknown, field); });
    group->addWidget(fix, 0, Qt::AlignVCenter);
    group->addWidget(TextBlock::oneLine(QStringLiteral("?"), Fonts::system(12.5), Theme::textSecondary()), 0, Qt::AlignVCenter);
    row->addLayout(group);
  }
  auto* close = new DismissButton;
  connect(close, &QAbstractButton::clicked, this, &ProcessQueryWarning::dismiss);
  row->addWidget(close, 0, Qt::AlignVCenter);

  // With a fixed width the banner sits at the left; without one it stretches across the row. The
  // casts hold because the constructor installs a QHBoxLayout.
  if (m_width) {
    m_banner->setFixedWidth(*m_width);
    static_cast<QHBoxLayout*>(layout())->addWidget(m_banner, 0, Qt::AlignLeft);
  } else {
    static_cast<QHBoxLayout*>(layout())->addWidget(m_banner, 1);
  }
  m_banner->show();  // a child added to a shown widget stays hidden otherwise
  applyVisibility();
}
