#include "pipeline/DeferralWindow.h"

#include <algorithm>

#include "pipeline/SwitchPolicy.h"

namespace tavix {

namespace {

// The layouts whose rendering of the word is the one `layoutID` gives, `layoutID` included.
std::vector<std::string> sameTextLayouts(const SwitchAnalysis& analysis,
                                         const std::string& layoutID) {
    const auto& renderings = analysis.renderings;
    const auto own = std::find_if(renderings.begin(), renderings.end(), [&](const auto& rendering) {
        return rendering.first == layoutID;
    });
    if (own == renderings.end()) return {layoutID};
    std::vector<std::string> layouts;
    for (const auto& [id, word] : renderings)
        if (word == own->second) layouts.push_back(id);
    return layouts;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The layout the word leans to: the best of the layouts that would change the text on screen (a
// layout typing what the current one typed is no alternative), else the best of all.
std::optional<std::pair<std::string, double>> leaning(const SwitchAnalysis& analysis,
                                                      const std::string& currentLayoutID) {
    const std::vector<std::string> unchanged = sameTextLayouts(analysis, currentLayoutID);
    LayoutScores changing;
    for (const auto& [id, score] : analysis.perLayoutScores)
        if (id == currentLayoutID || !contains(unchanged, id)) changing.set(id, score);
    if (auto best = SwitchPolicy::bestAlternative(changing, currentLayoutID)) return best;
    return SwitchPolicy::bestAlternative(analysis.perLayoutScores, currentLayoutID);
}

}  // namespace

std::optional<std::string> DeferralWindow::waitingTrigger(const FinishedWord& word) {
    return word.trailingCount == 0 ? word.triggerChar : std::nullopt;
}

bool DeferralWindow::continueAfterTrigger(std::string_view text) {
    if (words_.empty()) return false;
    WordSegment& newest = words_.back().segment;
    if (!newest.triggerSourceChar || *newest.triggerSourceChar == " " ||
        !newest.afterTrigger.empty())
        return false;
    newest.afterTrigger = text;
    return true;
}

std::optional<std::string> DeferralWindow::admitAmbiguous(const FinishedWord& word) {
    if (!waitingTrigger(word)) return std::nullopt;
    const auto best = leaning(word.analysis, word.currentLayoutID);
    if (!best) return std::nullopt;
    // A word leaning elsewhere only weakly joins the run on the run's terms.
    std::string leanID = best->first;
    for (const Word& waiting : words_) {
        if (agrees(waiting, word.analysis, best->first)) continue;
        if (claims(word.analysis, word.currentLayoutID, best->second)) return std::nullopt;
        leanID = words_.front().bestLayoutID;
    }
    append(word, leanID);
    return leanID;
}

bool DeferralWindow::admitDoubtful(const FinishedWord& word, bool neutral) {
    if (!waitingTrigger(word)) return false;
    if (neutral) {
        if (words_.empty()) return false;
        append(word, words_.front().bestLayoutID);
        return true;
    }
    const SwitchDecision decision = word.analysis.decision;
    const LayoutScores& scores = word.analysis.perLayoutScores;
    if (words_.empty()) {
        if (decision != SwitchDecision::belowThreshold) return false;
        const auto best = leaning(word.analysis, word.currentLayoutID);
        if (!best || best->second < kMinSeedScore) return false;
        seededByRescue_ = true;
        append(word, best->first);
        return true;
    }
    if (decision != SwitchDecision::belowThreshold && decision != SwitchDecision::tooShort) {
        return false;
    }
    // The word joins unless a third layout, one typing other text than both the run's layout
    // and the current one, claims it, and more than the run's layout does.
    const std::string runLayoutID = words_.front().bestLayoutID;
    const std::vector<std::string> runLayouts = sameTextLayouts(word.analysis, runLayoutID);
    const std::vector<std::string> currentLayouts =
        sameTextLayouts(word.analysis, word.currentLayoutID);
    const double own = scores.find(runLayoutID).value_or(0.0);
    for (const auto& [layoutID, score] : scores) {
        if (!contains(runLayouts, layoutID) && !contains(currentLayouts, layoutID) && score > own &&
            claims(word.analysis, word.currentLayoutID, score)) {
            return false;
        }
    }
    append(word, runLayoutID);
    return true;
}

DeferralWindow::RunVerdict DeferralWindow::judgeRun(const SwitchAnalysis& analysis,
                                                    std::string_view currentLayoutID,
                                                    double threshold, bool neutral) const {
    if (neutral) return {};
    switch (analysis.decision) {
        case SwitchDecision::noSwitch:
        case SwitchDecision::codeDetected:
        case SwitchDecision::noProfiles:
            // A word that is clearly fine as typed ends the run.
            return {std::nullopt, "broken_by_current_word"};
        default:
            break;
    }
    const auto best = leaning(analysis, std::string(currentLayoutID));
    if (!best) return {};
    for (const Word& waiting : words_) {
        if (agrees(waiting, analysis, best->first)) continue;
        if (claims(analysis, currentLayoutID, best->second)) return {std::nullopt, "misalign"};
        // A word the run's layout types as it stands does not stand in the run's way.
        if (contains(sameTextLayouts(analysis, std::string(currentLayoutID)), waiting.bestLayoutID))
            continue;
        return {};
    }

    std::vector<LayoutScores> scores;
    scores.reserve(words_.size() + 1);
    for (const Word& waiting : words_) scores.push_back(waiting.perLayoutScores);
    scores.push_back(analysis.perLayoutScores);
    std::optional<std::string> target = SwitchPolicy::runTarget(scores, currentLayoutID, threshold);
    if (!target) {
        if (SwitchPolicy::combinedBest(scores) == currentLayoutID) {
            return {std::nullopt, "combined_current_best"};
        }
        return {};
    }
    return {std::move(target), std::nullopt};
}

DeferralWindow::Word DeferralWindow::takeNewest() {
    Word word = std::move(words_.back());
    words_.pop_back();
    // A window emptied this way is gone: the next one must not inherit how this one began.
    if (words_.empty()) seededByRescue_ = false;
    return word;
}

std::optional<DeferredWindowEvent> DeferralWindow::close(std::string outcome) {
    std::optional<DeferredWindowEvent> event;
    if (!words_.empty()) {
        event.emplace();
        event->windowSize = static_cast<int>(words_.size());
        event->windowOutcome = std::move(outcome);
        event->seededByRescue = seededByRescue_;
        words_.clear();
    }
    seededByRescue_ = false;
    return event;
}

bool DeferralWindow::agrees(const Word& waiting, const SwitchAnalysis& analysis,
                            const std::string& layoutID) {
    if (contains(waiting.leanLayoutIDs, layoutID) ||
        contains(sameTextLayouts(analysis, layoutID), waiting.bestLayoutID))
        return true;
    // A word that was doubtful between two layouts typing nearly the same text (Russian
    // "Справочные" typed on us scores a little higher as Ukrainian "Справочніе") agrees with a
    // word leaning to the other one: within kMinClaimLead of its lean.
    const double lean = waiting.perLayoutScores.find(waiting.bestLayoutID).value_or(0.0);
    const double other = waiting.perLayoutScores.find(layoutID).value_or(0.0);
    return other >= kMinMisalignScore && other * kMinClaimLead >= lean;
}

bool DeferralWindow::claims(const SwitchAnalysis& analysis, std::string_view currentLayoutID,
                            double score) {
    const double current = analysis.perLayoutScores.find(currentLayoutID).value_or(0.0);
    return score >= kMinMisalignScore && score >= kMinClaimLead * current;
}

void DeferralWindow::append(const FinishedWord& word, const std::string& bestLayoutID) {
    if (capacity_ > 0 && words_.size() >= static_cast<std::size_t>(capacity_)) {
        // The oldest word is forgotten and stays as typed.
        words_.erase(words_.begin());
    }
    Word waiting;
    waiting.segment.entries = word.entries;
    waiting.segment.triggerKeyCode = word.triggerKeyCode;
    waiting.segment.triggerFlags = word.triggerFlags;
    waiting.segment.sourceWord = word.sourceWord();
    waiting.segment.triggerSourceChar = waitingTrigger(word);
    waiting.perLayoutScores = word.analysis.perLayoutScores;
    waiting.bestLayoutID = bestLayoutID;
    waiting.leanLayoutIDs = sameTextLayouts(word.analysis, bestLayoutID);
    words_.push_back(std::move(waiting));
}

}  // namespace tavix
