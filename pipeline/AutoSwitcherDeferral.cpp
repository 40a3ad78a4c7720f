// Words too short or too doubtful to decide alone wait in a small window; when the following
// words make the run as a whole clearly belong to another layout, all of them are converted in
// one replacement. A word that contradicts the run drops the window without change.
#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "pipeline/AutoSwitcher.h"
#include "pipeline/SwitchPolicy.h"
#include "records/SwitchStatistics.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

AutoSwitcher::RunOutcome AutoSwitcher::rescueDeferredRun(
    const SwitchAnalysis& analysis, const std::vector<KeyEntry>& entries, uint16_t triggerKeyCode,
    uint64_t triggerFlags, int trailingCount, const std::vector<std::string>& trailingChars,
    const std::string& currentLayoutID) {
    if (deferredWords_.empty()) return RunOutcome::none;
    std::optional<SwitchAnalysis::Target> target = rescueRun(analysis, entries, currentLayoutID);
    if (!target) return RunOutcome::none;
    if (runContainsIgnoredWord(analysis.currentWord)) {
        log::info(LogCategory::pipeline, "Refusing multi-word switch containing an ignored word");
        flushDeferredWords("ignored_word");
        return RunOutcome::refused;
    }
    dispatchMultiWord(currentLayoutID, *target, entries, triggerKeyCode, triggerFlags, analysis,
                      trailingCount, trailingChars);
    return RunOutcome::dispatched;
}

void AutoSwitcher::deferOrSettleWord(const SwitchAnalysis& analysis,
                                     const std::vector<KeyEntry>& entries, uint16_t triggerKeyCode,
                                     uint64_t triggerFlags,
                                     const std::optional<std::string>& triggerChar,
                                     int trailingCount, const std::string& currentLayoutID) {
    // Trailing keys kept as punctuation stand on screen between the word and its trigger, where
    // a segment of a joint replacement has no room for them: such a word ends the run like a
    // Return does, so a later conversion never erases the wrong characters.
    const std::optional<std::string> deferralTrigger =
        trailingCount == 0 ? triggerChar : std::nullopt;
    if (analysis.decision == SwitchDecision::ambiguous &&
        deferAmbiguousWord(analysis, entries, triggerKeyCode, triggerFlags, deferralTrigger,
                           currentLayoutID)) {
        return;
    }
    seedOrExtendDeferral(analysis, entries, triggerKeyCode, triggerFlags, deferralTrigger,
                         currentLayoutID);
}

bool AutoSwitcher::deferAmbiguousWord(const SwitchAnalysis& analysis,
                                      const std::vector<KeyEntry>& entries, uint16_t triggerKeyCode,
                                      uint64_t triggerFlags,
                                      const std::optional<std::string>& triggerChar,
                                      const std::string& currentLayoutID) {
    if (!triggerChar) return false;
    const auto best = SwitchPolicy::bestAlternative(analysis.perLayoutScores, currentLayoutID);
    if (!best) return false;
    for (const DeferredWord& word : deferredWords_) {
        if (word.bestLayoutID != best->first) return false;
    }
    appendDeferredWord(analysis, entries, triggerKeyCode, triggerFlags, triggerChar, best->first);
    if (recordObserver_ || recordingActive()) {
        record(analysisEvent(analysis, currentLayoutID, SwitchDecision::deferred, best->first));
    }
    return true;
}

void AutoSwitcher::seedOrExtendDeferral(const SwitchAnalysis& analysis,
                                        const std::vector<KeyEntry>& entries,
                                        uint16_t triggerKeyCode, uint64_t triggerFlags,
                                        const std::optional<std::string>& triggerChar,
                                        const std::string& currentLayoutID) {
    if (recordObserver_ || recordingActive()) {
        record(analysisEvent(analysis, currentLayoutID, analysis.decision, std::nullopt));
    }
    const SwitchDecision decision = analysis.decision;
    if (triggerChar && deferredWords_.empty() && decision == SwitchDecision::belowThreshold) {
        const auto best = SwitchPolicy::bestAlternative(analysis.perLayoutScores, currentLayoutID);
        if (best && best->second >= 1.0) {
            deferredSeededByRescue_ = true;
            appendDeferredWord(analysis, entries, triggerKeyCode, triggerFlags, triggerChar,
                               best->first);
            return;
        }
    }
    if (triggerChar && !deferredWords_.empty() &&
        (decision == SwitchDecision::belowThreshold || decision == SwitchDecision::tooShort)) {
        const std::string runLayoutID = deferredWords_.front().bestLayoutID;
        const double own = analysis.perLayoutScores.find(runLayoutID).value_or(0.0);
        bool contradicts = false;
        for (const auto& [layoutID, score] : analysis.perLayoutScores) {
            if (layoutID != runLayoutID && layoutID != currentLayoutID && score > own) {
                contradicts = true;
            }
        }
        if (!contradicts) {
            appendDeferredWord(analysis, entries, triggerKeyCode, triggerFlags, triggerChar,
                               runLayoutID);
            return;
        }
    }
    flushDeferredWords("broken_by_current_word");
}

