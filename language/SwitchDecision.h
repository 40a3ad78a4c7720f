// The scorer's verdict on one word and the evidence behind it. The decision names are the
// strings the statistics files store, so they never change.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/InputSources.h"

namespace tavix {

enum class SwitchDecision {
    switched,
    noSwitch,
    ambiguous,
    // Never returned by the scorer: the pipeline records it for words it holds back.
    deferred,
    belowThreshold,
    tooShort,
    codeDetected,
    noProfiles,
};

std::string_view switchDecisionName(SwitchDecision decision);
std::optional<SwitchDecision> parseSwitchDecision(std::string_view name);

enum class SensitivityMode { cautious, balanced, aggressive };

std::string_view sensitivityModeName(SensitivityMode mode);
// Unknown or missing names read as balanced, so a hand-edited setting never disables scoring.
SensitivityMode parseSensitivityMode(std::string_view name);

// One scored rendering.
struct ScoringDetail {
    std::string profileCode;
    std::string word;
    double score = 0;
    bool isDictionaryMatch = false;
    bool operator==(const ScoringDetail&) const = default;
};

// JSON keys are the field names.
void to_json(nlohmann::json& json, const ScoringDetail& detail);
void from_json(const nlohmann::json& json, ScoringDetail& detail);

// Scores per layout id in the order the layouts were scored (the enabled-layout order), so
// that "first of equal scores" is well defined wherever ties are broken.
class LayoutScores {
public:
    using Entry = std::pair<std::string, double>;

    std::optional<double> find(std::string_view id) const {
        for (const auto& [key, score] : entries_)
            if (key == id) return score;
        return std::nullopt;
    }
    // Replaces the score of a known id, else appends.
    void set(std::string_view id, double score) {
        for (auto& [key, value] : entries_)
            if (key == id) {
                value = score;
                return;
            }
        entries_.emplace_back(std::string(id), score);
    }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    bool operator==(const LayoutScores&) const = default;

private:
    std::vector<Entry> entries_;
};

// How a decision was reached, for people reading it (`tavix analyze`, quality tuning). The
// pipeline never acts on it.
struct DecisionTrace {
    std::string_view reason;  // a fixed sentence naming the rule that decided
    double threshold = 0;     // the absolute score the best needed (0: not reached)
    double confidence = 0;    // the lead over the runner-up it needed (0: not reached)
};

// The decision procedure's result on (id, word) renderings.
struct TranslationAnalysis {
    SwitchDecision decision = SwitchDecision::noProfiles;
    std::optional<std::string> targetLayoutID;  // only for switched
    std::vector<ScoringDetail> scoringDetails;  // one per scored rendering, enabled-layout order
    std::string currentWord;                    // the rendering in the current layout
    LayoutScores perLayoutScores;               // for the scored renderings
    DecisionTrace trace;
};

// The pipeline's result for a word of key presses: the target carries the input source to
// select.
struct SwitchAnalysis {
    struct Target {
        std::string id;
        InputSourceRef source;
    };
    std::optional<Target> target;
    SwitchDecision decision = SwitchDecision::noProfiles;
    std::vector<ScoringDetail> scoringDetails;
    std::string currentWord;
    LayoutScores perLayoutScores;
    // Every layout's rendering of the keys as (layout id, word), in enabled-layout order.
    std::vector<std::pair<std::string, std::string>> renderings;
    DecisionTrace trace;
};

}  // namespace tavix
