// Light or dark windows as the desktop asks: the freedesktop portal's "color-scheme" (asked
// without waiting, and followed when it changes), GTK_THEME, and GNOME's settings. Qt 6.4 has no
// such signal of its own; where the user chose a Qt platform theme (QT_QPA_PLATFORMTHEME), that
// theme decides and nothing is changed here.
#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QDBusVariant;

namespace tavix {

enum class ColorPreference { none, light, dark };

// A string key of the desktop's settings (GSettings schema and key), when it has one.
using DesktopSettingReader =
    std::function<std::optional<std::string>(const std::string& schema, const std::string& key)>;

// What the desktop says, each signal where it said anything.
struct ColorSignals {
    std::optional<std::string> gtkThemeVariable{};  // GTK_THEME, the user's explicit choice
    std::optional<uint32_t> portal{};               // 0 no preference, 1 dark, 2 light
    std::optional<std::string> gnomeColorScheme{};  // "default", "prefer-dark", "prefer-light"
    std::optional<std::string> gnomeThemeName{};    // "Adwaita", "Adwaita-dark", "Yaru-dark"…
};

// A theme name's variant: "Adwaita:dark", "Arc-Dark", "Yaru-dark" are dark; "Arc-Darker" is a
// light theme with dark title bars.
ColorPreference preferenceOfThemeName(std::string_view name);
// The first signal that states a preference, in the order of ColorSignals.
ColorPreference decideColorPreference(const ColorSignals& observed);

// Dark colours for Qt's Fusion style, close to the desktops' own dark themes.
QPalette darkPalette();

class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    // Reads the preference, applies it to the application and follows the portal's changes.
    // Null where a Qt platform theme was chosen. `readSetting` may be empty (no GNOME settings).
    static std::unique_ptr<DesktopColorScheme> follow(const DesktopSettingReader& readSetting);

    ColorPreference current() const { return current_; }
    // Dark: Fusion with darkPalette(); otherwise the style's own palette.
    static void apply(ColorPreference preference);

private:
    DesktopColorScheme() = default;
    void askPortal();
    void update();
    Q_SLOT void portalSettingChanged(const QString& group, const QString& key,
                                     const QDBusVariant& value);

    ColorSignals signals_;
    ColorPreference current_ = ColorPreference::none;
};

}  // namespace tavix
