#include "language/SwitchDecision.h"

#include <array>
#include <nlohmann/json.hpp>

namespace tavix {

namespace {

constexpr std::array<std::pair<SwitchDecision, std::string_view>, 8> kDecisionNames{{
    {SwitchDecision::switched, "switched"},
    {SwitchDecision::noSwitch, "noSwitch"},
    {SwitchDecision::ambiguous, "ambiguous"},
    {SwitchDecision::deferred, "deferred"},
    {SwitchDecision::belowThreshold, "belowThreshold"},
    {SwitchDecision::tooShort, "tooShort"},
    {SwitchDecision::codeDetected, "codeDetected"},
    {SwitchDecision::noProfiles, "noProfiles"},
}};

constexpr std::array<std::pair<SensitivityMode, std::string_view>, 3> kSensitivityNames{{
    {SensitivityMode::cautious, "cautious"},
    {SensitivityMode::balanced, "balanced"},
    {SensitivityMode::aggressive, "aggressive"},
}};

}  // namespace

std::string_view switchDecisionName(SwitchDecision decision) {
    for (const auto& [value, name] : kDecisionNames)
        if (value == decision) return name;
    return "noProfiles";
}

std::optional<SwitchDecision> parseSwitchDecision(std::string_view name) {
    for (const auto& [value, text] : kDecisionNames)
        if (text == name) return value;
    return std::nullopt;
}

std::string_view sensitivityModeName(SensitivityMode mode) {
    for (const auto& [value, name] : kSensitivityNames)
        if (value == mode) return name;
    return "balanced";
}

SensitivityMode parseSensitivityMode(std::string_view name) {
    for (const auto& [value, text] : kSensitivityNames)
        if (text == name) return value;
    return SensitivityMode::balanced;
}

void to_json(nlohmann::json& json, const ScoringDetail& detail) {
    json = nlohmann::json{{"profileCode", detail.profileCode},
                          {"word", detail.word},
                          {"score", detail.score},
                          {"isDictionaryMatch", detail.isDictionaryMatch}};
}

void from_json(const nlohmann::json& json, ScoringDetail& detail) {
    json.at("profileCode").get_to(detail.profileCode);
    json.at("word").get_to(detail.word);
    json.at("score").get_to(detail.score);
    json.at("isDictionaryMatch").get_to(detail.isDictionaryMatch);
}

}  // namespace tavix