void AutoSwitcher::appendDeferredWord(const SwitchAnalysis& analysis,
                                      const std::vector<KeyEntry>& entries, uint16_t triggerKeyCode,
                                      uint64_t triggerFlags,
                                      const std::optional<std::string>& triggerChar,
                                      const std::string& bestLayoutID) {
    if (maxDeferredWords_ > 0 &&
        deferredWords_.size() >= static_cast<std::size_t>(maxDeferredWords_)) {
        // The oldest word is forgotten and stays as typed.
        deferredWords_.erase(deferredWords_.begin());
    }
    DeferredWord word;
    word.entries = entries;
    word.triggerKeyCode = triggerKeyCode;
    word.triggerFlags = triggerFlags;
    word.perLayoutScores = analysis.perLayoutScores;
    word.bestLayoutID = bestLayoutID;
    word.sourceWord = analysis.currentWord;
    word.triggerSourceChar = triggerChar;
    deferredWords_.push_back(std::move(word));
}

std::optional<SwitchAnalysis::Target> AutoSwitcher::rescueRun(const SwitchAnalysis& analysis,
                                                              const std::vector<KeyEntry>& entries,
                                                              const std::string& currentLayoutID) {
    switch (analysis.decision) {
        case SwitchDecision::noSwitch:
        case SwitchDecision::codeDetected:
        case SwitchDecision::noProfiles:
            flushDeferredWords("broken_by_current_word");
            return std::nullopt;
        default:
            break;
    }
    const auto best = SwitchPolicy::bestAlternative(analysis.perLayoutScores, currentLayoutID);
    if (!best) return std::nullopt;
    for (const DeferredWord& word : deferredWords_) {
        if (word.bestLayoutID == best->first) continue;
        // A weak disagreement leaves the window for the words that follow.
        if (best->second >= 1.0) flushDeferredWords("misalign");
        return std::nullopt;
    }

    std::vector<LayoutScores> scores;
    scores.reserve(deferredWords_.size() + 1);
    for (const DeferredWord& word : deferredWords_) scores.push_back(word.perLayoutScores);
    scores.push_back(analysis.perLayoutScores);
    const std::optional<std::string> targetID =
        SwitchPolicy::runTarget(scores, currentLayoutID, scorer_->minThreshold());
    if (!targetID) {
        if (SwitchPolicy::combinedBest(scores) == currentLayoutID) {
            flushDeferredWords("combined_current_best");
        }
        return std::nullopt;
    }

    InputSourceRef source = enabledLayoutSource(*targetID);
    const LanguageProfile* targetProfile = profileManager_->profileByInputSourceID(*targetID);
    if (!source || !targetProfile) return std::nullopt;

    std::vector<SwitchPolicy::RunWord> run;
    std::vector<std::string> targetWords;
    auto addWord = [&](const std::vector<KeyEntry>& keys, const std::string& onScreen,
                       const LayoutScores& wordScores) {
        std::optional<std::string> rendered = translator_->string(keys, source);
        if (!rendered) return false;
        SwitchPolicy::RunWord word;
        word.onScreen = toLower(onScreen);
        word.target = toLower(*rendered);
        word.currentScore = wordScores.find(currentLayoutID).value_or(0.0);
        word.targetScore = wordScores.find(*targetID).value_or(0.0);
        targetWords.push_back(word.target);
        run.push_back(std::move(word));
        return true;
    };
    for (const DeferredWord& word : deferredWords_) {
        if (!addWord(word.entries, word.sourceWord, word.perLayoutScores)) return std::nullopt;
    }
    if (!addWord(entries, analysis.currentWord, analysis.perLayoutScores)) return std::nullopt;

    if (SwitchPolicy::rejectsRun(targetWords, targetProfile->code, *profileManager_)) {
        return std::nullopt;
    }
    const SwitchAnalysis::Target result{*targetID, source};
    const LanguageProfile* currentProfile =
        profileManager_->profileByInputSourceID(currentLayoutID);
    if (!currentProfile) return result;
    if (!SwitchPolicy::acceptsRun(run, currentProfile->code, targetProfile->code,
                                  *profileManager_)) {
        return std::nullopt;
    }
    return result;
}

