// The correction pipeline's orchestrator. For every key the event tap intercepts it decides
// whether the key extends the word being typed, removes its last key, ends the word (a trigger,
// which has the word judged in every enabled layout) or breaks the typing context. When another
// layout wins clearly it swallows the trigger, holds the user's further input back on the tap,
// and hands the replacement to a background worker; the worker's outcome comes back here, the
// held-back keys are replayed and the ones that belong to the next word are kept.
//
// Threads: the key handler and every field below belong to the event-tap thread. Other threads
// hop onto it with performOnTapThread(); the few values they read directly are behind
// replacementMetaLock (the last replacement) and languageCodesLock (the loaded languages).
// Blocks scheduled on other threads hold the AutoSwitcher weakly and do nothing once it is gone.
//
// The file split follows the concerns: AutoSwitcher.cpp (construction, settings, thread hop,
// records), AutoSwitcherIntake.cpp (key intake, backspace, reset, typing gap),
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

#include "language/LanguageProfileManager.h"
#include "language/LanguageScorer.h"
#include "language/SwitchDecision.h"
#include "language/KeyEntry.h"
#include "pipeline/KeystrokeBuffer.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "records/StatisticsRecords.h"
#include "replace/ReplacementCancellation.h"
#include "replace/TextReplacer.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class IncidentLog;
class KeyboardLayoutManager;
class KeycodeTranslator;
class SettingsStore;
class SwitchStatistics;
class TapHost;

// One word to replace: its keys, the trigger that ended it, and both renderings.
struct SingleWordReplacement {
    std::vector<KeyEntry> keycodes;
    uint16_t triggerKeyCode = 0;
    uint64_t triggerFlags = 0;  // masked like KeyEntry flags
    std::optional<std::string> triggerChar;
    std::optional<std::string> targetWord;
    std::optional<std::string> sourceWord;
};

// Several words replaced together, each with its own trigger.
struct MultiWordReplacement {
    std::vector<TextReplacer::WordSegment> segments;
};

class AutoSwitcher : public std::enable_shared_from_this<AutoSwitcher> {
public:
    // Keys that break the typing context: Escape, the arrows, Home, End, Page Up/Down, Forward
    // Delete.
    static const std::set<uint16_t>& bufferClearKeyCodes();
    // Keys that end text: Return, Tab, Space, keypad Enter.
    static const std::set<uint16_t>& textBoundaryKeyCodes();

    static constexpr double kTypingGap = 2.0;
    static constexpr uint16_t kUndoKeyCode = 6;  // Z
    static constexpr uint16_t kDeleteKeyCode = 51;
    static constexpr uint16_t kTabKeyCode = 48;
    static constexpr uint16_t kReturnKeyCode = 36;
    static constexpr uint16_t kKeypadEnterKeyCode = 76;
    // Shorter reverted words are not worth learning.
    static constexpr std::size_t kMinLearnedWordLength = 4;
    // The tap's watchdog allows this much beyond the replacement's own budget.
    static constexpr double kBlockingSlack = 2.0;

    // A word held back for a joint decision with the words that follow.
    struct DeferredWord {
        std::vector<KeyEntry> entries;  // the analysed keys, trailing keys split off
        uint16_t triggerKeyCode = 0;
        uint64_t triggerFlags = 0;  // masked like KeyEntry flags
        std::optional<std::string> triggerChar;  // in the target layout; empty when deferred
        LayoutScores perLayoutScores;
        std::string bestLayoutID;
        std::string sourceWord;  // as typed, in the current layout
        std::optional<std::string> triggerSourceChar;  // the trigger as it is on screen
    };

