/*
 * Tests the settings page's own controls one by one, without a store or a page around them.
 * Behaviour is driven by mouse clicks and accessible actions and read from signal spies and
 * getters, while the disabled look is checked on rendered pixels. The last tests cover the
 * tint-to-fill mapping of callouts and badges and the wording of dates, with locale, time zone and
 * current time passed in so that the machine's own settings do not matter.
 */
#include <QAccessible>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"
#include "views/settings/Callout.h"
#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsFormat.h"
#include "views/settings/SettingsPopup.h"
#include "views/settings/SettingsStepper.h"
#include "views/settings/SettingsSwitch.h"
#include "views/settings/SettingsTheme.h"

namespace {

// The widget drawn over black.
QImage render(QWidget& widget) {
  widget.ensurePolished();
  // Takes the preferred size, so that the fixed probe points of the tests land on the same part of
  // the control each time.
  widget.resize(widget.sizeHint());
  QImage image(widget.size(), QImage::Format_ARGB32);
  // Black adds nothing to a blended colour, so a fill drawn at some opacity comes out as the fill
  // times that opacity.
  image.fill(Qt::black);
  // DrawChildren alone leaves out the window background, which would otherwise be painted over the
  // black.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

QString accessibleValue(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  return iface ? iface->text(QAccessible::Value) : QStringLiteral("<none>");
}

// Returns void because ASSERT_TRUE needs it. A failed assertion ends this helper only, and the
// calling test goes on.
void accessibleAction(QWidget* widget, const QString& action) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  ASSERT_TRUE(iface && iface->actionInterface());
  iface->actionInterface()->doAction(action);
}

TEST(SettingsSwitch, AClickFlipsItAndItsColoursAndValueFollow) {
  SettingsSwitch toggle;
  QSignalSpy clicks(&toggle, &QAbstractButton::clicked);
  EXPECT_EQ(toggle.trackColour(), SettingsTheme::controlOff());
  EXPECT_EQ(toggle.knobColour(), SettingsTheme::knobOff());
  EXPECT_EQ(accessibleValue(&toggle), QStringLiteral("Off"));

  QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(2, 2));  // the whole capsule takes clicks
  ASSERT_EQ(clicks.size(), 1);
  // The first argument of clicked is the new checked state.
  EXPECT_TRUE(clicks[0][0].toBool());
  EXPECT_EQ(toggle.trackColour(), Theme::accent());
  EXPECT_EQ(toggle.knobColour(), QColor(Qt::white));
  EXPECT_EQ(accessibleValue(&toggle), QStringLiteral("On"));

