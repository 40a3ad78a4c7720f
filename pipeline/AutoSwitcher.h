// The correction pipeline's orchestrator. For every key the event tap intercepts it decides
// whether the key extends the word being typed, removes its last key, ends the word (a trigger,
// which has the word judged in every enabled layout) or breaks the typing context. When another
// layout wins clearly it swallows the trigger, holds the user's further input back on the tap,
// and hands the replacement to a background worker; the worker's outcome comes back here, the
// held-back keys are replayed and the ones that belong to the next word are kept.
//
// Threads: the key handler and every field below belong to the event-tap thread. The public
// notices may come from any thread and hop onto it; the main-thread operations a user interface
// calls are reached through CorrectionControls. The few values other threads read directly are
// behind replacementMetaLock (the last replacement) and languageCodesLock (the loaded
// languages). Blocks scheduled on other threads hold the AutoSwitcher weakly and do nothing once
// it is gone.
//
// The file split follows the concerns: AutoSwitcher.cpp (construction, settings, notices, thread
// hops, records), AutoSwitcherIntake.cpp (key intake, backspace, reset, typing gap),
// AutoSwitcherDispatch.cpp (word evaluation, dispatch, worker, completion, time-out),
// AutoSwitcherProfiles.cpp (profile loading, readiness, sensitivity), AutoSwitcherDeferral.cpp
// (deferred words and multi-word rescue), AutoSwitcherUndo.cpp (undo, learned words, manual
// switches).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "input/KeyCombo.h"
#include "language/KeyEntry.h"
#include "language/LanguageProfileManager.h"
#include "language/LanguageScorer.h"
#include "language/SwitchDecision.h"
#include "pipeline/DeferralWindow.h"
#include "pipeline/FinishedWord.h"
#include "pipeline/KeystrokeBuffer.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "records/StatisticsRecords.h"
#include "replace/ReplacementCancellation.h"
#include "replace/TextReplacer.h"
#include "replace/WordSegment.h"
#include "support/WeakCall.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class IncidentLog;
class KeyboardLayoutManager;
class KeycodeTranslator;
class LayoutTextConverter;
class SettingsStore;
class SwitchStatistics;
class TapControl;

// One word to replace; its trigger key was swallowed and is delivered after it.
struct SingleWordReplacement {
    WordSegment word;
};

// Several words replaced together, each with its own trigger.
struct MultiWordReplacement {
    std::vector<WordSegment> segments;
};

// The selection of the focused element, converted to another layout: decided by the worker once
// it has read the selection.
struct SelectionReplacement {
    TextReplacer::SelectionConverter convert;
    // What the last selection conversion wrote, which the hotkey pressed again converts on, and
    // the first conversion of that cycle (the text as first selected).
    std::optional<TextReplacer::WrittenSelection> previous;
    std::optional<TextReplacer::SelectionConversion> origin;
    // Filled in by the worker.
    std::optional<TextReplacer::SelectionConversion> conversion;
    std::optional<TextReplacer::WrittenSelection> written;
};

// What the replacement worker is asked to do.
using ReplacementType =
    std::variant<SingleWordReplacement, MultiWordReplacement, SelectionReplacement>;

class AutoSwitcher : public std::enable_shared_from_this<AutoSwitcher> {
public:
    // Keys that break the typing context: Escape, the arrows, Home, End, Page Up/Down, Forward
    // Delete.
    static const std::set<uint16_t>& bufferClearKeyCodes();
    // Keys that end text: Return, Tab, Space, keypad Enter.
    static const std::set<uint16_t>& textBoundaryKeyCodes();