bool AutoSwitcher::runContainsIgnoredWord(const std::string& currentWord) const {
    if (ignoredWords_.contains(toLower(currentWord))) return true;
    for (const DeferredWord& word : deferredWords_) {
        if (ignoredWords_.contains(toLower(word.sourceWord))) return true;
    }
    return false;
}

InputSourceRef AutoSwitcher::enabledLayoutSource(const std::string& layoutID) const {
    for (const KeyboardLayout& layout : layouts_->enabledLayouts()) {
        if (layout.id == layoutID) return layout.source;
    }
    return nullptr;
}

void AutoSwitcher::dispatchMultiWord(const std::string& currentLayoutID,
                                     const SwitchAnalysis::Target& target,
                                     const std::vector<KeyEntry>& entries, uint16_t triggerKeyCode,
                                     uint64_t triggerFlags, const SwitchAnalysis& analysis,
                                     int trailingCount,
                                     const std::vector<std::string>& trailingChars) {
    InputSourceRef source = enabledLayoutSource(target.id);
    auto render = [&](const std::vector<KeyEntry>& keys) -> std::optional<std::string> {
        if (!source) return std::nullopt;
        return translator_->string(keys, source);
    };

    MultiWord request;
    int entryCount = 0;
    std::vector<std::string> deferredSourceWords;
    for (const DeferredWord& word : deferredWords_) {
        request.segments.push_back({word.entries, word.triggerKeyCode, word.triggerFlags,
                                    std::nullopt, render(word.entries), word.sourceWord,
                                    word.triggerSourceChar});
        entryCount += static_cast<int>(word.entries.size());
        deferredSourceWords.push_back(word.sourceWord);
    }
    // The current word's trigger has not reached the screen: the replacer types it.
    request.segments.push_back({entries, triggerKeyCode, triggerFlags, std::nullopt,
                                render(entries), analysis.currentWord, std::nullopt});
    entryCount += static_cast<int>(entries.size());

    {
        std::lock_guard lock(replacementMetaLock_);
        lastReplacement_.sourceWord = deferredSourceWords.empty()
                                          ? std::nullopt
                                          : std::optional<std::string>(deferredSourceWords.front());
        lastReplacement_.sourceWords = std::move(deferredSourceWords);
    }
    flushDeferredWords("converted");

    // Every converted word counts as a switch once the replacement completes.
    std::vector<WordAnalysisEvent> switched;
    for (std::size_t i = 0; i < request.segments.size(); ++i) {
        const TextReplacer::WordSegment& segment = request.segments[i];
        if (!segment.sourceWord || segment.sourceWord->empty()) continue;
        WordAnalysisEvent event;
        event.word = *segment.sourceWord;
        event.wordLength = static_cast<int>(graphemeCount(*segment.sourceWord));
        event.currentLayoutID = currentLayoutID;
        if (i + 1 == request.segments.size()) event.scoringDetails = analysis.scoringDetails;
        event.decision = SwitchDecision::switched;
        event.targetLayoutID = target.id;
        event.frontApp = cachedFrontmostBundleID_;
        switched.push_back(std::move(event));
    }

    auto plan = std::make_shared<ReplacementPlan>();
    plan->request = std::move(request);
    plan->sourceLayoutID = currentLayoutID;
    plan->targetLayoutID = target.id;
    plan->entryCount = entryCount;
    plan->trailingCount = trailingCount;
    plan->trailingChars = trailingChars;
    // Runs on the worker: it touches only what it captured here.
    plan->completionHook = [statistics = statistics_, observer = recordObserver_,
                            switched = std::move(switched)](bool completed) {
        if (!completed) return;
        const bool recording = statistics->recordingPossible() && statistics->statisticsEnabled();
        for (const WordAnalysisEvent& event : switched) {
            if (observer) observer(StatisticsRecord(event));
            if (recording) statistics->recordWordAnalysis(event);
        }
    };
    startReplacement(std::move(plan));
}

}  // namespace tavix
