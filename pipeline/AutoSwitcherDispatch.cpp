// Word evaluation at a trigger, the replacement's dispatch, its worker, completion and time-out,
// and the ways a replacement in flight is cancelled.
#include <algorithm>
#include <cmath>

#include "input/TapControl.h"
#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "pipeline/AutoSwitcher.h"
#include "pipeline/SwitchPolicy.h"
#include "records/IncidentLog.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

// The time-out's timer, cancelled by the completion from another thread.
struct AutoSwitcher::TimeoutHandle {
    std::mutex lock;
    SourceToken token;

    void cancel() {
        std::lock_guard guard(lock);
        if (token) token->cancel();
    }
};

namespace {

// The replacement's time budget: the synthetic events it posts (two per key of the word and of
// the trailing keys, one per trailing character, two more for the trigger and the layout
// switch) at a generous pace, plus the fixed waits, with a safety factor and slack.
constexpr double kBudgetSecondsPerEvent = 0.01;
constexpr double kBudgetFixedSeconds = 0.45;
constexpr double kBudgetSafetyFactor = 1.6;
constexpr double kBudgetSlackSeconds = 0.5;
constexpr double kMinReplacementBudget = 2.0;

bool endsWithoutCharacter(uint16_t keyCode) {
    return keyCode == KeyCode::returnKey || keyCode == KeyCode::tab ||
           keyCode == KeyCode::keypadEnter;
}

}  // namespace

// --- Evaluation ----------------------------------------------------------------------------