    static constexpr double kTypingGap = 2.0;
    // An application switch this soon after a key, with a word under way, may have been reported
    // late: the rest of that word is left alone.
    static constexpr double kLateActivationWindow = 0.5;
    // Shorter reverted words are not worth learning.
    static constexpr std::size_t kMinLearnedWordLength = 4;
    // The tap's watchdog allows this much beyond the replacement's own budget.
    static constexpr double kBlockingSlack = 2.0;
    static constexpr double kUndoWindow = 5.0;
    static constexpr double kManualRevertWindow = 4.0;
    static constexpr double kManualSwitchDedupeWindow = 3.0;
    // The popover offers the recent word this long.
    static constexpr double kRecentWordWindow = 15.0;
    // A layout change within this time of a correction, to its target, is the correction's own.
    static constexpr double kOwnSwitchWindow = 2.0;
    static constexpr int kAutoLearnUndoThreshold = 2;
    static constexpr std::size_t kMaxUndoCountEntries = 200;

    // The last replacement, as the main thread reads it.
    struct LastReplacement {
        double timestamp = 0;
        std::optional<std::string> targetLayoutID;
        std::optional<std::string> sourceLayoutID;
        std::optional<std::string> sourceWord;
        std::vector<std::string> sourceWords;
        // A conversion the user asked for: undoing it teaches nothing.
        bool onDemand = false;
    };

    // Builds the profiles for a set of enabled layout IDs, on the profile-loader queue. The
    // manager is only read afterwards, from any thread.
    using ProfileLoader = std::function<std::shared_ptr<const LanguageProfileManager>(
        const std::set<std::string>& layoutIDs, const std::vector<LayoutSnapshot>& snapshots)>;
    // Sees every record the pipeline makes (the statistics' records), whether or not statistics
    // are recorded. Called on the thread that makes the record.
    using RecordObserver = std::function<void(const StatisticsRecord& record)>;
    // Receives the one-line notices of what was learned; unset: standard output. Main thread.
    using LearningNoticeSink = std::function<void(const std::string& line)>;

    struct Dependencies {
        // dispatch and workspace are required; sound is optional.
        Platform platform;
        SettingsStore* settings = nullptr;
        std::shared_ptr<KeyboardLayoutManager> layouts;
        std::shared_ptr<KeycodeTranslator> translator;
        std::shared_ptr<TextReplacer> replacer;
        // Null: an empty manager until the first load.
        std::shared_ptr<const LanguageProfileManager> profileManager;
        // Required: the application's records.
        std::shared_ptr<IncidentLog> incidents;
        std::shared_ptr<SwitchStatistics> statistics;
        // Null: profiles are read from the platform's profile directory at every load.
        ProfileLoader profileLoader;
    };

    static std::shared_ptr<AutoSwitcher> create(Dependencies dependencies);
    ~AutoSwitcher();
    AutoSwitcher(const AutoSwitcher&) = delete;
    AutoSwitcher& operator=(const AutoSwitcher&) = delete;

    // Seconds a replacement may take before it is abandoned (or, once it changes text, reported):
    // 2 s, or more for long words, trailing keys and trailing characters.
    static double replacementBudget(int entries, int trailingCount, int trailingChars);

    // --- Wiring (main thread, before the tap starts) ---
    void setEventTapManager(std::weak_ptr<TapControl> tap) { eventTapManager_ = std::move(tap); }
    void setRecordObserver(RecordObserver observer) { recordObserver_ = std::move(observer); }
    void setLearningNoticeSink(LearningNoticeSink sink) { learningNoticeSink_ = std::move(sink); }

    // --- The tap's callbacks (tap thread) ---
    // The key handler: the event to pass on, or nothing to swallow it (only the trigger of a
    // word whose replacement was dispatched is swallowed).
    std::optional<Event> handleKeyEvent(const Event& event, EventType type);
    // A block is ended by force: abandons the replacement; true when held input may be replayed.
    bool forceResetReplacementLock();
    // A click reached the application during a block.
    void cancelOnUnguardedClick();
    // The held-back keys overflowed: the replacement gives up waiting.
    void cancelActiveReplacement();
    // Forgets the word and the per-word editing state; marks a running replacement's context
    // as gone (a click, another application, the screen locked).
    void resetBuffer();
    // The last key's timing breakdown in milliseconds, for slow-callback reports.
    std::map<std::string, double> passSegmentTimings() const;

