// Learning from the user: the undo chord, corrections deleted or switched back by hand, the
// popover's "don't switch this word", the per-application exclusion, and the suppression that
// follows a manual layout switch.
//
// Threads: what belongs to the typing run (ignoredWords, the suppression flag) is changed on the
// tap thread; the settings (noSwitchWords, learnedWords, undoCounts, excludedApps) and the
// manual-switch fields only on the main thread. The tap thread posts to the main queue, the main
// thread hops back with performOnTapThread().
#include <algorithm>
#include <iostream>

#include "language/KeyboardLayoutManager.h"
#include "pipeline/AutoSwitcher.h"
#include "support/Log.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"

namespace tavix {
// --- Tap thread ----------------------------------------------------------------------------

void AutoSwitcher::handleUndoChord() {
    const double now = dispatch_.clock().now();
    std::vector<std::string> words;
    std::optional<std::string> sourceLayoutID;
    std::optional<std::string> targetLayoutID;
    bool conversion = false;
    {
        std::lock_guard lock(replacementMetaLock_);
        // Typing since the correction means the chord undoes that typing, not the correction.
        if (now - lastReplacement_.timestamp < kUndoWindow && buffer_.empty()) {
            words = lastReplacement_.sourceWords;
            sourceLayoutID = lastReplacement_.sourceLayoutID;
            targetLayoutID = lastReplacement_.targetLayoutID;
            conversion = lastReplacement_.onDemand;
        }
    }
    UndoEvent event;
    if (!words.empty()) event.word = words.front();
    event.frontApp = cachedFrontmostBundleID_;
    record(std::move(event));

    resetBuffer();
    learnExplicitUndo(words);
    // The chord passes on and the application's undo restores the text as typed; the layout it
    // was typed in comes back with it, so the next word is typed where the user left off.
    // A conversion the user asked for teaches nothing when undone, but its layout goes back too.
    if ((!words.empty() || conversion) && sourceLayoutID && targetLayoutID &&
        *sourceLayoutID != *targetLayoutID) {
        onMainThread([source = *sourceLayoutID, target = *targetLayoutID](AutoSwitcher& self) {
            self.revertLayoutAfterUndo(source, target);
        });
    }
}

void AutoSwitcher::learnExplicitUndo(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word.empty()) continue;
        log::info(LogCategory::pipeline, "Explicit undo of '{}' — permanently suppressing it",
                  word);
        std::string lower = toLower(word);
        ignoredWords_.insert(lower);
        onMainThread([lower = std::move(lower)](AutoSwitcher& self) {
            self.addNoSwitchWord(lower);
            self.printLearningNotice("AutoSwitcher: Learned explicit undo '" + lower +
                                     "' into noSwitchWords");
        });
    }
}

void AutoSwitcher::countImplicitUndo(const std::string& word) {
    if (word.empty()) return;
    onMainThread([lower = toLower(word)](AutoSwitcher& self) { self.recordImplicitUndo(lower); });
}

void AutoSwitcher::checkManualRevert(const std::optional<std::string>& currentLayoutID, bool skip) {
    // The user chose a layout: no guess of ours stands against it.
    forgetSwitchGuess();
    forgetTentativeSwitch();
    const double now = dispatch_.clock().now();
    std::vector<std::string> words;
    {
        std::lock_guard lock(replacementMetaLock_);
        // Back to the layout the last correction came from, soon after it, before typing on.
        if (now - lastReplacement_.timestamp < kManualRevertWindow && currentLayoutID &&
            buffer_.empty() && lastReplacement_.sourceLayoutID == *currentLayoutID) {
            words = lastReplacement_.sourceWords;
        }
    }
    // A switch inside a word does not move the caret: the word's start stays on screen, so its
    // rest is left alone rather than judged as a word of its own.
    const bool wordUnderWay = skippingToWordBoundary_ || !buffer_.empty();
    resetBuffer();
    if (wordUnderWay) skippingToWordBoundary_ = true;
    // The switch is the user at work: the typing run it starts counts from here, not from the
    // last key, or a pause before switching would clear the suppression at the very next key.
    lastKeystrokeTimestamp_ = now;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        ignoredWords_.insert(toLower(word));
        countImplicitUndo(word);
        log::info(LogCategory::pipeline,
                  "manual revert of '{}' — learned it; other words still corrected", word);
    }
    suppressCorrectionAfterManualSwitch_ = skip;
}

// --- Main thread ---------------------------------------------------------------------------

void AutoSwitcher::printLearningNotice(const std::string& line) {
    if (learningNoticeSink_) {
        learningNoticeSink_(line);
    } else {
        std::cout << line << std::endl;
    }
}

void AutoSwitcher::recordImplicitUndo(const std::string& word) {
    const std::string lower = toLower(word);
    if (lower.empty()) return;
    // A malformed stored dictionary reads as empty and is replaced by this write.
    std::map<std::string, std::int64_t> counts =
        settings_.dictionaryForKey(SettingsKeys::undoCounts);
    std::int64_t previous = 0;
    if (auto found = counts.find(lower); found != counts.end()) {
        // A hand-edited count may be anything; it never overflows or goes below zero here.
        previous = std::clamp<std::int64_t>(found->second, 0, kAutoLearnUndoThreshold);
    }
    const std::int64_t count = previous + 1;
    if (count < kAutoLearnUndoThreshold) {
        counts[lower] = count;
        if (counts.size() > kMaxUndoCountEntries) counts = {{lower, count}};
        settings_.setDictionary(SettingsKeys::undoCounts, counts);
        printLearningNotice("AutoSwitcher: Undo count for '" + lower + "' is now " +
                            std::to_string(count) + "/" + std::to_string(kAutoLearnUndoThreshold));
        return;
    }
    counts.erase(lower);
    settings_.setDictionary(SettingsKeys::undoCounts, counts);
    addNoSwitchWord(lower);
    printLearningNotice("AutoSwitcher: Auto-learned '" + lower + "' into noSwitchWords after " +
                        std::to_string(count) + " undos");
}