std::optional<Event> AutoSwitcher::evaluateWord(const Event& event, uint16_t keyCode,
                                                uint64_t flags, const std::string& currentLayoutID,
                                                const InputSourceRef& currentSource) {
    const bool wasEditing = isEditingExistingText_;
    isEditingExistingText_ = false;
    lastReplacedWord_.reset();
    postReplacementBackspaces_ = 0;
    // From here on an undo can no longer refer to the previous replacement.
    clearLastReplacedSourceWords();

    if (buffer_.empty()) {
        // ", " and "? " do not end a run: the words after them may belong with the words before.
        const bool space = keyCode == KeyCode::space && (flags & KeyEntry::kRelevantFlags) == 0;
        if (!space || !deferral_.continueAfterTrigger(" ")) flushDeferredWords("empty_trigger");
        return event;
    }
    markPass("prep");
    WordAnalysis analyzed = analyzeWithTrailingSplit(currentLayoutID, currentSource);
    markPass("analysis");

    FinishedWord word;
    word.analysis = std::move(analyzed.analysis);
    word.trailingCount = analyzed.trailingCount;
    word.currentLayoutID = currentLayoutID;
    const std::vector<KeyEntry>& all = buffer_.entries();
    const auto split = all.end() - word.trailingCount;
    word.entries.assign(all.begin(), split);
    for (auto it = split; it != all.end(); ++it) {
        word.trailingChars.push_back(
            translator_->character(it->keyCode, it->flags, currentSource).value_or(","));
    }
    word.triggerKeyCode = keyCode;
    word.triggerFlags = flags & KeyEntry::kRelevantFlags;
    if (!endsWithoutCharacter(keyCode)) {
        word.triggerChar = translator_->character(keyCode, word.triggerFlags, currentSource);
    }
    buffer_.clear();

    if (suppressCorrectionAfterManualSwitch_) {
        suppressCorrectionAfterManualSwitch_ = false;
        flushDeferredWords("manual_switch");
        return event;
    }

    const SwitchAnalysis& analysis = word.analysis;
    switch (rescueDeferredRun(word)) {
        case RunOutcome::dispatched:
            return std::nullopt;
        case RunOutcome::refused:
            return event;
        case RunOutcome::none:
            break;
    }
    if (analysis.target && isBorrowedWord(word, *analysis.target)) {
        log::info(LogCategory::pipeline,
                  "Keeping the layout: '{}' is no clearer word in {} and the words before it "
                  "are written in {}",
                  analysis.currentWord, analysis.target->id, word.currentLayoutID);
        word.analysis.target.reset();
        word.analysis.decision = SwitchDecision::noSwitch;
    }
    if (std::optional<SwitchAnalysis::Target> back = tentativeSwitchBack(word)) {
        log::info(LogCategory::pipeline, "Switching back to {}: '{}' is written in its language",
                  back->id, analysis.currentWord);
        dispatchSingleWord(std::move(word), *back);
        // The language written shows, whatever the word typed.
        forgetTentativeSwitch();
        return std::nullopt;
    }
    if (!analysis.target) {
        if (std::optional<SwitchAnalysis::Target> follow = writtenLanguageTarget(word)) {
            // Waiting words that lean the same way go with it ("установленніх программ").
            const auto& waiting = deferral_.words();
            const bool carry =
                !waiting.empty() && std::all_of(waiting.begin(), waiting.end(), [&](const auto& w) {
                    return std::find(w.leanLayoutIDs.begin(), w.leanLayoutIDs.end(), follow->id) !=
                           w.leanLayoutIDs.end();
                });
            if (std::optional<std::vector<WordSegment>> written =
                    guessedWordsOnScreen(word, follow->id)) {
                dispatchMultiWord(word, *follow, std::move(*written));
            } else if (carry) {
                dispatchMultiWord(word, *follow);
            } else {
                dispatchSingleWord(std::move(word), *follow);
            }
            // The language is known now: the layout left behind is no guess to return to.
            forgetSwitchGuess();
            restartWrittenLayout(follow->id);
            return std::nullopt;
        }
        if (std::optional<SwitchAnalysis::Target> term = termInProse(word)) {
            dispatchSingleWord(std::move(word), *term);
            return std::nullopt;
        }
        // One letter is never switched while existing text is edited.
        std::optional<std::string> letter;
        if (!wasEditing) letter = proseLetterBetweenTerms(word);
        if (letter) {
            const SwitchAnalysis::Target stay{currentLayoutID, currentSource};
            dispatchSingleWord(std::move(word), stay, std::move(letter));
            return std::nullopt;
        }
    }
    if (analysis.target) {
        if (ignoredWords_.contains(toLower(analysis.currentWord))) {
            log::info(LogCategory::pipeline, "Refusing to switch ignored word '{}'",
                      analysis.currentWord);
            flushDeferredWords("ignored_word");
            return event;
        }
        if (!wasEditing || graphemeCount(analysis.currentWord) > 1) {
            const SwitchAnalysis::Target target = *analysis.target;
            // A word of the other language of a guess between two takes the guessed words along.
            const bool settlesGuess = std::find(guessSiblingIDs_.begin(), guessSiblingIDs_.end(),
                                                target.id) != guessSiblingIDs_.end();
            std::optional<std::vector<WordSegment>> written;
            if (settlesGuess) written = guessedWordsOnScreen(word, target.id);
            if (written) {
                dispatchMultiWord(word, target, std::move(*written));
                forgetSwitchGuess();
                restartWrittenLayout(target.id);
            } else {
                dispatchSingleWord(std::move(word), target);
            }
            return std::nullopt;
        }
        log::debug(LogCategory::pipeline, "Suppressing single-char switch in editing mode: '{}'",
                   analysis.currentWord);
        flushDeferredWords("editing_suppressed");
        return event;
    }
    if (!ignoredWords_.contains(toLower(analysis.currentWord))) {
        if (std::optional<std::string> text = hyphenatedPartsConverted(word, currentSource)) {
            const SwitchAnalysis::Target stay{currentLayoutID, currentSource};
            dispatchSingleWord(std::move(word), stay, std::move(text));
            return std::nullopt;
        }
    }
    if (analysis.decision == SwitchDecision::noSwitch) noteKeptWord(word);
    deferOrSettleWord(word);
    return event;
}