    // --- Notices from the desktop (any thread; handled on the tap thread) ---
    void noteContextChanged();
    void noteHeldInputOverflow();
    // Keys went by that the pipeline never heard: the word in progress is forgotten and the
    // keys up to the next word boundary are not collected either, since where that word
    // started is unknown.
    void noteMissedKeys();
    // Another application is frontmost (or none); `endsWord` when it replaces one the user typed
    // in.
    void noteFrontmostApplication(std::optional<RunningApplication> app, bool endsWord);
    // The selected layout changed (main thread): a change the pipeline did not make is the
    // user's own switch.
    void noteSelectedLayoutChanged(const std::optional<std::string>& currentLayoutID);
    // Any thread: a replacement is under way.
    bool isReplacementInFlight() const { return isCurrentlyReplacing_.load(); }

    // --- Main thread ---
    // Applies autoSwitchEnabled (off while `paused` by the user), the sensitivity, the excluded
    // applications, the switch sound and the word and trigger settings.
    void applySettings(bool paused = false);
    // The enabled layouts changed: loads their profiles (the pipeline is not ready meanwhile).
    void requestProfileReload();

private:
    friend class CorrectionControls;
    friend struct AutoSwitcherTestProbe;
    struct Passkey {};

public:
    AutoSwitcher(Passkey, Dependencies dependencies);

private:
    struct TimeoutHandle;

    // Everything a dispatch hands to the worker, the time-out and the completion.
    struct ReplacementPlan {
        ReplacementType request;
        std::string sourceLayoutID;
        std::string targetLayoutID;
        int entryCount = 0;  // key entries replaced (the statistics' wordLength)
        int trailingCount = 0;
        std::vector<std::string> trailingChars;
        // Multi-word only: called on the worker with `completed` once the replacement ends.
        std::function<void(bool completed)> completionHook;
        // Asked for with the hotkey, not decided by the scorer.
        bool onDemand = false;
        // The keys typed in the target layout give the text written (not so for a word whose
        // parts were converted apart).
        bool keysTypeText = true;
    };

    // Thread hops. The block gets the AutoSwitcher and does nothing once it is gone.
    // performOnTapThread runs inline on the tap thread itself or while there is no running tap.
    void performOnTapThread(Block block);
    template <typename Body>
    void onTapThread(Body body) {
        performOnTapThread(weakCall(weak_from_this(), std::move(body)));
    }
    template <typename Body>
    void onMainThread(Body body) {
        dispatch_.mainQueue().async(weakCall(weak_from_this(), std::move(body)));
    }

    // Settings, read on the calling thread and stored on the tap thread.
    void reloadSettings();
    void setEnabled(bool enabled) { isEnabled_.store(enabled); }
    bool isEnabled() const { return isEnabled_.load(); }

    // Intake.
    std::optional<Event> handleChord(const Event& event, uint16_t keyCode, uint64_t flags);
    bool isUndoKeyCode(uint16_t keyCode);
    bool isUndoChord(uint16_t keyCode, uint64_t flags);
    bool conversionIsRecent() const;
    std::optional<Event> handlePlainKey(const Event& event, uint16_t keyCode, uint64_t flags);
    void handleBackspace(uint64_t flags);
    void skipToWordBoundary(uint16_t keyCode, uint64_t flags);
    void noteUnwatchedKey(uint16_t keyCode, uint64_t flags);
    // Clears stale typing state after more than kTypingGap seconds without a key.
    bool checkTypingGap(double now);
    void updateFrontmostApp(std::optional<std::string> bundleID, std::optional<int32_t> pid);
    void clearLastReplacedSourceWords();
    void restoreNewestDeferredWord();
    // Per-pass timing, for slow-callback reports.
    void beginPass();
    void markPass(const char* label);

