#include "views/kit/AppStyle.h"

#include <QApplication>
#include <QStyleFactory>

#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

QPalette AppStyle::darkPalette() {
  QPalette palette;
  auto both = [&palette](QPalette::ColorRole role, const QColor& colour) {
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
  };
  auto all = [&palette](QPalette::ColorRole role, const QColor& colour) { palette.setColor(role, colour); };

  all(QPalette::Window, Theme::bgApp());
  all(QPalette::Base, Theme::bgPanel());
  all(QPalette::AlternateBase, Theme::bgRowAlt());
  all(QPalette::Button, Theme::bgElevated());
  all(QPalette::ToolTipBase, Theme::bgElevated());
  all(QPalette::ToolTipText, Theme::textPrimary());
  all(QPalette::PlaceholderText, Theme::textTertiary());
  all(QPalette::Light, Theme::stroke().lighter(130));
  all(QPalette::Midlight, Theme::stroke());
  all(QPalette::Mid, Theme::stroke());
  all(QPalette::Dark, Theme::bgRowAlt());
  all(QPalette::Shadow, Theme::bgApp().darker(150));
  all(QPalette::BrightText, Theme::danger());
  all(QPalette::Link, Theme::info());
  all(QPalette::LinkVisited, Theme::info());
  all(QPalette::Highlight, Theme::accent());
  all(QPalette::HighlightedText, Theme::bgApp());

  both(QPalette::WindowText, Theme::textPrimary());
  both(QPalette::Text, Theme::textPrimary());
  both(QPalette::ButtonText, Theme::textPrimary());
  palette.setColor(QPalette::Disabled, QPalette::WindowText, Theme::textTertiary());
  palette.setColor(QPalette::Disabled, QPalette::Text, Theme::textTertiary());
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::textTertiary());
  palette.setColor(QPalette::Disabled, QPalette::Highlight, Theme::stroke());
  palette.setColor(QPalette::Disabled, QPalette::HighlightedText, Theme::textSecondary());
  return palette;
}

void AppStyle::apply(QApplication& app) {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setPalette(darkPalette());
  Symbols::ensureIconTheme();
}
