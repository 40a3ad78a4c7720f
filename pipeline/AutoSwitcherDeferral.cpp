// Words too short or too doubtful to decide alone wait in the deferral window; when the following
// words make the run as a whole clearly belong to another layout, all of them are converted in
// one replacement. The window's own rules live in DeferralWindow; here the pipeline renders the
// run in the target layout, checks it against the profiles and dispatches it.
#include <algorithm>

#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "language/ScriptFamily.h"
#include "pipeline/AutoSwitcher.h"
#include "pipeline/SwitchPolicy.h"
#include "records/SwitchStatistics.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

AutoSwitcher::RunOutcome AutoSwitcher::rescueDeferredRun(const FinishedWord& word) {
    if (deferral_.empty()) return RunOutcome::none;
    std::optional<SwitchAnalysis::Target> target = rescueRun(word);
    if (!target) return RunOutcome::none;
    if (runContainsIgnoredWord(word.sourceWord())) {
        log::info(LogCategory::pipeline, "Refusing multi-word switch containing an ignored word");
        flushDeferredWords("ignored_word");
        return RunOutcome::refused;
    }
    dispatchMultiWord(word, *target);
    return RunOutcome::dispatched;
}

void AutoSwitcher::deferOrSettleWord(const FinishedWord& word) {
    const SwitchAnalysis& analysis = word.analysis;
    if (analysis.decision == SwitchDecision::ambiguous) {
        if (std::optional<std::string> best = deferral_.admitAmbiguous(word)) {
            if (recordObserver_ || recordingActive()) {
                record(analysisEvent(analysis, word.currentLayoutID, SwitchDecision::deferred,
                                     std::move(best)));
            }
            return;
        }
    }
    if (recordObserver_ || recordingActive()) {
        record(analysisEvent(analysis, word.currentLayoutID, analysis.decision, std::nullopt));
    }
    if (!deferral_.admitDoubtful(word, isNeutralInRun(word)))
        flushDeferredWords("broken_by_current_word");
}