    // Evaluation and dispatch.
    std::optional<Event> evaluateWord(const Event& event, uint16_t keyCode, uint64_t flags,
                                      const std::string& currentLayoutID,
                                      const InputSourceRef& currentSource);
    struct WordAnalysis {
        SwitchAnalysis analysis;
        int trailingCount = 0;
    };
    WordAnalysis analyzeWithTrailingSplit(const std::string& currentLayoutID,
                                          const InputSourceRef& currentSource);
    bool typesLetterInSomeLayout(const KeyEntry& key) const;
    // A dictionary word of the current layout's language, or one whose letters read as one.
    bool readsAsCurrentLanguage(const std::string& word, const std::string& currentLayoutID) const;
    bool isKnownInCurrentLanguage(const std::string& word,
                                  const std::string& currentLayoutID) const;
    // `text`: what to type instead of the word's rendering in the target layout.
    void dispatchSingleWord(FinishedWord word, const SwitchAnalysis::Target& target,
                            std::optional<std::string> text = std::nullopt);
    // A word of parts joined by hyphens, typed on one layout, of which some parts belong to
    // another layout ("ШЗ-адрес"): the text with those parts retyped, the rest as typed, or
    // none (AutoSwitcherHyphen.cpp).
    std::optional<std::string> hyphenatedPartsConverted(const FinishedWord& word,
                                                        const InputSourceRef& currentSource);
    // The steps every dispatch shares: budget, generation, token, block, time-out, worker.
    void startReplacement(std::shared_ptr<const ReplacementPlan> plan);
    void completeReplacement(int generation, const std::shared_ptr<const ReplacementPlan>& plan,
                             double durationMs, const TextReplacer::ReplacementOutcome& outcome,
                             const std::shared_ptr<ReplacementCancellation>& token,
                             const std::optional<std::string>& bundleID,
                             const std::shared_ptr<TimeoutHandle>& timeout);
    void onReplacementTimeout(int generation, const std::shared_ptr<ReplacementCancellation>& token,
                              const std::shared_ptr<const ReplacementPlan>& plan,
                              const std::optional<std::string>& bundleID, double budget);
    void repostTrigger(const ReplacementType& request, const std::optional<std::string>& bundleID);
    // The keys held back during a replacement that start the next word.
    std::vector<KeyEntry> keysCarriedFromPendingEvents();
    void playSwitchSound(const std::string& name);

    // Conversion on demand (AutoSwitcherConvert.cpp): the keys since the last click, Return,
    // pause or correction, and the hotkey that retypes them in the next layout.
    void noteRunKey(uint16_t keyCode, uint64_t flags, double now);
    void clearRunKeys();
    void clearRecentRun();
    static std::vector<KeyEntry> keysOfCorrection(const ReplacementPlan& plan);
    void convertRecentRun();
    // The selection hotkey: the selected text retyped as the layout after the one it was typed
    // in types it (the next press: the one after that).
    void convertSelection();
    void finishSelectionConversion(const SelectionReplacement& request, bool written);

    // Deferral and multi-word rescue (AutoSwitcherDeferral.cpp).
    enum class RunOutcome { none, refused, dispatched };
    // With words waiting: converts the run when it clearly belongs to another layout (the
    // trigger is then swallowed), or refuses it because it holds an ignored word.
    RunOutcome rescueDeferredRun(const FinishedWord& word);
    // A word without a target: it may start, extend or break the window.
    void deferOrSettleWord(const FinishedWord& word);
    std::optional<SwitchAnalysis::Target> rescueRun(const FinishedWord& word);
    // The keys of each word of the run: the waiting words, then `word`.
    using RunKeys = std::vector<const std::vector<KeyEntry>*>;
    RunKeys runKeys(const FinishedWord& word) const;
    // Of the run's target and the layouts typing the run in the same script (ru and ua), the
    // one whose language's dictionary knows most of the run, then whose letters read it best.
    std::string runLanguageLayout(const FinishedWord& word, const std::string& targetID) const;
    bool runContainsIgnoredWord(const std::string& currentWord) const;
    InputSourceRef enabledLayoutSource(const std::string& layoutID) const;
    // `written`: the words before `word` as they stand on screen, converted instead of the
    // waiting words.
    void dispatchMultiWord(const FinishedWord& word, const SwitchAnalysis::Target& target,
                           std::vector<WordSegment> written = {});
    // A word every layout types alike that the waiting run's language knows: it neither ends
    // the run nor weighs in it.
    bool isNeutralInRun(const FinishedWord& word) const;
    // Whether the text, or a part of it between hyphens, is an abbreviation the language lists.
    bool holdsAbbreviation(std::string_view text, std::string_view code) const;
    // Ends the deferral window with an outcome.
    void flushDeferredWords(const std::string& outcome);

