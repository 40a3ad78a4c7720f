// The one table of settings keys: the registered defaults in their registration order, then the
// keys that have no registered default (absent means the value stated here).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/ReleaseChannel.h"

namespace tavix {

class SettingsStore;

struct SettingsKeys {
    // Registered defaults.
    static constexpr const char* showCursorIndicator = "showCursorIndicator";
    static constexpr const char* autoSwitchEnabled = "autoSwitchEnabled";
    static constexpr const char* statisticsEnabled = "statisticsEnabled";
    static constexpr const char* sensitivityMode = "sensitivityMode";
    static constexpr const char* launchAtLogin = "launchAtLogin";
    static constexpr const char* playSwitchSound = "playSwitchSound";
    static constexpr const char* switchSoundName = "switchSoundName";
    static constexpr const char* hotkeyModifier = "hotkeyModifier";
    // The key that converts the word (or the run of words) just typed: "pause", "shift+f12"…;
    // "none" turns it off.
    static constexpr const char* convertWordHotkey = "convertWordHotkey";
    // The key that retypes the selected text as another layout types it; "none" turns it off.
    static constexpr const char* convertSelectionHotkey = "convertSelectionHotkey";
    static constexpr const char* triggerSpace = "triggerSpace";
    static constexpr const char* triggerTab = "triggerTab";
    static constexpr const char* triggerEnter = "triggerEnter";
    static constexpr const char* skipAfterManualSwitch = "skipAfterManualSwitch";
    // Capitals that another enabled language's dictionary lists as an abbreviation ("ГЫИ" typed
    // for "USB") are switched.
    static constexpr const char* switchKnownAbbreviations = "switchKnownAbbreviations";
    static constexpr const char* diagnosticsEnabled = "diagnosticsEnabled";
    static constexpr const char* activationPingEnabled = "activationPingEnabled";
    static constexpr const char* freezeWatchdogEnabled = "freezeWatchdogEnabled";
    static constexpr const char* autoRelaunchOnFreeze = "autoRelaunchOnFreeze";
    static constexpr const char* excludedApps = "excludedApps";
    static constexpr const char* learnedWords = "learnedWords";
    static constexpr const char* noSwitchWords = "noSwitchWords";
    static constexpr const char* hasSeenWelcome = "hasSeenWelcome";
    // Without a registered default.
    static constexpr const char* axReplacementEnabled = "axReplacementEnabled";
    static constexpr const char* undoCounts = "undoCounts";
    static constexpr const char* lastAutoRelaunchAt = "lastAutoRelaunchAt";
    static constexpr const char* activationPingSent = "activationPingSent";
    static constexpr const char* activationPingAttempts = "activationPingAttempts";
    static constexpr const char* emailSignupSent = "emailSignupSent";
    static constexpr const char* lastWelcomeChannel = "lastWelcomeChannel";
};

enum class SettingType { boolean, integer, real, string, stringArray, integerDictionary };

struct SettingDescription {
    const char* key;
    SettingType type;
    bool registered;  // has a registered default
};

// Every key: the registered ones in registration order, then the others.
const std::vector<SettingDescription>& settingDescriptions();
const SettingDescription* findSetting(std::string_view key);
std::string_view settingTypeName(SettingType type);  // "bool", "int", "float", "string", …

// The registered defaults for a channel, in registration order. statisticsEnabled and
// diagnosticsEnabled are on everywhere except on stable builds.
std::vector<std::pair<std::string, nlohmann::json>> registeredDefaults(ReleaseChannel channel);
void registerSettingsDefaults(SettingsStore& store, ReleaseChannel channel);

// axReplacementEnabled has no registered default: absent means on.
bool isAxReplacementEnabled(const SettingsStore& store);

}  // namespace tavix