std::optional<SwitchAnalysis::Target> AutoSwitcher::rescueRun(const FinishedWord& word) {
    const SwitchAnalysis& analysis = word.analysis;
    const std::string& currentLayoutID = word.currentLayoutID;
    const DeferralWindow::RunVerdict verdict = deferral_.judgeRun(
        analysis, currentLayoutID, scorer_->minThreshold(), isNeutralInRun(word));
    if (verdict.endOutcome) flushDeferredWords(*verdict.endOutcome);
    if (!verdict.targetLayoutID) return std::nullopt;
    const std::string targetID = runLanguageLayout(word, *verdict.targetLayoutID);

    InputSourceRef source = enabledLayoutSource(targetID);
    const LanguageProfile* targetProfile = profileManager_->profileByInputSourceID(targetID);
    if (!source || !targetProfile) return std::nullopt;

    const LanguageProfile* currentProfile =
        profileManager_->profileByInputSourceID(currentLayoutID);
    std::vector<SwitchPolicy::RunWord> run;
    std::vector<std::string> targetWords;
    bool lettersStay = true;      // every word types the same letters in the target
    bool targetWordOnly = false;  // some word is a word of the target language only
    // Of the word added last, in the end the current word that carries the run: whether it
    // types the same letters in the target, and in the same script.
    bool carrierStays = false;
    bool sameScript = false;
    auto addWord = [&](const std::vector<KeyEntry>& keys, const std::string& onScreen,
                       const LayoutScores& wordScores, bool switchesAlone) {
        std::optional<std::string> rendered = translator_->string(keys, source);
        // Keys the target types as code marks turn no word of the run into code
        // ("Ncurses-Befehl" is "Ncurses/Befehl" on us).
        if (!rendered || LanguageScorer::codeIndicatorCount(*rendered) >
                             LanguageScorer::codeIndicatorCount(onScreen))
            return false;
        // Nor does it carry an abbreviation of the current language into another script
        // ("CD-ROM" after "на" typed on us is no "СВ-КЩЬ").
        if (currentProfile && scriptFamilyOf(onScreen) != scriptFamilyOf(*rendered) &&
            holdsAbbreviation(onScreen, currentProfile->code))
            return false;
        carrierStays = sameLetters(onScreen, *rendered);
        lettersStay = lettersStay && carrierStays;
        sameScript = scriptFamilyOf(onScreen) == scriptFamilyOf(*rendered);
        // A waiting word may end in punctuation keys ("Afqks?" is "Файлы,"): the words decide.
        SwitchPolicy::RunWord runWord;
        runWord.onScreen = toLower(LanguageScorer::withoutEdgePunctuation(onScreen));
        runWord.target = toLower(LanguageScorer::withoutEdgePunctuation(*rendered));
        runWord.currentScore = wordScores.find(currentLayoutID).value_or(0.0);
        runWord.targetScore = wordScores.find(targetID).value_or(0.0);
        runWord.readsAsTarget = scorer_->readsAsWordOf(runWord.target, targetProfile->code);
        runWord.switchesAlone = switchesAlone;
        if (currentProfile) {
            const std::optional<double> typed =
                scorer_->letterEvidence(runWord.onScreen, currentProfile->code);
            runWord.noWordAsTyped = typed && *typed <= -LanguageScorer::kMinLetterEvidence;
        }
        targetWordOnly = targetWordOnly ||
                         (profileManager_->isKnownWord(runWord.target, targetProfile->code) &&
                          !(currentProfile &&
                            profileManager_->isKnownWord(runWord.onScreen, currentProfile->code)));
        targetWords.push_back(runWord.target);
        run.push_back(std::move(runWord));
        return true;
    };
    bool spansAlike = false;  // a waiting word stands as the target types it ("und")
    for (const DeferralWindow::Word& waiting : deferral_.words()) {
        if (!addWord(waiting.segment.entries, waiting.segment.sourceWord.value_or(""),
                     waiting.perLayoutScores, false)) {
            return std::nullopt;
        }
        spansAlike = spansAlike || run.back().onScreen == run.back().target;
    }
    if (!addWord(word.entries, analysis.currentWord, analysis.perLayoutScores,
                 analysis.target && analysis.target->id == targetID)) {
        return std::nullopt;
    }
    if (!SwitchPolicy::carriesRun(run)) return std::nullopt;

    if (SwitchPolicy::rejectsRun(targetWords, targetProfile->code, *profileManager_)) {
        return std::nullopt;
    }
    const SwitchAnalysis::Target result{targetID, source};
    if (!currentProfile) return result;
    if (!SwitchPolicy::acceptsRun(run, currentProfile->code, targetProfile->code,
                                  *profileManager_) ||
        SwitchPolicy::overridesKnownWord(run, currentProfile->code, targetProfile->code,
                                         *profileManager_)) {
        return std::nullopt;
    }
    // A run across a word typed alike needs a word only the target's dictionary knows
    // ("Meyering und Giuseppe" has none). Against the language being written, borrowed words
    // typed as they stand ("Secure Computing" in German prose) are no run: only punctuation and
    // the layout would change; and within one script such a run too needs a word only the
    // target knows, and may not be carried by a word typed as it stands ("Netzwerkadressen des
    // Hosts" is German with an English word).
    const bool acrossAlike = spansAlike && !targetWordOnly;
    const bool againstWritten = writesLanguageOf(currentLayoutID) &&
                                (lettersStay || (sameScript && (carrierStays || !targetWordOnly)));
    if (acrossAlike || againstWritten) {
        log::info(LogCategory::pipeline, "Refusing the run to {}: {}", targetID,
                  acrossAlike ? "it spans words typed alike and no word only its language knows"
                              : "the words before it are written in the current layout's language");
        return std::nullopt;
    }
    return result;
}

bool AutoSwitcher::holdsAbbreviation(std::string_view text, std::string_view code) const {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('-', start), text.size());
        const std::string_view part =
            LanguageScorer::withoutEdgePunctuation(text.substr(start, end - start));
        if (LanguageProfileManager::isAbbreviationShape(part) &&
            profileManager_->isAbbreviation(part, code))
            return true;
        start = end + 1;
    }
    return false;
}

bool AutoSwitcher::isNeutralInRun(const FinishedWord& word) const {
    const SwitchAnalysis& analysis = word.analysis;
    if (deferral_.empty() || analysis.decision != SwitchDecision::noSwitch ||
        analysis.renderings.size() < 2)
        return false;
    for (const auto& [id, rendering] : analysis.renderings)
        if (rendering != analysis.currentWord) return false;
    const LanguageProfile* runProfile =
        profileManager_->profileByInputSourceID(deferral_.words().front().bestLayoutID);
    return runProfile &&
           profileManager_->isKnownWord(
               LanguageScorer::withoutEdgePunctuation(analysis.currentWord), runProfile->code);
}

AutoSwitcher::RunKeys AutoSwitcher::runKeys(const FinishedWord& word) const {
    RunKeys keys;
    for (const DeferralWindow::Word& waiting : deferral_.words())
        keys.push_back(&waiting.segment.entries);
    keys.push_back(&word.entries);
    return keys;
}