    // What the worker is asked to do.
    using SingleWord = SingleWordReplacement;
    using MultiWord = MultiWordReplacement;
    using ReplacementType = std::variant<SingleWord, MultiWord>;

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
    };

    // The last replacement, as the main thread reads it.
    struct LastReplacement {
        double timestamp = 0;
        std::optional<std::string> targetLayoutID;
        std::optional<std::string> sourceLayoutID;
        std::optional<std::string> sourceWord;
        std::vector<std::string> sourceWords;
    };

    // Builds the profiles for a set of enabled layout IDs, on the profile-loader queue. The
    // manager is only read afterwards, from any thread.
    using ProfileLoader = std::function<std::shared_ptr<const LanguageProfileManager>(
        const std::set<std::string>& layoutIDs, const std::vector<LayoutSnapshot>& snapshots)>;

    // Sees every record the pipeline makes (the statistics' records), whether or not statistics
    // are recorded. Called on the thread that makes the record.
    using RecordObserver = std::function<void(const StatisticsRecord& record)>;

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

    // --- Wiring (main thread, before the tap starts) ---
    void setEventTapManager(std::weak_ptr<TapHost> tap) { eventTapManager_ = std::move(tap); }
    void setRecordObserver(RecordObserver observer) { recordObserver_ = std::move(observer); }
    // Automatic correction on and not paused. Any thread.
    void setEnabled(bool enabled) { isEnabled_.store(enabled); }
    bool isEnabled() const { return isEnabled_.load(); }

    // --- Key intake (tap thread) ---
    // The tap's key handler: the event to pass on, or nothing to swallow it (only the trigger of
    // a word whose replacement was dispatched is swallowed).
    std::optional<Event> handleKeyEvent(const Event& event, EventType type);
    // Forgets the word and the per-word editing state; marks a running replacement's context
    // as gone.
    void resetBuffer();
    void handleBackspace(uint64_t flags);
    // Clears stale typing state after more than kTypingGap seconds without a key.
    bool checkTypingGap(double now);
    void updateFrontmostApp(std::optional<std::string> bundleID, std::optional<int32_t> pid);
    // Reads excludedApps, playSwitchSound and switchSoundName on the calling thread and stores
    // them on the tap thread.
    void reloadSettings();
    // Runs the block on the tap thread: scheduled there from other threads, inline on the tap
    // thread itself or while there is no running tap.
    void performOnTapThread(Block block);
    // The selected layout changed: the scorer's per-layout answers are stale.
    void clearDualRoleCache();

    // Per-pass timing, for slow-callback reports.
    void beginPass();
    void markPass(const char* label);
    std::map<std::string, double> passSegmentTimings() const;

    // --- Word evaluation and replacement (tap thread) ---
    std::optional<Event> evaluateWord(const Event& event, uint16_t keyCode, uint64_t flags,
                                      const std::string& currentLayoutID,
                                      const InputSourceRef& currentSource);
    // Seconds a replacement may take before it is abandoned (or, once it changes text, reported):
    // 2 s, or more for long words, trailing keys and trailing characters.
    static double replacementBudget(int entries, int trailingCount, int trailingChars);
    // Installed as the tap's force-reset callback: true when held input may be replayed.
    bool forceResetReplacementLock();
    void cancelOnUnguardedClick();
    void cancelActiveReplacement();
    // Ends the deferral window with an outcome.
    void flushDeferredWords(const std::string& outcome);

    // --- Undo, learning and manual switches (AutoSwitcherUndo.cpp) ---
    static constexpr double kUndoWindow = 5.0;
    static constexpr double kManualRevertWindow = 4.0;
    static constexpr double kManualSwitchDedupeWindow = 3.0;
    // The popover offers the recent word this long.
    static constexpr double kRecentWordWindow = 15.0;
    // A layout change within this time of a correction, to its target, is the correction's own.
    static constexpr double kOwnSwitchWindow = 2.0;
    static constexpr int kAutoLearnUndoThreshold = 2;
    static constexpr std::size_t kMaxUndoCountEntries = 200;
    // Receives the one-line notices of what was learned; unset: standard output. Main thread.
    using LearningNoticeSink = std::function<void(const std::string& line)>;
    void setLearningNoticeSink(LearningNoticeSink sink) { learningNoticeSink_ = std::move(sink); }
    // Tap thread: the words become words this typing run never switches, and never-switch
    // words for good (on the main thread).
    void learnExplicitUndo(const std::vector<std::string>& words);
    // Tap thread: after a manual switch; a switch back to the layout the last correction came
    // from reverts it. `skip` leaves the next word alone.
    void checkManualRevert(const std::optional<std::string>& currentLayoutID, bool skip);
    bool suppressesNextWord() const { return suppressCorrectionAfterManualSwitch_; }
    // Main thread. Counts a reverted correction; the second one learns the word.
    void recordImplicitUndo(const std::string& word);
    // Main thread. Adds the word (lower-cased) to noSwitchWords and drops it from learnedWords
    // and undoCounts; the scorer reloads its lists on the tap thread.
    void addNoSwitchWord(const std::string& word);
    // Main thread, for every layout change that was not the pipeline's own (and the hotkey).
    void noteManualLayoutSwitch();
    // Main thread, for every change of the selected layout: unless the pipeline made it (a
    // replacement in flight, a correction's target just selected, the layout an undo went back
    // to), it is a manual switch.
    void noteLayoutChange(const std::optional<std::string>& currentLayoutID);
    // Main thread, the popover's action: the last corrected word, within kRecentWordWindow,
    // becomes a never-switch word. True when it did (the popover closes).
    bool dontSwitchRecentWord();
    // Main thread: adds the frontmost application to excludedApps or takes it out. False when
    // there is none or it is this process.
    bool toggleFrontAppExcluded();

    // --- Profiles (see AutoSwitcherProfiles.cpp for the threads) ---
    void requestProfileReload();
    void startProfileLoad(std::set<std::string> layoutIDs, std::vector<LayoutSnapshot> snapshots,
                          Block completion = {});
    void finishProfileLoad(int generation, std::shared_ptr<const LanguageProfileManager> manager,
                           std::shared_ptr<LanguageScorer> scorer, Block completion);
    void setSensitivity(SensitivityMode mode);
    // Any thread.
    std::vector<std::string> publishedLanguageCodes() const;

    // --- State, for the application's readers and for tests ---
    LastReplacement lastReplacement() const;  // any thread
    bool isReady() const { return isReady_; }
    bool isCurrentlyReplacing() const { return isCurrentlyReplacing_; }
    const KeystrokeBuffer& buffer() const { return buffer_; }
    int replacementGeneration() const { return replacementGeneration_; }
    int profileLoadGeneration() const { return profileLoadGeneration_; }
    const std::set<std::string>& ignoredWords() const { return ignoredWords_; }
    bool isEditingExistingText() const { return isEditingExistingText_; }
    const std::optional<std::string>& lastReplacedWord() const { return lastReplacedWord_; }
    int lastReplacementLength() const { return lastReplacementLength_; }
    int postReplacementBackspaces() const { return postReplacementBackspaces_; }
    const std::vector<DeferredWord>& deferredWords() const { return deferredWords_; }
    int maxDeferredWords() const { return maxDeferredWords_; }
    SensitivityMode pendingSensitivity() const { return pendingSensitivity_; }
    LanguageScorer* scorer() const { return scorer_.get(); }
    const LanguageProfileManager& profileManager() const { return *profileManager_; }
    const std::shared_ptr<ReplacementCancellation>& activeReplacementCancellation() const {
        return activeReplacementCancellation_;
    }