    // A switch's guess among layouts typing the same text (AutoSwitcherGuess.cpp). Tap thread.
    // Remembers the target when another enabled layout of another language typed the switched
    // words in the same script; forgets any earlier guess.
    void noteSwitchGuess(const RunKeys& words, const std::string& currentLayoutID,
                         const std::string& targetID);
    // The enabled layouts other than these two, of another language, that type every word in
    // the script the target types it in (ua for ru, and the other way round).
    std::vector<std::string> sameScriptLayouts(const RunKeys& words,
                                               const std::string& currentLayoutID,
                                               const std::string& targetID) const;
    void forgetSwitchGuess();
    // While the guess stands: the layout to switch a word to that only that layout's language
    // knows (neither the word as typed, nor the guessed language, does).
    std::optional<SwitchAnalysis::Target> writtenLanguageTarget(const FinishedWord& word);
    // The words typed since the guessing switch, that switch's own words included, as they
    // stand on screen before `word`, when nothing but typing came since and none is a word of
    // the guessed language only: the layout following the language written takes them along
    // to `targetID`. None otherwise.
    std::optional<std::vector<WordSegment>> guessedWordsOnScreen(const FinishedWord& word,
                                                                 const std::string& targetID);
    // The words of the recent run from its key `fromKey` on, split at plain spaces, that
    // stand before the words of `run` when the run ends with those, each followed by a plain
    // space. None otherwise.
    std::optional<std::vector<std::vector<KeyEntry>>> runWordsBefore(const RunKeys& run,
                                                                     std::size_t fromKey) const;
    // The words typed since the last correction just before the switching words `run` (the
    // waiting words and `word`, each ended by a plain space) that the switch to `targetID`
    // takes along (AutoSwitcherLeftBehind.cpp): back from the run, words typed alike and words
    // plainly better in the target, from the earliest of the latter. None when no word is
    // better there.
    std::optional<std::vector<WordSegment>> wordsLeftBehind(const FinishedWord& word,
                                                            const RunKeys& run,
                                                            const std::string& targetID);
    // A word left as typed that reads as no word here and is better in the target layout: it
    // types code marks here that it does not there, or is a word there, or its letters clearly
    // read as the target's language and not this one's.
    bool leftBehindInLayout(const std::string& onScreen, const std::string& rendered,
                            const std::string& currentLayoutID, const std::string& targetID) const;
    // After a telling word of the current layout's language, a word whose letters read below
    // its ordinary words, typed where another script's layout types an ordinary term
    // ("спкщгзы" for "cgroups" in Russian text): that layout (AutoSwitcherTerms.cpp). None
    // otherwise.
    std::optional<SwitchAnalysis::Target> termInProse(const FinishedWord& word) const;
    // A one-letter word of the prose's language between terms switched out of that prose
    // ("batchcount и sharedfactor" typed "b" on us): its rendering there, typed in place while
    // the layout stays with the terms. None otherwise.
    std::optional<std::string> proseLetterBetweenTerms(const FinishedWord& word) const;
    // Notes, at a switch, whether it leaves prose of the layout switched from.
    void noteSwitchFromProse(const std::string& fromLayoutID, bool leavesProse);
    // Notes a word left as typed that only the current layout's language knows.
    void noteKeptWord(const FinishedWord& word);
    // Notes a telling word of the layout's language, kept or corrected; an empty id (a break
    // in typing, an unsettled guess) starts over.
    void noteWrittenLayout(const std::string& layoutID);
    // The word that settled a guess is the first telling word of its language (the dispatch
    // noted the guess as none).
    void restartWrittenLayout(const std::string& layoutID);
    // After a switch that changed only the layout: the switch back for a word that shows the
    // language of the layout left ("wird" after "Unit" in German), or that types code here and
    // words there ("*2(" for "(2)"). None otherwise; a word known here as typed, that the layout
    // left types otherwise, ends the guess.
    std::optional<SwitchAnalysis::Target> tentativeSwitchBack(const FinishedWord& word);
    void forgetTentativeSwitch();
    // Whether the words just typed are written in this layout's language.
    bool writesLanguageOf(const std::string& layoutID) const;
    // A switch against the language the words before it are written in, to a layout that types
    // the word as it stands or in the same script as no word of its language: a borrowed word
    // ("Pipes" in German prose) or a name, not the user's slip.
    bool isBorrowedWord(const FinishedWord& word, const SwitchAnalysis::Target& target) const;