std::string AutoSwitcher::runLanguageLayout(const FinishedWord& word,
                                            const std::string& targetID) const {
    // Scores cannot tell ru from ua on the words they type alike, and on the rest Ukrainian
    // letter statistics often favour Russian words typed on ua ("Файлі" outscores "Файлы"). A
    // person decides by the words: the language whose dictionary knows more of the run, and of
    // equal counts the one whose letters the run's renderings read as more clearly.
    const RunKeys keys = runKeys(word);
    const std::vector<std::string> rivals = sameScriptLayouts(keys, word.currentLayoutID, targetID);
    if (rivals.empty()) return targetID;

    struct Reading {
        long known = 0;
        double evidence = 0;
    };
    auto read = [&](const std::string& layoutID) -> std::optional<Reading> {
        const InputSourceRef source = enabledLayoutSource(layoutID);
        const LanguageProfile* profile = profileManager_->profileByInputSourceID(layoutID);
        if (!source || !profile) return std::nullopt;
        Reading reading;
        for (const auto* entries : keys) {
            const std::optional<std::string> rendered = translator_->string(*entries, source);
            if (!rendered) continue;
            const std::string_view word = LanguageScorer::withoutEdgePunctuation(*rendered);
            if (profileManager_->isKnownWord(word, profile->code)) ++reading.known;
            reading.evidence += scorer_->letterEvidence(word, profile->code).value_or(0.0);
        }
        return reading;
    };
    std::optional<Reading> best = read(targetID);
    if (!best) return targetID;
    std::string chosen = targetID;
    for (const std::string& id : rivals) {
        const std::optional<Reading> reading = read(id);
        if (reading && (reading->known > best->known ||
                        (reading->known == best->known && reading->evidence > best->evidence))) {
            chosen = id;
            best = reading;
        }
    }
    if (chosen != targetID) {
        log::debug(LogCategory::pipeline, "Run goes to {} rather than {}: its language reads it",
                   chosen, targetID);
    }
    return chosen;
}

bool AutoSwitcher::runContainsIgnoredWord(const std::string& currentWord) const {
    if (ignoredWords_.contains(toLower(currentWord))) return true;
    for (const DeferralWindow::Word& waiting : deferral_.words()) {
        if (ignoredWords_.contains(toLower(waiting.segment.sourceWord.value_or("")))) return true;
    }
    return false;
}

InputSourceRef AutoSwitcher::enabledLayoutSource(const std::string& layoutID) const {
    for (const KeyboardLayout& layout : layouts_->enabledLayouts()) {
        if (layout.id == layoutID) return layout.source;
    }
    return nullptr;
}

void AutoSwitcher::dispatchMultiWord(const FinishedWord& word, const SwitchAnalysis::Target& target,
                                     std::vector<WordSegment> written) {
    const SwitchAnalysis& analysis = word.analysis;
    const std::string& currentLayoutID = word.currentLayoutID;
    InputSourceRef source = enabledLayoutSource(target.id);
    auto render = [&](const std::vector<KeyEntry>& keys) -> std::optional<std::string> {
        if (!source) return std::nullopt;
        return translator_->string(keys, source);
    };

    // Words written before are taken along when the language is settled: no guess to note.
    const bool fromWindow = written.empty();
    if (fromWindow) noteSwitchGuess(runKeys(word), currentLayoutID, target.id);
    const bool leavesProse = !currentLayoutID.empty() && writtenLayoutID_ == currentLayoutID;
    noteWrittenLayout(guessedLayoutID_.empty() ? target.id : std::string());
    noteSwitchFromProse(currentLayoutID, leavesProse);

    MultiWordReplacement request;
    int entryCount = 0;
    std::vector<std::string> deferredSourceWords;
    if (fromWindow) {
        if (std::optional<std::vector<WordSegment>> before =
                wordsLeftBehind(word, runKeys(word), target.id))
            written = std::move(*before);
        for (const DeferralWindow::Word& waiting : deferral_.words())
            written.push_back(waiting.segment);
    }
    for (WordSegment& segment : written) {
        segment.targetWord = render(segment.entries);
        // The trigger as the target layout types it, on either route ("Afqks?" is "Файлы,").
        if (source && segment.triggerSourceChar && !segment.triggerChar)
            segment.triggerChar =
                translator_->character(segment.triggerKeyCode, segment.triggerFlags, source);
        entryCount += static_cast<int>(segment.entries.size());
        deferredSourceWords.push_back(segment.sourceWord.value_or(""));
        request.segments.push_back(std::move(segment));
    }
    // The current word's trigger has not reached the screen: the replacer types it.
    WordSegment current;
    current.entries = word.entries;
    current.triggerKeyCode = word.triggerKeyCode;
    current.triggerFlags = word.triggerFlags;
    current.targetWord = render(word.entries);
    current.sourceWord = analysis.currentWord;
    request.segments.push_back(std::move(current));
    entryCount += static_cast<int>(word.entries.size());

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
        const WordSegment& segment = request.segments[i];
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
    plan->trailingCount = word.trailingCount;
    plan->trailingChars = word.trailingChars;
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
