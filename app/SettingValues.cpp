#include "app/SettingValues.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "input/HotkeyMode.h"
#include "input/KeyCombo.h"
#include "language/SwitchDecision.h"

namespace tavix {
namespace {

// As `tavix defaults write` reads a bool: any case.
std::optional<bool> parseBool(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true" || text == "yes" || text == "1") return true;
    if (text == "false" || text == "no" || text == "0") return false;
    return std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> settingValueFromText(const SettingDescription& setting,
                                                   const std::string& text) {
    try {
        switch (setting.type) {
            case SettingType::boolean:
                if (auto value = parseBool(text)) return *value;
                return std::nullopt;
            case SettingType::integer: {
                std::size_t used = 0;
                const long long value = std::stoll(text, &used);
                if (used != text.size()) return std::nullopt;
                return value;
            }
            case SettingType::real: {
                std::size_t used = 0;
                const double value = std::stod(text, &used);
                if (used != text.size()) return std::nullopt;
                return value;
            }
            case SettingType::string:
                return text;
            case SettingType::stringArray: {
                if (!text.empty() && text.front() == '[') {
                    nlohmann::json value = nlohmann::json::parse(text);
                    if (!value.is_array()) return std::nullopt;
                    return value;
                }
                return splitList(text);
            }
            case SettingType::integerDictionary: {
                nlohmann::json value = nlohmann::json::parse(text);
                if (!value.is_object()) return std::nullopt;
                return value;
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<std::string> settingValueProblem(std::string_view key, const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if (key == SettingsKeys::sensitivityMode) {
        for (SensitivityMode mode :
             {SensitivityMode::cautious, SensitivityMode::balanced, SensitivityMode::aggressive}) {
            if (sensitivityModeName(mode) == text) return std::nullopt;
        }
        return "sensitivityMode is cautious, balanced or aggressive";
    }
    if (key == SettingsKeys::hotkeyModifier && !hotkeyModeFromRawValue(text)) {
        return "hotkeyModifier is one of doubleShift, control, option, command, ctrlSpace, "
               "cmdSpace, optCmdSpace, fn";
    }
    const bool hotkey =
        key == SettingsKeys::convertWordHotkey || key == SettingsKeys::convertSelectionHotkey;
    if (hotkey && !isKeyComboOff(text) && !parseKeyCombo(text)) {
        return std::string(key) +
               " is a key with modifiers (pause, shift+pause, ctrl+alt+space, f1–f12, a letter "
               "or a digit) or none";
    }
    return std::nullopt;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

}  // namespace tavix