AutoSwitcher::WordAnalysis AutoSwitcher::analyzeWithTrailingSplit(
    const std::string& currentLayoutID, const InputSourceRef& currentSource) {
    const std::vector<KeyEntry>& entries = buffer_.entries();
    const int count = static_cast<int>(entries.size());
    // Trailing keys that end words here but are letters in another layout: a comma typed after
    // a word that belongs to a Cyrillic layout is "б" there.
    int k = 0;
    int punctuationOnly = 0;  // of those, the last keys that type a letter in no layout
    bool lettersSeen = false;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const bool trigger = scorer_->isTriggerKey(it->keyCode, it->flags, currentSource);
        if (!trigger || !scorer_->isDualRoleKey(it->keyCode, it->flags, currentSource)) break;
        ++k;
        lettersSeen = lettersSeen || typesLetterInSomeLayout(*it);
        if (!lettersSeen) ++punctuationOnly;
    }
    if (k == 0 || k >= count) return {scorer_->analyze(entries, currentLayoutID), 0};

    std::vector<SwitchAnalysis> analyses;
    std::vector<SwitchPolicy::TrailingSplit> splits;
    for (int i = 0; i <= k; ++i) {
        std::vector<KeyEntry> prefix(entries.begin(), entries.end() - i);
        SwitchAnalysis analysis = scorer_->analyze(prefix, currentLayoutID);
        splits.push_back({i, analysis.target.has_value(),
                          isKnownInCurrentLanguage(analysis.currentWord, currentLayoutID)});
        analyses.push_back(std::move(analysis));
    }
    const int chosen = SwitchPolicy::chooseTrailingSplit(splits, punctuationOnly);
    return {std::move(analyses[static_cast<std::size_t>(chosen)]), chosen};
}

bool AutoSwitcher::typesLetterInSomeLayout(const KeyEntry& key) const {
    for (const KeyboardLayout& layout : layouts_->enabledLayouts()) {
        const std::optional<std::string> typed =
            translator_->character(key.keyCode, key.flags, layout.source);
        if (!typed) continue;
        const std::u32string decoded = decodeUtf8(*typed);
        if (!decoded.empty() && isLetter(decoded.front())) return true;
    }
    return false;
}

bool AutoSwitcher::isKnownInCurrentLanguage(const std::string& word,
                                            const std::string& currentLayoutID) const {
    const LanguageProfile* profile = profileManager_->profileByInputSourceID(currentLayoutID);
    return profile && profileManager_->isKnownWord(word, profile->code);
}

// --- Dispatch ------------------------------------------------------------------------------