    // Undo, learning and manual switches (AutoSwitcherUndo.cpp). Tap thread:
    // The explicit undo chord (Command-Z / Control-Z).
    void handleUndoChord();
    // The words become words this typing run never switches, and never-switch words for good
    // (on the main thread).
    void learnExplicitUndo(const std::vector<std::string>& words);
    // A correction deleted by hand or switched back: counted on the main thread.
    void countImplicitUndo(const std::string& word);
    // After a manual switch; a switch back to the layout the last correction came from reverts
    // it. `skip` leaves the next word alone.
    void checkManualRevert(const std::optional<std::string>& currentLayoutID, bool skip);
    // The replacement's own layout switch, judged where its state lives.
    bool isOwnLayoutChange(const std::optional<std::string>& currentLayoutID) const;
    // Main thread (CorrectionControls' operations and the learning they share):
    void recordImplicitUndo(const std::string& word);
    void addNoSwitchWord(const std::string& word);
    void noteManualLayoutSwitch();
    void noteLayoutChange(const std::optional<std::string>& currentLayoutID);
    bool dontSwitchRecentWord();
    bool toggleFrontAppExcluded();
    void printLearningNotice(const std::string& line);
    // Selects the layout the undone correction came from.
    void revertLayoutAfterUndo(const std::string& sourceLayoutID,
                               const std::string& targetLayoutID);

    // Profiles (see AutoSwitcherProfiles.cpp for the threads).
    void startProfileLoad(std::set<std::string> layoutIDs, std::vector<LayoutSnapshot> snapshots,
                          Block completion = {});
    void finishProfileLoad(int generation, std::shared_ptr<const LanguageProfileManager> manager,
                           std::shared_ptr<LanguageScorer> scorer, Block completion);
    void setSensitivity(SensitivityMode mode);
    // Any thread.
    std::vector<std::string> publishedLanguageCodes() const;
    LastReplacement lastReplacement() const;

    // Records.
    bool recordingActive() const;
    void record(StatisticsRecord record);
    WordAnalysisEvent analysisEvent(const SwitchAnalysis& analysis,
                                    const std::string& currentLayoutID, SwitchDecision decision,
                                    std::optional<std::string> targetLayoutID) const;

    std::shared_ptr<TapControl> tap() const { return eventTapManager_.lock(); }

    // Collaborators.
    Platform platform_;
    Dispatch& dispatch_;
    SettingsStore& settings_;
    std::shared_ptr<KeyboardLayoutManager> layouts_;
    std::shared_ptr<KeycodeTranslator> translator_;
    std::shared_ptr<TextReplacer> replacer_;
    std::shared_ptr<IncidentLog> incidents_;
    std::shared_ptr<SwitchStatistics> statistics_;
    ProfileLoader profileLoader_;
    RecordObserver recordObserver_;
    std::weak_ptr<TapControl> eventTapManager_;
    std::shared_ptr<DispatchQueue> profileLoadQueue_;
    std::shared_ptr<DispatchQueue> soundQueue_;
    const int ownPid_;

