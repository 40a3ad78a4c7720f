// Settings given on the command line (`tavix defaults write`, `tavix simulate --set`): the same
// checks for both, so a value the program would only read as its default (a misspelt
// sensitivity, an unknown hotkey) is refused with a message rather than stored.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "support/SettingsKeys.h"

namespace tavix {

// `text` read as the setting's type wants it; nothing when it does not read as that type.
std::optional<nlohmann::json> settingValueFromText(const SettingDescription& setting,
                                                   const std::string& text);

// Why `value` is not a value `key` can take (beyond its type); nothing when it is.
std::optional<std::string> settingValueProblem(std::string_view key, const nlohmann::json& value);

}  // namespace tavix
