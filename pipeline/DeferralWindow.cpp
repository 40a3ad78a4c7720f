#include "pipeline/DeferralWindow.h"

#include "pipeline/SwitchPolicy.h"

namespace tavix {

std::optional<std::string> DeferralWindow::waitingTrigger(const FinishedWord& word) {
    return word.trailingCount == 0 ? word.triggerChar : std::nullopt;
}

std::optional<std::string> DeferralWindow::admitAmbiguous(const FinishedWord& word) {
    if (!waitingTrigger(word)) return std::nullopt;
    const auto best =
        SwitchPolicy::bestAlternative(word.analysis.perLayoutScores, word.currentLayoutID);
    if (!best) return std::nullopt;
    for (const Word& waiting : words_) {
        if (waiting.bestLayoutID != best->first) return std::nullopt;
    }
    append(word, best->first);
    return best->first;
}

bool DeferralWindow::admitDoubtful(const FinishedWord& word) {
    if (!waitingTrigger(word)) return false;
    const SwitchDecision decision = word.analysis.decision;
    const LayoutScores& scores = word.analysis.perLayoutScores;
    if (words_.empty()) {
        if (decision != SwitchDecision::belowThreshold) return false;
        const auto best = SwitchPolicy::bestAlternative(scores, word.currentLayoutID);
        if (!best || best->second < kMinSeedScore) return false;
        seededByRescue_ = true;
        append(word, best->first);
        return true;
    }
    if (decision != SwitchDecision::belowThreshold && decision != SwitchDecision::tooShort) {
        return false;
    }
    // The word joins unless a third layout claims it more than the run's layout does.
    const std::string runLayoutID = words_.front().bestLayoutID;
    const double own = scores.find(runLayoutID).value_or(0.0);
    for (const auto& [layoutID, score] : scores) {
        if (layoutID != runLayoutID && layoutID != word.currentLayoutID && score > own) {
            return false;
        }
    }
    append(word, runLayoutID);
    return true;
}

DeferralWindow::RunVerdict DeferralWindow::judgeRun(const SwitchAnalysis& analysis,
                                                    std::string_view currentLayoutID,
                                                    double threshold) const {
    switch (analysis.decision) {
        case SwitchDecision::noSwitch:
        case SwitchDecision::codeDetected:
        case SwitchDecision::noProfiles:
            // A word that is clearly fine as typed ends the run.
            return {std::nullopt, "broken_by_current_word"};
        default:
            break;
    }
    const auto best = SwitchPolicy::bestAlternative(analysis.perLayoutScores, currentLayoutID);
    if (!best) return {};
    for (const Word& waiting : words_) {
        if (waiting.bestLayoutID == best->first) continue;
        if (best->second >= kMinMisalignScore) return {std::nullopt, "misalign"};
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
    words_.push_back(std::move(waiting));
}

}  // namespace tavix
