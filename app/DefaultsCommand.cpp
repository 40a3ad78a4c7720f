#include "app/DefaultsCommand.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>

#include "app/SettingValues.h"
#include "platform/Paths.h"
#include "support/Log.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

using nlohmann::json;

constexpr const char* kUsage =
    "Usage: tavix defaults read [KEY]\n"
    "       tavix defaults write KEY -bool|-int|-float|-string|-array VALUE…\n"
    "       tavix defaults delete KEY\n";

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string dumped(const json& value) {
    return value.dump(4, ' ', false, json::error_handler_t::replace);
}

std::optional<SettingType> typeForFlag(std::string_view flag) {
    if (flag == "-bool") return SettingType::boolean;
    if (flag == "-int") return SettingType::integer;
    if (flag == "-float") return SettingType::real;
    if (flag == "-string") return SettingType::string;
    if (flag == "-array") return SettingType::stringArray;
    return std::nullopt;
}

std::optional<bool> parseBool(std::string_view text) {
    const std::string lower = asciiLower(text);
    if (lower == "true" || lower == "yes" || lower == "1") return true;
    if (lower == "false" || lower == "no" || lower == "0") return false;
    return std::nullopt;
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

class DefaultsCommand {
public:
    DefaultsCommand(SettingsStore& store, std::ostream& out, std::ostream& err)
        : store_(store), out_(out), err_(err) {}

    int run(const Args& args) {
        if (args.empty()) return usage();
        const std::string& verb = args[0];
        if (verb == "help" || verb == "--help" || verb == "-h") {
            out_ << kUsage;
            return 0;
        }
        if (verb == "read" && args.size() == 1) return readAll();
        if (verb == "read" && args.size() == 2) return readKey(args[1]);
        if (verb == "write" && args.size() >= 2) return write(args);
        if (verb == "delete" && args.size() == 2) return remove(args[1]);
        return usage();
    }

private:
    int usage() {
        err_ << kUsage;
        return 2;
    }

    int fail(const std::string& message) {
        err_ << "tavix defaults: " << escapedForMessage(message) << "\n";
        return 1;
    }

    int unknownKey(const std::string& key) {
        std::string known;
        for (const auto& description : settingDescriptions()) {
            known += known.empty() ? "" : ", ";
            known += description.key;
        }
        return fail("unknown key '" + key + "'; the keys are: " + known);
    }

    int saveFailed() {
        return fail("could not save the settings to " + store_.filePath() + " (see the log)");
    }

    int readAll() {
        out_ << dumped(store_.storedValues()) << "\n";
        return 0;
    }

    // Unknown keys that are stored anyway (a hand-edited file) can still be read and deleted.
    int readKey(const std::string& key) {
        if (!findSetting(key) && !store_.hasStoredValue(key)) return unknownKey(key);
        const auto value = store_.objectForKey(key);
        if (!value) return fail("'" + key + "' is not set");
        if (value->is_string()) {
            out_ << value->get_ref<const std::string&>() << "\n";
        } else {
            out_ << dumped(*value) << "\n";
        }
        return 0;
    }

    int write(const Args& args) {
        const std::string& key = args[1];
        const SettingDescription* setting = findSetting(key);
        if (!setting) return unknownKey(key);
        if (args.size() < 3) return fail("missing type for '" + key + "'");
        const std::string& flag = args[2];
        const auto type = typeForFlag(flag);
        if (!type) {
            return fail("unknown type '" + flag + "'; use -bool, -int, -float, -string or -array");
        }
        if (*type != setting->type) {
            if (setting->type == SettingType::integerDictionary) {
                return fail("'" + key + "' is a dictionary and cannot be written here; " +
                            "'tavix defaults delete " + key + "' resets it");
            }
            return fail("'" + key + "' is a " + std::string(settingTypeName(setting->type)) +
                        " setting; write it with -" + std::string(settingTypeName(setting->type)));
        }
        const Args values(args.begin() + 3, args.end());
        if (*type == SettingType::stringArray) return saved(store_.setArray(key, values));
        if (values.empty()) return fail("missing value for '" + key + "'");
        if (values.size() > 1) return fail("too many values for '" + key + "'");
        const std::string& text = values.front();
        switch (*type) {
            case SettingType::boolean: {
                const auto value = parseBool(text);
                if (!value) return fail("'" + text + "' is not a bool (true/false/yes/no/1/0)");
                return saved(store_.setBool(key, *value));
            }
            case SettingType::integer: {
                const auto value = parseNumber<std::int64_t>(text);
                if (!value) return fail("'" + text + "' is not a 64-bit integer");
                return saved(store_.setInteger(key, *value));
            }
            case SettingType::real: {
                const auto value = parseNumber<double>(text);
                if (!value) return fail("'" + text + "' is not a finite number");
                return saved(store_.setDouble(key, *value));
            }
            case SettingType::string:
                if (std::optional<std::string> problem = settingValueProblem(key, text)) {
                    return fail("'" + text + "' is refused: " + *problem);
                }
                return saved(store_.setString(key, text));
            case SettingType::stringArray:
            case SettingType::integerDictionary:
                break;
        }
        return usage();
    }

    int remove(const std::string& key) {
        if (!store_.hasStoredValue(key)) {
            if (!findSetting(key)) return unknownKey(key);
            return fail("'" + key + "' is not set; nothing deleted");
        }
        return saved(store_.removeObjectForKey(key));
    }

    int saved(bool ok) { return ok ? 0 : saveFailed(); }

    SettingsStore& store_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace

int runDefaultsCommand(const Args& args, SettingsStore& store, ReleaseChannel channel,
                       std::ostream& out, std::ostream& err) {
    registerSettingsDefaults(store, channel);
    return DefaultsCommand(store, out, err).run(args);
}

int runDefaultsCommand(const Args& args) {
    // A terminal command: the store's problems (a damaged file moved aside, a failed save) belong
    // on this command's standard error, in plain words.
    log::setOutput(LogOutput::none);
    const Subscription echo =
        log::addSink([](LogCategory, LogLevel level, const std::string& text) {
            if (level >= LogLevel::notice) std::cerr << "tavix defaults: " << text << "\n";
        });
    SettingsStore store(Paths::fromEnvironment().settingsFile());
    return runDefaultsCommand(args, store, currentReleaseChannel(), std::cout, std::cerr);
}

}  // namespace tavix