  // The accessible default action flips it without a slide and tells the binding.
  accessibleAction(&toggle, QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(toggle.isChecked());
  // Read straight after the action, with no event loop in between, so an exact 0.0 shows that the
  // knob did not animate.
  EXPECT_EQ(toggle.knobPosition(), 0.0);
  ASSERT_EQ(clicks.size(), 2);
  EXPECT_FALSE(clicks[1][0].toBool());

  // Set from code: the knob jumps, nothing is emitted.
  toggle.setChecked(true);
  EXPECT_EQ(toggle.knobPosition(), 1.0);
  EXPECT_EQ(clicks.size(), 2);

  toggle.setEnabled(false);
  QTest::mouseClick(&toggle, Qt::LeftButton);
  // The accessible action is a second way in besides the mouse, so it has to respect the disabled
  // state as well.
  accessibleAction(&toggle, QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(toggle.isChecked());
  EXPECT_EQ(clicks.size(), 2);
}

TEST(SettingsControls, DisabledControlsDrawAtReducedOpacity) {
  struct Case {
    const char* name;
    // Returns a new widget without a parent; the loop takes ownership of it.
    std::function<QWidget*()> make;
    QPoint probe;  // a point of the control's fill
    QColor fill;
  };
  const Case cases[] = {
      {"switch on", [] { auto* s = new SettingsSwitch; s->setChecked(true); return static_cast<QWidget*>(s); }, {6, 9},
       Theme::accent()},
      {"bordered button", [] { return static_cast<QWidget*>(new SettingsButton(QStringLiteral("Check Now"))); }, {4, 11},
       Theme::bgElevated()},
      {"primary button",
       [] { return static_cast<QWidget*>(new SettingsButton(QStringLiteral("Keep"), SettingsButton::Kind::primary)); },
       {4, 12}, Theme::accent()},
      {"popup",
       [] {
         // The popup is given a current entry so that it is drawn with a caption, as in use.
         auto* p = new SettingsPopup({{QStringLiteral("CPU"), 0}});
         p->setCurrent(QStringLiteral("CPU"), 0);
         return static_cast<QWidget*>(p);
       },
       {4, 11}, Theme::bgElevated()},
      {"stepper", [] { return static_cast<QWidget*>(new SettingsStepper(15, 600, 15, {})); }, {4, 11}, Theme::bgApp()},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QWidget> widget(c.make());
    // The enabled picture comes first and must show the plain fill. This proves that the probe
    // hits the fill and not text or a border, without which the disabled comparison would mean
    // little.
    const QColor enabled = render(*widget).pixelColor(c.probe);
    widget->setEnabled(false);
    const QColor disabled = render(*widget).pixelColor(c.probe);
    EXPECT_NEAR(enabled.red(), c.fill.red(), 2) << c.name;
    EXPECT_NEAR(enabled.green(), c.fill.green(), 2) << c.name;
    // Over black, a channel of 200 at an opacity of 0.5 would come out as 100. The tolerance of 2
    // absorbs rounding in the blending.
    EXPECT_NEAR(disabled.green(), c.fill.green() * SettingsTheme::kDisabledOpacity, 2) << c.name;
    EXPECT_NEAR(disabled.red(), c.fill.red() * SettingsTheme::kDisabledOpacity, 2) << c.name;
  }
}

TEST(SettingsButton, KindsHaveTheirHeightsAndWidths) {
  SettingsButton bordered(QStringLiteral("Unmute All"));
  SettingsButton primary(QStringLiteral("Unmute All"), SettingsButton::Kind::primary);
  // The last argument asks for a button that fills the width it is given, which shows in its
  // Expanding policy below.
  SettingsButton destructive(QStringLiteral("Use Codex Anyway"), SettingsButton::Kind::destructive, true);
  // Measured at run time, because the label's width depends on the fonts installed.
  const int label = QFontMetrics(Fonts::system(12)).horizontalAdvance(QStringLiteral("Unmute All"));
  EXPECT_EQ(bordered.sizeHint(), QSize(label + 20, 22));
  EXPECT_EQ(primary.sizeHint().height(), 24);
  // Only a lower bound, unlike the exact width of the bordered kind.
  EXPECT_GE(primary.sizeHint().width(), label + 24);
  EXPECT_EQ(destructive.sizeHint().height(), 22);
  EXPECT_EQ(destructive.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(bordered.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(SettingsButton::look(SettingsButton::Kind::destructive).border, SettingsTheme::dangerStroke());
  // An invalid colour stands for no border at all.
  EXPECT_FALSE(SettingsButton::look(SettingsButton::Kind::primary).border.isValid());
  EXPECT_EQ(SettingsButton::look(SettingsButton::Kind::primary).pressedOverlay, 0.18);
  EXPECT_EQ(SettingsButton::look(SettingsButton::Kind::bordered).pressedOverlay, 0.06);
}

TEST(SettingsStepper, StepsClampAtTheBoundsAndStayOffTheGrid) {
  struct Case {
    double start;
    double delta;
    double expected;
  };
  // Values are clamped but not rounded to multiples of the step: 20 up gives 35, not 30. 20 down
  // would be 5 and stops at 15, and 590 up would be 605 and stops at 600.
  const Case cases[] = {
      {600, 15, 600}, {600, -15, 585}, {15, -15, 15}, {20, 15, 35}, {20, -15, 15}, {100, 15, 115}, {100, -15, 85},
      {590, 15, 600},
  };
  for (const Case& c : cases) {
    SettingsStepper stepper(15, 600, 15, [](double v) { return QString::number(qint64(v)) + QStringLiteral(" s"); });
    stepper.setValue(c.start);
    // Attached after setValue(), so that only the click can be counted.
    QSignalSpy edits(&stepper, &SettingsStepper::valueEdited);
    QTest::mouseClick(c.delta > 0 ? stepper.upArrow() : stepper.downArrow(), Qt::LeftButton);
    EXPECT_EQ(stepper.value(), c.expected) << c.start << " by " << c.delta;
    // One edit is reported per click, even when the value is already at its bound, as with 600 up.
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0][0].toDouble(), c.expected);
  }
  SettingsStepper stepper(15, 600, 15, [](double v) { return QString::number(qint64(v)) + QStringLiteral(" s"); });
  stepper.setValue(120);
  // The accessible value is the formatter's text, unit included, and not the bare number.
  EXPECT_EQ(accessibleValue(&stepper), QStringLiteral("120 s"));
  accessibleAction(&stepper, QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(stepper.value(), 135);
  accessibleAction(&stepper, QAccessibleActionInterface::decreaseAction());
  accessibleAction(&stepper, QAccessibleActionInterface::decreaseAction());
  // One step up from 120 gives 135, and two steps down from there give 105.
  EXPECT_EQ(stepper.value(), 105);
}

TEST(SettingsPopup, TheMenuMarksTheCurrentEntryAndAChoiceIsEmitted) {
  SettingsPopup popup({{QStringLiteral("Paused"), 0}, {QStringLiteral("1 second"), 1}, {QStringLiteral("5 seconds"), 5}});
  popup.setCurrent(QStringLiteral("1 second"), 1);
  QSignalSpy chosen(&popup, &SettingsPopup::chosen);
  // No parent is passed, so the unique_ptr has to delete the menu.
  std::unique_ptr<QMenu> menu(popup.makeMenu(nullptr));
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  QStringList checked;
  for (QAction* a : actions)
    if (a->isChecked()) checked.append(a->text());
  // Comparing the whole list shows that the current entry is checked and that no other one is.
  EXPECT_EQ(checked, QStringList{QStringLiteral("1 second")});
  EXPECT_EQ(actions[2]->data(), QVariant(5));

  // A long caption widens the face; it never squeezes.
  const int narrow = popup.sizeHint().width();
  // The caption need not be one of the menu's entries; the face shows whatever text it is given.
  popup.setCurrent(QStringLiteral("Default (CLI setting) with a long caption"), 0);
  EXPECT_GT(popup.sizeHint().width(), narrow);
  EXPECT_EQ(popup.sizeHint().height(), 22);

  popup.setEnabled(false);
  QTest::mouseClick(&popup, Qt::LeftButton);
  EXPECT_TRUE(chosen.isEmpty());
}

TEST(SettingsBlocks, CalloutAndBadgeFillsFollowTheirTint) {
  struct Case {
    QColor tint;
    QColor callout;
    QColor badge;
  };
  // Danger, warn and accent each have a dim fill of their own. Other tints fall back to the
  // accent's for callouts, and badges part ways only for the secondary text colour, which gets the
  // elevated background.
  const Case cases[] = {
      {Theme::danger(), SettingsTheme::dangerDim(), SettingsTheme::dangerDim()},
      {Theme::warn(), SettingsTheme::warnDim(), SettingsTheme::warnDim()},
      {Theme::accent(), SettingsTheme::accentDim(), SettingsTheme::accentDim()},
      {Theme::info(), SettingsTheme::accentDim(), SettingsTheme::accentDim()},
      {Theme::textSecondary(), SettingsTheme::accentDim(), Theme::bgElevated()},
  };
  for (const Case& c : cases) {
    Callout callout(QStringLiteral("lock"), QStringLiteral("T"), QStringLiteral("x"), c.tint, true);
    Badge badge(QStringLiteral("Granted"), c.tint);
    EXPECT_EQ(callout.fill(), c.callout) << c.tint.name().toStdString();
    EXPECT_EQ(badge.fill(), c.badge) << c.tint.name().toStdString();
  }
}

TEST(SettingsFormat, DayAndMomentInTheLocale) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const QTimeZone utc = QTimeZone::utc();
  // A fixed current time, so that "Today" and "Yesterday" do not depend on when the test runs.
  const QDateTime now(QDate(2026, 3, 5), QTime(14, 0), utc);
  EXPECT_EQ(SettingsFormat::day(QDateTime(QDate(2026, 3, 1), QTime(9, 15), utc), us, utc), QStringLiteral("Mar 1, 2026"));
  // The same date in German, to show that the order of its parts comes from the locale and not
  // from a fixed pattern.
  EXPECT_EQ(SettingsFormat::day(QDateTime(QDate(2026, 3, 1), QTime(9, 15), utc), QLocale(QLocale::German, QLocale::Germany), utc),
            QStringLiteral("1. M\u00E4rz 2026"));
  struct Case {
    QDateTime moment;
    const char* expected;
  };
  // 300 seconds before 14:00 is 1:55 PM. The second moment is only 14 hours and 10 minutes back
  // but falls on the previous date, so calendar days decide, not elapsed time. Two days back, the
  // full date takes over.
  const Case cases[] = {
      {now.addSecs(-300), "Today at 1:55\u202FPM"},
      {QDateTime(QDate(2026, 3, 4), QTime(23, 50), utc), "Yesterday at 11:50\u202FPM"},
      {QDateTime(QDate(2026, 3, 3), QTime(9, 5), utc), "Mar 3, 2026 at 9:05\u202FAM"},
  };
  for (const Case& c : cases) {
    const QString text = SettingsFormat::moment(c.moment, now, us, utc);
    // The space before AM/PM differs between locale data versions.
    QString normalised = text;
    // Both sides get the same plain space, so either form of the locale data passes.
    normalised.replace(QChar(0x202F), QLatin1Char(' '));
    QString expected = QString::fromUtf8(c.expected);
    expected.replace(QChar(0x202F), QLatin1Char(' '));
    EXPECT_EQ(normalised, expected);
  }
  // The day turns at midnight of the given zone, not of UTC.
  const QTimeZone tokyo("Asia/Tokyo");
  // Tokyo is nine hours ahead, so 16:00 UTC on March 4 is 01:00 on March 5 there, and now is 23:00
  // on that same day. Counted in UTC, the answer would be "Yesterday".
  EXPECT_TRUE(SettingsFormat::moment(QDateTime(QDate(2026, 3, 4), QTime(16, 0), utc), now, us, tokyo).startsWith(QStringLiteral("Today")));
}

}  // namespace
