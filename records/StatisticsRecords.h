// The records of the statistics log: one per analysed word, replacement, Command-Z and closed
// deferred-word window. JSON keys are the field names; absent optionals are left out. A reader
// tells the four apart by their keys ("decision", "sourceLayoutID", "windowOutcome"; an undo
// has none of these).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "language/SwitchDecision.h"

namespace tavix {

// `id` (36 upper-case characters) and `timestamp` (seconds since 1970, written as ISO 8601 UTC
// without fractions) are stamped by SwitchStatistics when it records an event whose `id` is
// empty / whose `timestamp` is 0.
struct WordAnalysisEvent {
    std::string id;
    double timestamp = 0;
    std::string word;
    int wordLength = 0;
    std::string currentLayoutID;
    std::vector<ScoringDetail> scoringDetails;
    SwitchDecision decision = SwitchDecision::noSwitch;
    std::optional<std::string> targetLayoutID;
    std::optional<std::string> frontApp;
};

struct ReplacementEvent {
    std::string id;
    double timestamp = 0;
    int wordLength = 0;
    std::string sourceLayoutID;
    std::string targetLayoutID;
    double durationMs = 0;
    bool success = false;
    std::optional<std::string> path;  // "ax", "keystroke" or "none"
    std::optional<bool> verified;
    std::optional<std::string> axFallback;
    std::optional<bool> superseded;
    // "convert": the user asked for it with the hotkey; none: an automatic correction.
    std::optional<std::string> kind;
};

struct UndoEvent {
    std::string id;
    double timestamp = 0;
    std::optional<std::string> relatedAnalysisID;
    std::optional<std::string> word;
    std::optional<std::string> frontApp;
    std::optional<double> secondsSinceLastSwitch;
};

struct DeferredWindowEvent {
    std::string id;
    double timestamp = 0;
    int windowSize = 0;
    std::string windowOutcome;
    bool seededByRescue = false;
};

using StatisticsRecord =
    std::variant<WordAnalysisEvent, ReplacementEvent, UndoEvent, DeferredWindowEvent>;

// Keys in field order.
nlohmann::ordered_json toJson(const StatisticsRecord& record);

}  // namespace tavix