void AutoSwitcher::dispatchSingleWord(FinishedWord word, const SwitchAnalysis::Target& target,
                                      std::optional<std::string> text) {
    const SwitchAnalysis& analysis = word.analysis;
    if (!text) {
        if (std::optional<std::vector<WordSegment>> before =
                wordsLeftBehind(word, {&word.entries}, target.id)) {
            const std::optional<std::string> rendered =
                translator_->string(word.entries, target.source);
            noteSwitchGuess({&word.entries}, word.currentLayoutID, target.id);
            const std::string from = word.currentLayoutID;
            dispatchMultiWord(word, target, std::move(*before));
            // Only the layout changed for the word itself: its switch is still a guess.
            if (rendered == analysis.currentWord) {
                tentativeFromLayoutID_ = from;
                tentativeToLayoutID_ = target.id;
            }
            return;
        }
    }
    if (recordObserver_ || recordingActive()) {
        record(analysisEvent(analysis, word.currentLayoutID, analysis.decision, target.id));
    }
    flushDeferredWords("single_word_switch");

    const std::string& sourceWord = analysis.currentWord;
    lastReplacedWord_ = sourceWord;
    {
        std::lock_guard lock(replacementMetaLock_);
        lastReplacement_.sourceWord = sourceWord;
        lastReplacement_.sourceWords = {sourceWord};
    }
    postReplacementBackspaces_ = 0;

    const bool keysTypeText = !text;
    std::optional<std::string> targetWord = std::move(text);
    if (!targetWord) {
        noteSwitchGuess({&word.entries}, word.currentLayoutID, target.id);
        targetWord = translator_->string(word.entries, target.source);
    }
    // A guess between two languages settles nothing yet.
    const bool leavesProse =
        !word.currentLayoutID.empty() && writtenLayoutID_ == word.currentLayoutID;
    noteWrittenLayout(guessedLayoutID_.empty() ? target.id : std::string());
    noteSwitchFromProse(word.currentLayoutID, leavesProse && target.id != word.currentLayoutID);
    if (keysTypeText && targetWord == sourceWord) {
        tentativeFromLayoutID_ = word.currentLayoutID;
        tentativeToLayoutID_ = target.id;
    }
    lastReplacementLength_ = static_cast<int>(graphemeCount(targetWord ? *targetWord : sourceWord) +
                                              word.trailingChars.size());

    auto plan = std::make_shared<ReplacementPlan>();
    plan->entryCount = static_cast<int>(word.entries.size());
    WordSegment segment;
    segment.entries = std::move(word.entries);
    segment.triggerKeyCode = word.triggerKeyCode;
    segment.triggerFlags = word.triggerFlags;
    segment.targetWord = std::move(targetWord);
    segment.sourceWord = sourceWord;
    plan->request = SingleWordReplacement{std::move(segment)};
    plan->sourceLayoutID = word.currentLayoutID;
    plan->targetLayoutID = target.id;
    plan->trailingCount = word.trailingCount;
    plan->trailingChars = std::move(word.trailingChars);
    plan->keysTypeText = keysTypeText;
    startReplacement(std::move(plan));
}

double AutoSwitcher::replacementBudget(int entries, int trailingCount, int trailingChars) {
    const double events = 2.0 * (entries + trailingCount) + trailingChars + 2;
    return std::max(kMinReplacementBudget,
                    (events * kBudgetSecondsPerEvent + kBudgetFixedSeconds) * kBudgetSafetyFactor +
                        kBudgetSlackSeconds);
}

