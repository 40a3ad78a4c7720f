// Settings given on the command line (`tavix defaults write`, `tavix simulate --set`): the same
// checks for both, so a value the program would only read as its default (a misspelt
// sensitivity, an unknown hotkey) is refused with a message rather than stored.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/SettingsKeys.h"

namespace tavix {

// `text` read as the setting's type wants it; nothing when it does not read as that type.
std::optional<nlohmann::json> settingValueFromText(const SettingDescription& setting,
                                                   const std::string& text);

// Why `value` is not a value `key` can take (beyond its type); nothing when it is.
std::optional<std::string> settingValueProblem(std::string_view key, const nlohmann::json& value);

// The non-empty items of a comma-separated list ("us,ru" → us, ru), as the command line gives
// layouts and array settings.
std::vector<std::string> splitList(const std::string& text);

}  // namespace tavix
