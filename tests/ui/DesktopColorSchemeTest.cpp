// Light or dark windows: which of the desktop's observed decides, and what applying a preference
// does to the application's colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/CaseNames.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/DesktopColorScheme.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

constexpr ColorPreference kNone = ColorPreference::none;
constexpr ColorPreference kLight = ColorPreference::light;
constexpr ColorPreference kDark = ColorPreference::dark;

TEST(DesktopColorSchemeTest, ThemeNamesTellTheirVariant) {
    const std::pair<const char*, ColorPreference> cases[] = {
        {"", kNone},
        {"Adwaita", kLight},
        {"Adwaita:dark", kDark},
        {"Adwaita:light", kLight},
        {"Adwaita-dark", kDark},
        {"Yaru-dark", kDark},
        {"Arc-Dark", kDark},
        {"Arc-Darker", kLight},
        {"Breeze_Dark", kDark},
        {"HighContrast", kLight},
        {"Dark", kLight},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(preferenceOfThemeName(name), expected) << name;
    }
}

struct ObservedCase {
    const char* name;
    ColorSignals observed;
    ColorPreference expected;
};

class ColorSignalsDecide : public testing::TestWithParam<ObservedCase> {};

TEST_P(ColorSignalsDecide, TheFirstSignalWithAPreference) {
    EXPECT_EQ(decideColorPreference(GetParam().observed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ui, ColorSignalsDecide,
    testing::Values(
        ObservedCase{"Nothing", {}, kNone}, ObservedCase{"PortalDark", {.portal = 1}, kDark},
        ObservedCase{
            "PortalLightOverGnomeDark", {.portal = 2, .gnomeColorScheme = "prefer-dark"}, kLight},
        // A portal without a preference leaves it to GNOME's own settings.
        ObservedCase{"PortalNoPreference", {.portal = 0, .gnomeColorScheme = "prefer-dark"}, kDark},
        ObservedCase{"UnknownPortalValue", {.portal = 7}, kNone},
        ObservedCase{
            "GtkThemeVariableWins", {.gtkThemeVariable = "Adwaita:dark", .portal = 2}, kDark},
        ObservedCase{"GnomeDefaultSchemeThenThemeName",
                     {.gnomeColorScheme = "default", .gnomeThemeName = "Yaru-dark"},
                     kDark},
        ObservedCase{"GnomeThemeNameLight", {.gnomeThemeName = "Adwaita"}, kLight}),
    caseName<ObservedCase>);

double lightness(QPalette::ColorRole role) {
    return QApplication::palette().color(QPalette::Active, role).lightnessF();
}

TEST(DesktopColorSchemeTest, DarkRepaintsTheApplicationAndLightGivesTheStyleItsPaletteBack) {
    uitest::application();
    DesktopColorScheme::apply(kDark);
    EXPECT_LT(lightness(QPalette::Window), 0.25);
    EXPECT_LT(lightness(QPalette::Base), 0.25);
    EXPECT_GT(lightness(QPalette::WindowText), 0.8);
    EXPECT_GT(lightness(QPalette::Text), 0.8);
    // Disabled text stays readable and apart from enabled text.
    const QColor disabled = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_GT(disabled.lightnessF(), 0.4);
    EXPECT_LT(disabled.lightnessF(), lightness(QPalette::Text));

    DesktopColorScheme::apply(kLight);
    EXPECT_EQ(QApplication::palette(), QApplication::style()->standardPalette());
    EXPECT_GT(lightness(QPalette::Window), 0.7);
}

TEST(DesktopColorSchemeTest, AChosenQtPlatformThemeIsLeftToDecide) {
    uitest::application();
    DesktopColorScheme::apply(kLight);
    const QPalette before = QApplication::palette();
    ::setenv("GTK_THEME", "Adwaita:dark", 1);
    ::setenv("QT_QPA_PLATFORMTHEME", "qt6ct", 1);
    EXPECT_EQ(DesktopColorScheme::follow({}), nullptr);
    EXPECT_EQ(QApplication::palette(), before);

    ::unsetenv("QT_QPA_PLATFORMTHEME");
    auto scheme = DesktopColorScheme::follow({});
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->current(), kDark);
    EXPECT_LT(lightness(QPalette::Window), 0.25);
    ::unsetenv("GTK_THEME");
    DesktopColorScheme::apply(kLight);

    // GNOME's own settings, read through the desktop's reader.
    std::vector<std::string> asked;
    scheme = DesktopColorScheme::follow([&](const std::string& schema, const std::string& key) {
        asked.push_back(schema + " " + key);
        return key == "color-scheme" ? std::optional<std::string>("prefer-dark") : std::nullopt;
    });
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->current(), kDark);
    EXPECT_EQ(asked, (std::vector<std::string>{"org.gnome.desktop.interface color-scheme",
                                               "org.gnome.desktop.interface gtk-theme"}));
    DesktopColorScheme::apply(kLight);
}

}  // namespace
}  // namespace tavix