void AutoSwitcher::addNoSwitchWord(const std::string& word) {
    const std::string lower = toLower(word);
    if (lower.empty()) return;
    std::vector<std::string> noSwitch = settings_.arrayForKey(SettingsKeys::noSwitchWords);
    if (std::find(noSwitch.begin(), noSwitch.end(), lower) == noSwitch.end()) {
        noSwitch.push_back(lower);
        std::sort(noSwitch.begin(), noSwitch.end());
        settings_.setArray(SettingsKeys::noSwitchWords, noSwitch);
    }
    // A word is never both taught and refused.
    std::vector<std::string> learned = settings_.arrayForKey(SettingsKeys::learnedWords);
    if (auto found = std::find(learned.begin(), learned.end(), lower); found != learned.end()) {
        learned.erase(found);
        settings_.setArray(SettingsKeys::learnedWords, learned);
    }
    std::map<std::string, std::int64_t> counts =
        settings_.dictionaryForKey(SettingsKeys::undoCounts);
    if (counts.erase(lower) > 0) settings_.setDictionary(SettingsKeys::undoCounts, counts);

    onTapThread([](AutoSwitcher& self) {
        if (self.scorer_) self.scorer_->reloadWordCaches();
    });
}

void AutoSwitcher::noteManualLayoutSwitch() {
    const bool skip = settings_.boolForKey(SettingsKeys::skipAfterManualSwitch);
    std::optional<std::string> current;
    if (std::optional<CurrentLayout> layout = layouts_->current()) current = layout->id;
    const double now = dispatch_.clock().now();
    // One switch is often reported more than once (the hotkey and the system's notice).
    if (lastManualSwitchLayoutID_ && *lastManualSwitchLayoutID_ == current &&
        now - lastManualSwitchAt_ < kManualSwitchDedupeWindow) {
        return;
    }
    lastManualSwitchLayoutID_ = current;
    lastManualSwitchAt_ = now;
    onTapThread([current, skip](AutoSwitcher& self) { self.checkManualRevert(current, skip); });
}

void AutoSwitcher::noteLayoutChange(const std::optional<std::string>& currentLayoutID) {
    if (undoRevertLayoutID_ && undoRevertLayoutID_ == currentLayoutID &&
        dispatch_.clock().now() - undoRevertAt_ < kOwnSwitchWindow) {
        undoRevertLayoutID_.reset();
        return;
    }
    onTapThread([currentLayoutID](AutoSwitcher& self) {
        if (self.isOwnLayoutChange(currentLayoutID)) return;
        self.onMainThread([](AutoSwitcher& switcher) { switcher.noteManualLayoutSwitch(); });
    });
}

bool AutoSwitcher::isOwnLayoutChange(const std::optional<std::string>& currentLayoutID) const {
    // A slow replacement selects its layout long after it started.
    if (isCurrentlyReplacing_) return true;
    std::lock_guard lock(replacementMetaLock_);
    return currentLayoutID && lastReplacement_.targetLayoutID == *currentLayoutID &&
           dispatch_.clock().now() - lastReplacement_.timestamp < kOwnSwitchWindow;
}

void AutoSwitcher::revertLayoutAfterUndo(const std::string& sourceLayoutID,
                                         const std::string& targetLayoutID) {
    // Only when the correction's layout is still selected: a layout the user chose since stays.
    std::optional<CurrentLayout> current = layouts_->current();
    if (!current || current->id != targetLayoutID) return;
    undoRevertLayoutID_ = sourceLayoutID;
    undoRevertAt_ = dispatch_.clock().now();
    layouts_->select(sourceLayoutID);
}

bool AutoSwitcher::dontSwitchRecentWord() {
    std::optional<std::string> word;
    double elapsed = 0;
    {
        std::lock_guard lock(replacementMetaLock_);
        word = lastReplacement_.sourceWord;
        elapsed = dispatch_.clock().now() - lastReplacement_.timestamp;
    }
    if (!word || word->empty() || elapsed >= kRecentWordWindow) return false;
    addNoSwitchWord(*word);
    return true;
}

bool AutoSwitcher::toggleFrontAppExcluded() {
    std::optional<RunningApplication> front = platform_.workspace->frontmostApplication();
    // Our own windows are never corrected anyway; excluding them would only confuse the list.
    if (!front || front->bundleID.empty() ||
        front->pid == platform_.workspace->currentProcessID()) {
        return false;
    }
    std::vector<std::string> excluded = settings_.arrayForKey(SettingsKeys::excludedApps);
    if (std::erase(excluded, front->bundleID) == 0) excluded.push_back(front->bundleID);
    settings_.setArray(SettingsKeys::excludedApps, excluded);
    reloadSettings();
    return true;
}

}  // namespace tavix