void AutoSwitcher::startReplacement(std::shared_ptr<const ReplacementPlan> plan) {
    const double budget = replacementBudget(plan->entryCount, plan->trailingCount,
                                            static_cast<int>(plan->trailingChars.size()));
    const int generation = ++replacementGeneration_;
    auto token = std::make_shared<ReplacementCancellation>(cachedFrontmostPID_);
    activeReplacementCancellation_ = token;
    isCurrentlyReplacing_ = true;
    const double now = dispatch_.clock().now();
    // A selection's layouts are known once the worker has read it.
    if (!std::holds_alternative<SelectionReplacement>(plan->request)) {
        std::lock_guard lock(replacementMetaLock_);
        lastReplacement_.sourceLayoutID = plan->sourceLayoutID;
        lastReplacement_.targetLayoutID = plan->targetLayoutID;
        lastReplacement_.timestamp = now;
        lastReplacement_.onDemand = plan->onDemand;
    }
    // The keys typed so far no longer stand on screen as typed.
    clearRecentRun();
    std::shared_ptr<TapControl> host = tap();
    if (host) host->beginBlocking(budget + kBlockingSlack);

    const std::optional<std::string> bundleID = cachedFrontmostBundleID_;
    std::weak_ptr<AutoSwitcher> weak = weak_from_this();
    auto timeout = std::make_shared<TimeoutHandle>();
    {
        auto onTimeout = [generation, token, plan, bundleID, budget](AutoSwitcher& self) {
            self.onReplacementTimeout(generation, token, plan, bundleID, budget);
        };
        SourceToken timer = dispatch_.globalQueue(QualityOfService::userInitiated)
                                .asyncAfter(budget, weakCall(weak, [onTimeout](AutoSwitcher& self) {
                                                self.onTapThread(onTimeout);
                                            }));
        std::lock_guard guard(timeout->lock);
        timeout->token = std::move(timer);
    }

    // The worker reads only what it is handed, never the AutoSwitcher's fields.
    std::shared_ptr<TextReplacer> replacer = replacer_;
    std::weak_ptr<TapControl> weakTap = eventTapManager_;
    Clock& clock = dispatch_.clock();
    dispatch_.globalQueue(QualityOfService::userInteractive)
        .async([weak, weakTap, replacer, &clock, plan, generation, token, bundleID, timeout] {
            if (auto host = weakTap.lock()) host->armGuard();
            const double started = clock.now();
            TextReplacer::ReplacementOutcome outcome;
            std::shared_ptr<const ReplacementPlan> done = plan;
            if (const auto* single = std::get_if<SingleWordReplacement>(&plan->request)) {
                outcome =
                    replacer->replaceWord(single->word, plan->targetLayoutID, plan->trailingCount,
                                          plan->trailingChars, token, bundleID);
            } else if (const auto* multi = std::get_if<MultiWordReplacement>(&plan->request)) {
                outcome = replacer->replaceSegments(multi->segments, plan->targetLayoutID,
                                                    plan->trailingCount, plan->trailingChars, token,
                                                    bundleID);
            } else {
                const auto& selection = std::get<SelectionReplacement>(plan->request);
                TextReplacer::SelectionOutcome result = replacer->replaceSelection(
                    selection.convert, selection.previous, token, bundleID);
                outcome = result.outcome;
                // The plan as it turned out: what was read, in which layouts.
                auto filled = std::make_shared<ReplacementPlan>(*plan);
                auto& request = std::get<SelectionReplacement>(filled->request);
                if (result.conversion) {
                    filled->sourceLayoutID = result.conversion->sourceLayoutID;
                    filled->targetLayoutID = result.conversion->targetLayoutID;
                    filled->entryCount =
                        static_cast<int>(graphemeCount(result.conversion->selected));
                }
                request.conversion = std::move(result.conversion);
                request.written = std::move(result.written);
                done = std::move(filled);
            }
            const double durationMs = (clock.now() - started) * 1000.0;
            if (plan->completionHook) plan->completionHook(outcome.completed);
            if (std::shared_ptr<AutoSwitcher> self = weak.lock()) {
                self->onTapThread([generation, done, durationMs, outcome, token, bundleID,
                                   timeout](AutoSwitcher& me) {
                    me.completeReplacement(generation, done, durationMs, outcome, token, bundleID,
                                           timeout);
                });
            }
        });
}

// --- Completion ----------------------------------------------------------------------------