    // Tap thread: key intake.
    std::atomic<bool> isEnabled_{false};
    KeystrokeBuffer buffer_;
    bool isReady_ = false;
    // Written on the tap thread; the shell reads it on the main thread.
    std::atomic<bool> isCurrentlyReplacing_{false};
    double lastKeystrokeTimestamp_ = 0;
    std::set<std::string> excludedApps_;
    std::optional<std::string> cachedFrontmostBundleID_;
    std::optional<int32_t> cachedFrontmostPID_;
    bool cachedPlaySound_ = false;
    std::string cachedSoundName_ = "Tink";
    bool isEditingExistingText_ = false;
    std::optional<std::string> lastReplacedWord_;
    int lastReplacementLength_ = 0;
    int postReplacementBackspaces_ = 0;
    std::set<std::string> ignoredWords_;
    bool suppressCorrectionAfterManualSwitch_ = false;
    // After missed keys: nothing is collected until a key ends a word.
    bool skippingToWordBoundary_ = false;
    DeferralWindow deferral_;
    // The layout a switch guessed among layouts typing the same text, and the others it could
    // have chosen; empty when no guess stands.
    std::string guessedLayoutID_;
    std::vector<std::string> guessSiblingIDs_;
    // The layout of the language written: the last telling word's, kept or corrected, and how
    // many telling words in a row were of it; empty after a break in typing.
    std::string writtenLayoutID_;
    int writtenWords_ = 0;
    // The layout of the prose the last switch left for a term, until a break in typing or a
    // switch that leaves no prose.
    std::string interruptedProseLayoutID_;
    // A switch for a word both layouts type alike ("Unit" typed on de) moved the layout on a
    // guess: the layout it left, until a telling word, a correction or a break in typing.
    std::string tentativeFromLayoutID_;
    std::string tentativeToLayoutID_;
    // Tap thread: conversion on demand.
    std::optional<KeyCombo> convertWordHotkey_;
    std::vector<KeyEntry> recentRun_;
    std::string recentRunLayoutID_;
    // The run starts with what the last correction wrote: so many keys.
    bool runHoldsCorrection_ = false;
    std::size_t runCorrectionKeys_ = 0;
    double recentRunLastKey_ = 0;
    // The last conversion, while pressing the hotkey again cycles it through the layouts.
    struct Conversion {
        std::vector<KeyEntry> keys;
        std::string shownLayoutID;  // the layout whose rendering stands on screen now
    };
    std::optional<Conversion> lastConversion_;
    std::optional<KeyCombo> convertSelectionHotkey_;
    std::shared_ptr<const LayoutTextConverter> textConverter_;
    // The last selection conversion, while pressing the hotkey again cycles it.
    struct SelectionCycle {
        TextReplacer::SelectionConversion origin;  // the first of the cycle
        TextReplacer::SelectionConversion shown;   // the last
        std::optional<TextReplacer::WrittenSelection> written;
    };
    std::optional<SelectionCycle> lastSelection_;
    std::vector<std::pair<const char*, double>> passSegments_;
    double passSegmentMark_ = 0;

    // Tap thread: replacement.
    int replacementGeneration_ = 0;
    std::shared_ptr<ReplacementCancellation> activeReplacementCancellation_;

    // Tap thread: profiles.
    std::shared_ptr<const LanguageProfileManager> profileManager_;
    std::shared_ptr<LanguageScorer> scorer_;
    SensitivityMode pendingSensitivity_ = SensitivityMode::balanced;
    int profileLoadGeneration_ = 0;
    // Main thread.
    std::optional<std::set<std::string>> requestedLayoutIDs_;
    // The last accepted manual switch: none when never; an unknown layout is an empty inner value.
    std::optional<std::optional<std::string>> lastManualSwitchLayoutID_;
    double lastManualSwitchAt_ = 0;
    // The layout an undo went back to, and when.
    std::optional<std::string> undoRevertLayoutID_;
    double undoRevertAt_ = 0;
    LearningNoticeSink learningNoticeSink_;

    mutable std::mutex languageCodesLock_;
    std::vector<std::string> publishedLanguageCodes_;

    mutable std::mutex replacementMetaLock_;
    LastReplacement lastReplacement_;
};

// The deferral limit of a sensitivity.
int maxDeferredWordsFor(SensitivityMode mode);

}  // namespace tavix