private:
    struct Passkey {};

public:
    AutoSwitcher(Passkey, Dependencies dependencies);

private:
    struct TimeoutHandle;

    // Intake.
    std::optional<Event> handleChord(const Event& event, uint16_t keyCode, uint64_t flags);
    std::optional<Event> handlePlainKey(const Event& event, uint16_t keyCode, uint64_t flags);
    void clearLastReplacedSourceWords();
    void restoreNewestDeferredWord();
    // The explicit undo chord (Command-Z / Control-Z).
    void handleUndoChord();
    // A correction deleted by hand or switched back: counted on the main thread.
    void countImplicitUndo(const std::string& word);
    void printLearningNotice(const std::string& line);
    // Tap thread: the replacement's own layout switch, judged where its state lives.
    bool isOwnLayoutChange(const std::optional<std::string>& currentLayoutID) const;
    // Main thread: selects the layout the undone correction came from.
    void revertLayoutAfterUndo(const std::string& sourceLayoutID, const std::string& targetLayoutID);

    // Evaluation and dispatch.
    struct WordAnalysis {
        SwitchAnalysis analysis;
        int trailingCount = 0;
    };
    WordAnalysis analyzeWithTrailingSplit(const std::string& currentLayoutID,
                                          const InputSourceRef& currentSource);
    bool isKnownInCurrentLanguage(const std::string& word, const std::string& currentLayoutID) const;

    // Deferral and multi-word rescue (AutoSwitcherDeferral.cpp). `triggerChar` is the
    // trigger's character in the current layout, none for Return, Tab and keypad Enter.
    enum class RunOutcome { none, refused, dispatched };
    // With words waiting: converts the run when it clearly belongs to another layout (the
    // trigger is then swallowed), or refuses it because it holds an ignored word.
    RunOutcome rescueDeferredRun(const SwitchAnalysis& analysis,
                                 const std::vector<KeyEntry>& entries, uint16_t triggerKeyCode,
                                 uint64_t triggerFlags, int trailingCount,
                                 const std::vector<std::string>& trailingChars,
                                 const std::string& currentLayoutID);
    // A word without a target: it may start, extend or break the window.
    void deferOrSettleWord(const SwitchAnalysis& analysis, const std::vector<KeyEntry>& entries,
                           uint16_t triggerKeyCode, uint64_t triggerFlags,
                           const std::optional<std::string>& triggerChar, int trailingCount,
                           const std::string& currentLayoutID);
    bool deferAmbiguousWord(const SwitchAnalysis& analysis, const std::vector<KeyEntry>& entries,
                            uint16_t triggerKeyCode, uint64_t triggerFlags,
                            const std::optional<std::string>& triggerChar,
                            const std::string& currentLayoutID);
    void seedOrExtendDeferral(const SwitchAnalysis& analysis, const std::vector<KeyEntry>& entries,
                              uint16_t triggerKeyCode, uint64_t triggerFlags,
                              const std::optional<std::string>& triggerChar,
                              const std::string& currentLayoutID);
    void appendDeferredWord(const SwitchAnalysis& analysis, const std::vector<KeyEntry>& entries,
                            uint16_t triggerKeyCode, uint64_t triggerFlags,
                            const std::optional<std::string>& triggerChar,
                            const std::string& bestLayoutID);
    std::optional<SwitchAnalysis::Target> rescueRun(const SwitchAnalysis& analysis,
                                                    const std::vector<KeyEntry>& entries,
                                                    const std::string& currentLayoutID);
    bool runContainsIgnoredWord(const std::string& currentWord) const;
    InputSourceRef enabledLayoutSource(const std::string& layoutID) const;
    void dispatchMultiWord(const std::string& currentLayoutID, const SwitchAnalysis::Target& target,
                           const std::vector<KeyEntry>& entries, uint16_t triggerKeyCode,
                           uint64_t triggerFlags, const SwitchAnalysis& analysis,
                           int trailingCount, const std::vector<std::string>& trailingChars);

    void dispatchSingleWord(const std::string& currentLayoutID, const SwitchAnalysis::Target& target,
                            std::vector<KeyEntry> entries, uint16_t triggerKeyCode,
                            uint64_t triggerFlags, const SwitchAnalysis& analysis,
                            int trailingCount, std::vector<std::string> trailingChars);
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

    // Records.
    bool recordingActive() const;
    void record(StatisticsRecord record);
    WordAnalysisEvent analysisEvent(const SwitchAnalysis& analysis,
                                    const std::string& currentLayoutID, SwitchDecision decision,
                                    std::optional<std::string> targetLayoutID) const;

    std::shared_ptr<TapHost> tap() const { return eventTapManager_.lock(); }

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
    std::weak_ptr<TapHost> eventTapManager_;
    std::shared_ptr<DispatchQueue> profileLoadQueue_;
    std::shared_ptr<DispatchQueue> soundQueue_;
    const int ownPid_;

    // Tap thread: key intake.
    std::atomic<bool> isEnabled_{false};
    KeystrokeBuffer buffer_;
    bool isReady_ = false;
    bool isCurrentlyReplacing_ = false;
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
    std::vector<DeferredWord> deferredWords_;
    bool deferredSeededByRescue_ = false;
    std::vector<std::pair<const char*, double>> passSegments_;
    double passSegmentMark_ = 0;

    // Tap thread: replacement.
    int replacementGeneration_ = 0;
    std::shared_ptr<ReplacementCancellation> activeReplacementCancellation_;

    // Tap thread: profiles.
    std::shared_ptr<const LanguageProfileManager> profileManager_;
    std::shared_ptr<LanguageScorer> scorer_;
    SensitivityMode pendingSensitivity_ = SensitivityMode::balanced;
    int maxDeferredWords_ = 2;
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
