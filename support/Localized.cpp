#include "support/Localized.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "support/strings/Strings.h"

namespace tavix {
namespace {

struct Language {
    std::string_view code;
    std::span<const LocalizedText> (*table)();
};

// English first: it is the fallback and the language of the C locale.
constexpr Language kLanguages[] = {
    {"en", strings::en}, {"uk", strings::uk}, {"de", strings::de}, {"pl", strings::pl},
    {"es", strings::es}, {"fr", strings::fr}, {"kk", strings::kk}, {"cs", strings::cs},
    {"it", strings::it}, {"pt", strings::pt}, {"tr", strings::tr}, {"el", strings::el},
    {"bg", strings::bg}, {"ru", strings::ru},
};

constexpr auto kCodes = [] {
    std::array<std::string_view, std::size(kLanguages)> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = kLanguages[i].code;
    return codes;
}();

// Grouped by the screen that shows them; every table must hold exactly these.
constexpr std::string_view kKeys[] = {
    // Settings window.
    "settings.diagnostics",
    "settings.diagnosticsFooter",
    "settings.exportDiagnostics",
    "settings.exportDiagnosticsHint",
    "settings.checkForUpdates",
    "settings.freezeWatchdog",
    "settings.freezeWatchdogFooter",
    "settings.hotkeyOff",
    "settings.autoRelaunch",
    "settings.autoRelaunchFooter",
    "settings.axReplacement",
    "settings.axReplacementFooter",
    "settings.title",
    "settings.launchAtLogin",
    "settings.playSound",
    "settings.switchSound",
    "settings.autoSwitch",
    "settings.sensitivity",
    "settings.cautious",
    "settings.balanced",
    "settings.aggressive",
    "settings.manualSwitch",
    "settings.triggerKeys",
    "settings.skipAfterSwitch",
    "settings.activeKeyboards",
    "settings.excludedApps",
    "settings.excludedAppsCount",
    "settings.learnedWords",
    "settings.noSwitchWords",
    "settings.wordsCount",
    "settings.fnSecureFooter",
    "settings.fnConflictTitle",
    "settings.fnConflictMessage",
    "settings.fnRestoreTitle",
    "settings.fnRestoreMessage",
    "settings.fnLater",
    "settings.comboConflictTitle",
    "settings.comboConflictMessage",
    "settings.comboConflictCommandMessage",
    "settings.conflictActionInput",
    "settings.conflictActionSpotlight",
    "settings.convertWord",
    "settings.convertSelection",
    "settings.activationPing",
    "settings.activationPingWhy",
    // Popover and status-item menu.
    "menu.autoSwitch",
    "menu.pause",
    "menu.paused",
    "menu.pausedMinLeft",
    "menu.resume",
    "menu.pausedHoursLeft",
    "menu.sensitivity",
    "menu.cautious",
    "menu.balanced",
    "menu.aggressive",
    "menu.statistics",
    "menu.cursorIndicator",
    "menu.settings",
    "menu.quit",
    "menu.setupGuide",
    // Health banner and status-item tool tip.
    "health.noPermission",
    "health.tapUnavailable",
    "health.resumeMonitor",
    "health.relaunch",
    "status.tapAutoPaused",
    "status.tapLatched",
    // Popover.
    "quick.day",
    "quick.sessionReplacements",
    "quick.activeInApp",
    "quick.min",
    "quick.hour",
    "quick.dontSwitchWord",
    // Hotkey hints.
    "hotkey.doubleShift",
    "hotkey.control",
    "hotkey.option",
    "hotkey.command",
    "hotkey.ctrlSpace",
    "hotkey.cmdSpace",
    "hotkey.optCmdSpace",
    "hotkey.fn",
    // Sensitivity tooltips.
    "sensitivity.cautious.tooltip",
    "sensitivity.balanced.tooltip",
    "sensitivity.aggressive.tooltip",
    // Settings window footer.
    "about.version",
    "about.languages",
    "about.accessibility",
    "about.accessGranted",
    "about.accessRequired",
    "about.openSettings",
    "about.author",
    // Word-list and excluded-apps editors.
    "editor.excludedApps",
    "editor.done",
    "editor.add",
    "editor.addFromRunning",
    "editor.enterWord",
    "editor.bundlePlaceholder",
    "editor.search",
    "editor.export",
    "editor.import",
    "editor.delete",
    "editor.browseApps",
    "editor.emptyExcluded",
    "editor.remove",
    // Welcome window.
    "welcome.emailTitle",
    "welcome.emailReleases",
    "welcome.emailContact",
    "welcome.emailWhy",
    "welcome.emailPlaceholder",
    "welcome.activationPing",
    "welcome.activationPingOff",
    "welcome.activationPingDisable",
    "welcome.activationPingEnable",
    "welcome.betaDiagnostics",
    "welcome.betaDiagnosticsWhy",
    "welcome.title",
    "welcome.next",
    "welcome.back",
    "welcome.done",
    "welcome.skip",
    "welcome.optional",
    "welcome.step1Title",
    "welcome.step1Body",
    "welcome.step1Privacy",
    "welcome.step2Title",
    "welcome.accessibility",
    "welcome.accessibilityWhy",
    "welcome.inputMonitoring",
    "welcome.inputMonitoringWhy",
    "welcome.grant",
    "welcome.granted",
    "welcome.restartNeeded",
    "welcome.step3Title",
    "welcome.autoSwitch",
    "welcome.autoSwitchWhy",
    "welcome.tryIt",
    "welcome.moveWarning",
    "welcome.moveWarningWhy",
};

std::optional<std::string_view> find(std::span<const LocalizedText> table, std::string_view key) {
    const auto it = std::ranges::lower_bound(table, key, {}, &LocalizedText::key);
    if (it == table.end() || it->key != key) return std::nullopt;
    return it->text;
}

// Null and empty both mean "not set", as they do for the C library's locale variables.
std::string_view variable(const char* value) {
    return value ? std::string_view(value) : std::string_view();
}

// "C.UTF-8" is the C locale too; gettext ignores LANGUAGE for it as well.
bool isCLocale(std::string_view locale) {
    return locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

std::string_view languageWithTable(std::string_view name) {
    std::string code(name.substr(0, 2));
    for (char& c : code) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const std::string_view known : kCodes) {
        if (known == code) return known;
    }
    return kCodes[0];
}

}  // namespace

std::string localizedIn(std::string_view language, std::string_view key) {
    if (const auto text = find(localizedTable(language), key)) return std::string(*text);
    if (const auto text = find(strings::en(), key)) return std::string(*text);
    return std::string(key);
}

std::string localized(std::string_view key) {
    return localizedIn(interfaceLanguage(), key);
}

namespace {

std::string replacingPlaceholder(std::string text, std::string_view placeholder,
                                 std::string_view value) {
    if (std::size_t at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

}  // namespace

std::string localizedFormat(std::string_view key, int value) {
    return replacingPlaceholder(localized(key), "%d", std::to_string(value));
}

std::string localizedFormat(std::string_view key, std::string_view value) {
    return replacingPlaceholder(localized(key), "%@", value);
}

std::string_view interfaceLanguageFor(const char* language, const char* lcAll,
                                      const char* lcMessages, const char* lang) {
    std::string_view locale = variable(lcAll);
    if (locale.empty()) locale = variable(lcMessages);
    if (locale.empty()) locale = variable(lang);
    if (isCLocale(locale)) return kCodes[0];

    std::string_view list = variable(language);
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        if (!entry.empty()) return languageWithTable(entry);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return languageWithTable(locale);
}

std::string_view interfaceLanguage() {
    static const std::string_view language =
        interfaceLanguageFor(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                             std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    return language;
}

std::span<const std::string_view> localizedLanguages() {
    return kCodes;
}

std::span<const std::string_view> localizedKeys() {
    return kKeys;
}

std::span<const LocalizedText> localizedTable(std::string_view language) {
    for (const Language& entry : kLanguages) {
        if (entry.code == language) return entry.table();
    }
    return {};
}

}  // namespace tavix