void AutoSwitcher::completeReplacement(int generation,
                                       const std::shared_ptr<const ReplacementPlan>& plan,
                                       double durationMs,
                                       const TextReplacer::ReplacementOutcome& outcome,
                                       const std::shared_ptr<ReplacementCancellation>& token,
                                       const std::optional<std::string>& bundleID,
                                       const std::shared_ptr<TimeoutHandle>& timeout) {
    const bool current = generation == replacementGeneration_;
    const auto* selection = std::get_if<SelectionReplacement>(&plan->request);
    // Nothing selected, or nothing to convert: no replacement to record.
    const bool attempted = !selection || selection->conversion;
    if (attempted && (recordObserver_ || recordingActive())) {
        ReplacementEvent event;
        event.wordLength = plan->entryCount;
        event.sourceLayoutID = plan->sourceLayoutID;
        event.targetLayoutID = plan->targetLayoutID;
        event.durationMs = durationMs;
        event.success = outcome.completed && current;
        event.path = std::string(TextReplacer::ReplacementOutcome::rawValue(outcome.path));
        event.verified = outcome.verified && current;
        event.axFallback = outcome.axFallback;
        event.superseded = !current;
        if (plan->onDemand) event.kind = "convert";
        record(std::move(event));
    }
    timeout->cancel();
    if (!current) return;

    isCurrentlyReplacing_ = false;
    activeReplacementCancellation_.reset();
    const bool contextValid = !token->contextInvalidated();
    if (selection) finishSelectionConversion(*selection, outcome.completed && contextValid);
    if (outcome.completed && contextValid && !selection) {
        std::lock_guard lock(replacementMetaLock_);
        lastReplacement_.timestamp = dispatch_.clock().now();
        lastReplacement_.targetLayoutID = plan->targetLayoutID;
    }
    std::shared_ptr<TapControl> host = tap();
    if (host && host->isBlocking()) host->endBlocking();
    if (outcome.triggerPending && token->claimTriggerDelivery()) {
        repostTrigger(plan->request, bundleID);
    }
    std::vector<KeyEntry> carried = keysCarriedFromPendingEvents();
    if (host) host->replayPendingEvents(true);
    buffer_.append(carried);
    // What a correction wrote stands on screen as its keys type it in the target layout: the
    // conversion hotkey can take it back, which the user means as an undo. The next word's keys
    // held back meanwhile follow it in the run.
    const bool wrote = outcome.completed && contextValid;
    std::vector<KeyEntry> run =
        wrote && !plan->onDemand ? keysOfCorrection(*plan) : std::vector<KeyEntry>();
    const bool holdsCorrection = !run.empty();
    const std::size_t correctionKeys = run.size();
    run.insert(run.end(), carried.begin(), carried.end());
    if (!run.empty()) {
        const std::optional<CurrentLayout> layout = layouts_->current();
        recentRun_ = std::move(run);
        recentRunLayoutID_ = wrote ? plan->targetLayoutID : layout ? layout->id : std::string();
        runHoldsCorrection_ = holdsCorrection;
        runCorrectionKeys_ = correctionKeys;
        lastConversion_.reset();
        lastSelection_.reset();
    }
    if (outcome.completed && contextValid && cachedPlaySound_) playSwitchSound(cachedSoundName_);
}

