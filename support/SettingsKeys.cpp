#include "support/SettingsKeys.h"

#include "support/SettingsStore.h"

namespace tavix {

using nlohmann::json;

const std::vector<SettingDescription>& settingDescriptions() {
    using K = SettingsKeys;
    using T = SettingType;
    static const std::vector<SettingDescription> table = {
        {K::showCursorIndicator, T::boolean, true},
        {K::autoSwitchEnabled, T::boolean, true},
        {K::statisticsEnabled, T::boolean, true},
        {K::sensitivityMode, T::string, true},
        {K::launchAtLogin, T::boolean, true},
        {K::playSwitchSound, T::boolean, true},
        {K::switchSoundName, T::string, true},
        {K::hotkeyModifier, T::string, true},
        {K::convertWordHotkey, T::string, true},
        {K::convertSelectionHotkey, T::string, true},
        {K::triggerSpace, T::boolean, true},
        {K::triggerTab, T::boolean, true},
        {K::triggerEnter, T::boolean, true},
        {K::skipAfterManualSwitch, T::boolean, true},
        {K::switchKnownAbbreviations, T::boolean, true},
        {K::diagnosticsEnabled, T::boolean, true},
        {K::activationPingEnabled, T::boolean, true},
        {K::freezeWatchdogEnabled, T::boolean, true},
        {K::autoRelaunchOnFreeze, T::boolean, true},
        {K::excludedApps, T::stringArray, true},
        {K::learnedWords, T::stringArray, true},
        {K::noSwitchWords, T::stringArray, true},
        {K::hasSeenWelcome, T::boolean, true},
        {K::axReplacementEnabled, T::boolean, false},
        {K::undoCounts, T::integerDictionary, false},
        {K::lastAutoRelaunchAt, T::real, false},
        {K::activationPingSent, T::boolean, false},
        {K::activationPingAttempts, T::integer, false},
        {K::emailSignupSent, T::boolean, false},
        {K::lastWelcomeChannel, T::string, false},
    };
    return table;
}

const SettingDescription* findSetting(std::string_view key) {
    for (const auto& description : settingDescriptions()) {
        if (key == description.key) return &description;
    }
    return nullptr;
}

std::string_view settingTypeName(SettingType type) {
    switch (type) {
        case SettingType::boolean:
            return "bool";
        case SettingType::integer:
            return "int";
        case SettingType::real:
            return "float";
        case SettingType::string:
            return "string";
        case SettingType::stringArray:
            return "array";
        case SettingType::integerDictionary:
            return "dictionary";
    }
    return "unknown";
}

std::vector<std::pair<std::string, json>> registeredDefaults(ReleaseChannel channel) {
    using K = SettingsKeys;
    const bool prerelease = channel != ReleaseChannel::stable;
    return {
        {K::showCursorIndicator, true},
        {K::autoSwitchEnabled, false},
        {K::statisticsEnabled, prerelease},
        {K::sensitivityMode, "balanced"},
        {K::launchAtLogin, false},
        {K::playSwitchSound, false},
        {K::switchSoundName, "Tink"},
        {K::hotkeyModifier, "doubleShift"},
        {K::convertWordHotkey, "pause"},
        {K::convertSelectionHotkey, "shift+pause"},
        {K::triggerSpace, true},
        {K::triggerTab, false},
        {K::triggerEnter, false},
        {K::skipAfterManualSwitch, false},
        {K::switchKnownAbbreviations, true},
        {K::diagnosticsEnabled, prerelease},
        {K::activationPingEnabled, true},
        {K::freezeWatchdogEnabled, true},
        {K::autoRelaunchOnFreeze, false},
        {K::excludedApps, json::array()},
        {K::learnedWords, json::array()},
        {K::noSwitchWords, json::array()},
        {K::hasSeenWelcome, false},
    };
}

void registerSettingsDefaults(SettingsStore& store, ReleaseChannel channel) {
    json defaults = json::object();
    for (auto& [key, value] : registeredDefaults(channel)) defaults[key] = std::move(value);
    store.registerDefaults(defaults);
}

bool isAxReplacementEnabled(const SettingsStore& store) {
    if (!store.objectForKey(SettingsKeys::axReplacementEnabled)) return true;
    return store.boolForKey(SettingsKeys::axReplacementEnabled);
}

}  // namespace tavix
