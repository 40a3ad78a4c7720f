#include "ui/qt/DesktopColorScheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#pragma push_macro("emit")
#undef emit
#include "support/Log.h"
#pragma pop_macro("emit")

namespace tavix {
namespace {

const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kPortalSettings = "org.freedesktop.portal.Settings";
const char* const kAppearance = "org.freedesktop.appearance";
const char* const kColorScheme = "color-scheme";
constexpr int kPortalTimeoutMs = 2000;

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

ColorPreference preferenceOfPortal(uint32_t value) {
    if (value == 1) return ColorPreference::dark;
    if (value == 2) return ColorPreference::light;
    return ColorPreference::none;
}

ColorPreference preferenceOfGnomeScheme(std::string_view value) {
    if (value == "prefer-dark") return ColorPreference::dark;
    if (value == "prefer-light") return ColorPreference::light;
    return ColorPreference::none;
}

// The portal's Read answers with a variant inside a variant (its newer ReadOne with one): unwrap
// them all.
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>()) value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

const char* nameOf(ColorPreference preference) {
    switch (preference) {
        case ColorPreference::dark:
            return "dark";
        case ColorPreference::light:
            return "light";
        case ColorPreference::none:
            break;
    }
    return "the style's own";
}

}  // namespace

ColorPreference preferenceOfThemeName(std::string_view name) {
    const std::string theme = lowered(name);
    if (theme.empty()) return ColorPreference::none;
    // GTK_THEME names a variant after a colon.
    if (const auto colon = theme.find(':'); colon != std::string::npos) {
        return theme.substr(colon + 1) == "dark" ? ColorPreference::dark : ColorPreference::light;
    }
    for (const char* suffix : {"-dark", "_dark", "dark"}) {
        const std::string_view end(suffix);
        if (theme.size() > end.size() && theme.ends_with(end)) return ColorPreference::dark;
    }
    return ColorPreference::light;
}

ColorPreference decideColorPreference(const ColorSignals& observed) {
    if (observed.gtkThemeVariable) {
        const ColorPreference byVariable = preferenceOfThemeName(*observed.gtkThemeVariable);
        if (byVariable != ColorPreference::none) return byVariable;
    }
    if (observed.portal) {
        const ColorPreference byPortal = preferenceOfPortal(*observed.portal);
        if (byPortal != ColorPreference::none) return byPortal;
    }
    if (observed.gnomeColorScheme) {
        const ColorPreference byScheme = preferenceOfGnomeScheme(*observed.gnomeColorScheme);
        if (byScheme != ColorPreference::none) return byScheme;
    }
    if (observed.gnomeThemeName) return preferenceOfThemeName(*observed.gnomeThemeName);
    return ColorPreference::none;
}

QPalette darkPalette() {
    const QColor window(0x2d, 0x2d, 0x2d), base(0x1f, 0x1f, 0x1f), button(0x38, 0x38, 0x38);
    const QColor text(0xee, 0xee, 0xee), disabledText(0x80, 0x80, 0x80);
    QPalette palette(button, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x27, 0x27, 0x27));
    palette.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xff, 0x7b, 0x63));
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
    palette.setColor(QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    palette.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xe8));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return palette;
}

std::unique_ptr<DesktopColorScheme> DesktopColorScheme::follow(
    const DesktopSettingReader& readSetting) {
    const char* platformTheme = std::getenv("QT_QPA_PLATFORMTHEME");
    if (platformTheme && *platformTheme) {
        log::info(LogCategory::app, "Colours: the Qt platform theme {} decides", platformTheme);
        return nullptr;
    }
    std::unique_ptr<DesktopColorScheme> scheme(new DesktopColorScheme());
    ColorSignals& observed = scheme->signals_;
    if (const char* variable = std::getenv("GTK_THEME"); variable && *variable) {
        observed.gtkThemeVariable = variable;
    }
    if (readSetting) {
        observed.gnomeColorScheme = readSetting("org.gnome.desktop.interface", "color-scheme");
        observed.gnomeThemeName = readSetting("org.gnome.desktop.interface", "gtk-theme");
    }
    scheme->update();
    scheme->askPortal();
    return scheme;
}

void DesktopColorScheme::askPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, "Read");
    read << QString(kAppearance) << QString(kColorScheme);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                QDBusPendingReply<QVariant> reply = *finished;
                if (reply.isError()) return;  // no portal, or one without the setting
                bool ok = false;
                const uint value = unwrapped(reply.value()).toUInt(&ok);
                if (!ok) return;
                signals_.portal = value;
                update();
            });
}

void DesktopColorScheme::portalSettingChanged(const QString& group, const QString& key,
                                              const QDBusVariant& value) {
    if (group != kAppearance || key != kColorScheme) return;
    bool ok = false;
    const uint scheme = unwrapped(value.variant()).toUInt(&ok);
    if (!ok) return;
    signals_.portal = scheme;
    update();
}

void DesktopColorScheme::update() {
    const ColorPreference preference = decideColorPreference(signals_);
    if (preference == current_) return;
    // Light and "no preference" look the same; only a change to or from dark repaints.
    const bool wasDark = current_ == ColorPreference::dark;
    current_ = preference;
    if (wasDark == (preference == ColorPreference::dark)) return;
    log::info(LogCategory::app, "Colours: {}", nameOf(preference));
    apply(preference);
}

void DesktopColorScheme::apply(ColorPreference preference) {
    if (preference == ColorPreference::dark) {
        // Fusion draws every control from the palette; the other styles keep light parts.
        if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0) {
            QApplication::setStyle(QStyleFactory::create("Fusion"));
        }
        QApplication::setPalette(darkPalette());
    } else {
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
}

}  // namespace tavix