std::vector<KeyEntry> AutoSwitcher::keysCarriedFromPendingEvents() {
    std::vector<KeyEntry> kept;
    std::shared_ptr<TapControl> host = tap();
    if (!host) return kept;
    InputSourceRef source = layouts_->currentSource();
    for (const PendingEvent& pending : host->pendingEvents()) {
        if (pending.mouseEvent || pending.isContextBreak) {
            kept.clear();
            continue;
        }
        if (!pending.keyDown || pending.isFlagsChanged) continue;
        const uint16_t keyCode = pending.keyCode;
        if (keyCode == KeyCode::deleteKey) {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        bool breaks = bufferClearKeyCodes().contains(keyCode) ||
                      textBoundaryKeyCodes().contains(keyCode) ||
                      (pending.flags & (EventFlags::command | EventFlags::control));
        if (!breaks && scorer_) {
            if (source) {
                breaks = scorer_->isTriggerKey(keyCode, pending.flags, source) &&
                         !scorer_->isDualRoleKey(keyCode, pending.flags, source);
            } else {
                const std::string text = utf16ToUtf8(pending.text);
                breaks = scorer_->isAlwaysTriggerKey(keyCode);
                for (const std::string& character : graphemeClusters(text)) {
                    breaks = breaks || scorer_->isTriggerCharacter(character);
                }
            }
        }
        if (breaks) {
            kept.clear();
        } else {
            kept.push_back(KeyEntry::fromEvent(keyCode, pending.flags));
        }
    }
    return kept;
}

// --- Time-out ------------------------------------------------------------------------------

void AutoSwitcher::onReplacementTimeout(int generation,
                                        const std::shared_ptr<ReplacementCancellation>& token,
                                        const std::shared_ptr<const ReplacementPlan>& plan,
                                        const std::optional<std::string>& bundleID, double budget) {
    std::shared_ptr<TapControl> host = tap();
    const bool blocking = host && host->isBlocking();
    if (generation != replacementGeneration_ || (!isCurrentlyReplacing_ && !blocking)) return;
    token->cancel();
    if (token->mutationStarted()) {
        log::error(LogCategory::replace,
                   "Replacement exceeded {:.1f}s after mutation started; waiting for "
                   "transactional completion",
                   budget);
        incidents_->record(IncidentLog::Kind::replacementTimeout,
                           {{"timeout_s", budget}, {"mutated", true}});
        return;
    }
    log::error(LogCategory::replace,
               "Replacement timed out before mutation; cancelling and replaying pending input");
    const auto pending = static_cast<int64_t>(host ? host->pendingEvents().size() : 0);
    incidents_->record(IncidentLog::Kind::replacementTimeout,
                       {{"timeout_s", budget}, {"mutated", false}, {"pending", pending}});
    ++replacementGeneration_;
    isCurrentlyReplacing_ = false;
    activeReplacementCancellation_.reset();
    if (blocking) host->endBlocking();
    if (token->claimTriggerDelivery()) repostTrigger(plan->request, bundleID);
    // The word stays as typed; the keys typed meanwhile still start the next one, as after a
    // completed replacement, so the next word is never judged from its tail alone.
    std::vector<KeyEntry> carried = keysCarriedFromPendingEvents();
    if (host) host->replayPendingEvents(true);
    buffer_.append(carried);
    // They start the next run as well.
    if (!carried.empty()) {
        const std::optional<CurrentLayout> layout = layouts_->current();
        recentRun_ = std::move(carried);
        recentRunLayoutID_ = layout ? layout->id : std::string();
        runHoldsCorrection_ = false;
        runCorrectionKeys_ = 0;
        lastConversion_.reset();
    }
}

void AutoSwitcher::repostTrigger(const ReplacementType& request,
                                 const std::optional<std::string>& bundleID) {
    if (bundleID != cachedFrontmostBundleID_) return;
    if (std::shared_ptr<TapControl> host = tap(); host && host->isScreenLocked()) return;
    std::optional<std::string> character;
    uint16_t keyCode = 0;
    uint64_t flags = 0;
    // A selection's hotkey is never delivered.
    if (std::holds_alternative<SelectionReplacement>(request)) return;
    if (const auto* single = std::get_if<SingleWordReplacement>(&request)) {
        character = single->word.triggerChar;
        keyCode = single->word.triggerKeyCode;
        flags = single->word.triggerFlags;
    } else {
        const auto& segments = std::get<MultiWordReplacement>(request).segments;
        if (segments.empty()) return;
        character = segments.back().triggerChar;
        keyCode = segments.back().triggerKeyCode;
        flags = segments.back().triggerFlags;
    }
    if (character && character->empty()) return;  // nothing was swallowed
    if (character) {
        replacer_->postUnicodeKeyPress(utf8ToUtf16(*character));
    } else {
        replacer_->postKeyPress(keyCode, flags);
    }
}

// --- Cancellation --------------------------------------------------------------------------

bool AutoSwitcher::forceResetReplacementLock() {
    const std::shared_ptr<ReplacementCancellation> token = activeReplacementCancellation_;
    const bool mutated = token && token->mutationStarted();
    if (isCurrentlyReplacing_) {
        log::error(LogCategory::pipeline, "force-reset replacement lock (tap blocking watchdog)");
        incidents_->record(IncidentLog::Kind::forceReset, {{"mutated", mutated}});
    }
    ++replacementGeneration_;
    if (token) token->cancelAndInvalidate();
    activeReplacementCancellation_.reset();
    isCurrentlyReplacing_ = false;
    return !mutated;
}

void AutoSwitcher::cancelOnUnguardedClick() {
    const std::shared_ptr<ReplacementCancellation>& token = activeReplacementCancellation_;
    if (!token) return;
    token->cancelAndInvalidate();
    incidents_->record(IncidentLog::Kind::unguardedClick, {{"mutated", token->mutationStarted()}});
}

void AutoSwitcher::cancelActiveReplacement() {
    if (activeReplacementCancellation_) activeReplacementCancellation_->cancel();
}

}  // namespace tavix
