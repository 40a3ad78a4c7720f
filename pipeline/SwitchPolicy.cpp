#include "pipeline/SwitchPolicy.h"

#include <algorithm>
#include <cmath>

#include "language/LanguageProfileManager.h"
#include "language/LanguageScorer.h"
#include "support/Unicode.h"

namespace tavix::SwitchPolicy {

namespace {

// A word's ratio counts at most five-fold either way, so one extreme word cannot carry a run.
const double kMaxLogRatio = std::log(5.0);
// Scores below this say nothing about a word.
constexpr double kMeaningfulScore = 1.0;
// Stand-in for a current score too close to zero to divide by.
constexpr double kScoreFloor = 0.1;
// The lead (geometric mean of the words' ratios) a run of two words needs over the current
// layout, and a longer run.
constexpr double kTwoWordRunLead = 1.5;
constexpr double kLongerRunLead = 1.3;
// A run word that is a real word both ways still gives a reason to switch when its target
// rendering scores this multiple of the typed one.
constexpr double kKnownTargetLead = 3;
// So many short words are words of some language, or chat words and abbreviations ("ку ща" is
// English "re of"), that a run needs a word of this many letters to carry it (carriesRun).
constexpr std::size_t kMinCarryingLength = 4;

// Sums per layout over all words, in the order the layouts are first met.
LayoutScores summedScores(const std::vector<LayoutScores>& wordScores) {
    LayoutScores sums;
    for (const auto& scores : wordScores)
        for (const auto& [id, score] : scores) sums.set(id, sums.find(id).value_or(0) + score);
    return sums;
}

// The word's contribution to the run's log ratio, or none when the word is skipped.
std::optional<double> logRatio(const LayoutScores& scores, std::string_view candidate,
                               std::string_view currentLayoutID) {
    const double target = scores.find(candidate).value_or(0);
    const std::optional<double> current = scores.find(currentLayoutID);
    double ratio = 0;
    if (current) {
        if (target < kMeaningfulScore && *current < kMeaningfulScore) return std::nullopt;
        ratio = *current <= kScoreFloor ? target / kScoreFloor : target / *current;
    } else {
        if (target < kMeaningfulScore) return std::nullopt;
        ratio = target / kScoreFloor;
    }
    return std::clamp(std::log(std::max(0.01, ratio)), -kMaxLogRatio, kMaxLogRatio);
}

}  // namespace

int chooseTrailingSplit(const std::vector<TrailingSplit>& splits, int punctuationOnly) {
    std::optional<int> dictionary;
    std::optional<int> switching;
    std::optional<int> punctuation;
    auto keepSmallest = [](std::optional<int>& best, int count) {
        if (!best || count < *best) best = count;
    };
    for (const auto& split : splits) {
        if (split.trailingCount > 0 && split.currentWordIsDictionary)
            keepSmallest(dictionary, split.trailingCount);
        if (split.switches) keepSmallest(switching, split.trailingCount);
        if (split.trailingCount <= punctuationOnly &&
            (!punctuation || split.trailingCount > *punctuation))
            punctuation = split.trailingCount;
    }
    if (dictionary) return *dictionary;
    if (switching) return *switching;
    return punctuation.value_or(0);
}

std::optional<std::pair<std::string, double>> bestAlternative(const LayoutScores& scores,
                                                              std::string_view currentLayoutID) {
    std::optional<std::pair<std::string, double>> best;
    for (const auto& [id, score] : scores) {
        if (id == currentLayoutID) continue;
        if (!best || score > best->second) best = {id, score};
    }
    return best;
}

std::optional<std::string> combinedBest(const std::vector<LayoutScores>& wordScores) {
    std::optional<std::pair<std::string, double>> best;
    for (const auto& [id, sum] : summedScores(wordScores))
        if (!best || sum > best->second) best = {id, sum};
    if (!best) return std::nullopt;
    return best->first;
}

std::optional<std::string> runTarget(const std::vector<LayoutScores>& wordScores,
                                     std::string_view currentLayoutID, double threshold) {
    const LayoutScores sums = summedScores(wordScores);
    std::vector<LayoutScores::Entry> ranked(sums.begin(), sums.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (ranked.size() < 2) return std::nullopt;
    const auto& [candidate, candidateSum] = ranked.front();
    if (candidate == currentLayoutID) return std::nullopt;

    double logSum = 0;
    int counted = 0;
    for (const auto& scores : wordScores) {
        if (auto contribution = logRatio(scores, candidate, currentLayoutID)) {
            logSum += *contribution;
            ++counted;
        }
    }
    if (counted < 2) return std::nullopt;
    const double geometricMean = std::exp(logSum / counted);
    const double required = wordScores.size() <= 2 ? kTwoWordRunLead : kLongerRunLead;
    if (geometricMean < required) return std::nullopt;
    if (candidateSum < threshold) return std::nullopt;
    return candidate;
}

bool rejectsRun(const std::vector<std::string>& targetWords, std::string_view targetCode,
                const LanguageProfileManager& profiles) {
    const bool anyLatin = std::any_of(targetWords.begin(), targetWords.end(), [](const auto& w) {
        return LanguageProfileManager::scriptFamily(w) == ScriptFamily::latin;
    });
    if (!anyLatin) return false;
    const bool anyKnown = std::any_of(targetWords.begin(), targetWords.end(), [&](const auto& w) {
        return profiles.isKnownWord(w, targetCode);
    });
    return !anyKnown;
}

bool carriesRun(const std::vector<RunWord>& words) {
    int threeLetterWords = 0;
    bool anyClear = false;
    for (const RunWord& word : words) {
        if (word.switchesAlone) return true;
        if (!word.readsAsTarget) continue;
        const std::size_t length = graphemeCount(word.target);
        if (length >= kMinCarryingLength) return true;
        if (length + 1 != kMinCarryingLength) continue;
        ++threeLetterWords;
        anyClear = anyClear || word.noWordAsTyped;
    }
    return threeLetterWords >= 2 && anyClear;
}

bool acceptsRun(const std::vector<RunWord>& words, std::string_view currentCode,
                std::string_view targetCode, const LanguageProfileManager& profiles) {
    for (const auto& word : words) {
        const ScriptFamily onScreen = LanguageProfileManager::scriptFamily(word.onScreen);
        const ScriptFamily target = LanguageProfileManager::scriptFamily(word.target);
        if (onScreen == target || onScreen == ScriptFamily::other || target == ScriptFamily::other)
            return true;
        if (!profiles.isKnownWord(word.onScreen, currentCode)) return true;
        if (profiles.isKnownWord(word.target, targetCode) &&
            word.currentScore * kKnownTargetLead <= word.targetScore)
            return true;
    }
    return false;
}

bool overridesKnownWord(const std::vector<RunWord>& words, std::string_view currentCode,
                        std::string_view targetCode, const LanguageProfileManager& profiles) {
    bool changesKnownWord = false;
    bool anyTargetWord = false;
    for (const auto& word : words) {
        const std::string_view typed = LanguageScorer::withoutEdgePunctuation(word.onScreen);
        if (graphemeCount(typed) >= kMinCarryingLength && profiles.isKnownWord(typed, currentCode))
            changesKnownWord = true;
        else if (profiles.isKnownWord(LanguageScorer::withoutEdgePunctuation(word.target),
                                      targetCode))
            anyTargetWord = true;
    }
    return changesKnownWord && !anyTargetWord;
}

}  // namespace tavix::SwitchPolicy
