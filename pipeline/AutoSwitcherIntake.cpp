// Key intake: which keys build the word, which remove from it, end it or break the context.
#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "pipeline/AutoSwitcher.h"
#include "platform/ShortcutLetters.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

constexpr uint64_t kChordFlags = EventFlags::command | EventFlags::control;
constexpr uint64_t kUndoChordMask =
    EventFlags::shift | EventFlags::control | EventFlags::alternate | EventFlags::command;

}  // namespace

std::optional<Event> AutoSwitcher::handleKeyEvent(const Event& event, EventType type) {
    beginPass();
    if (type != EventType::keyDown) return event;
    const bool ownWindow = cachedFrontmostPID_ && *cachedFrontmostPID_ == ownPid_;
    if (!ownWindow) {
        // Conversion on demand works whether or not automatic correction is on.
        if (convertSelectionHotkey_ &&
            convertSelectionHotkey_->matches(event.keyCode, event.flags)) {
            convertSelection();
            return std::nullopt;
        }
        if (convertWordHotkey_ && convertWordHotkey_->matches(event.keyCode, event.flags)) {
            convertRecentRun();
            return std::nullopt;
        }
        noteRunKey(event.keyCode, event.flags, dispatch_.clock().now());
    }
    // Nothing is corrected while correction is off or the profiles load, in an excluded
    // application, or in our own windows.
    const bool unwatched =
        !isEnabled_.load() || !isReady_ ||
        (cachedFrontmostBundleID_ && excludedApps_.contains(*cachedFrontmostBundleID_)) ||
        ownWindow;
    if (unwatched) {
        // A conversion asked for while correction is off is undone by the same chord.
        if (!ownWindow && isUndoChord(event.keyCode, event.flags) && conversionIsRecent()) {
            handleUndoChord();
        }
        noteUnwatchedKey(event.keyCode, event.flags);
        return event;
    }
    checkTypingGap(dispatch_.clock().now());

    const uint16_t keyCode = event.keyCode;
    const uint64_t flags = event.flags;
    if (flags & kChordFlags) return handleChord(event, keyCode, flags);
    return handlePlainKey(event, keyCode, flags);
}

std::optional<Event> AutoSwitcher::handleChord(const Event& event, uint16_t keyCode,
                                               uint64_t flags) {
    if (isUndoChord(keyCode, flags)) {
        handleUndoChord();
    } else {
        resetBuffer();
    }
    return event;
}

bool AutoSwitcher::isUndoChord(uint16_t keyCode, uint64_t flags) {
    const uint64_t held = flags & kUndoChordMask;
    return (held == EventFlags::command || held == EventFlags::control) && isUndoKeyCode(keyCode);
}

bool AutoSwitcher::conversionIsRecent() const {
    std::lock_guard lock(replacementMetaLock_);
    return lastReplacement_.onDemand &&
           dispatch_.clock().now() - lastReplacement_.timestamp < kUndoWindow;
}

bool AutoSwitcher::isUndoKeyCode(uint16_t keyCode) {
    // The key that types "z" where the application reads its shortcuts: on a German keyboard
    // the one labelled Y; the key where US keyboards have Z would be Ctrl-Y there (redo).
    std::vector<std::shared_ptr<const KeyLayout>> layouts{
        translator_->layoutData(layouts_->currentSource())};
    for (const KeyboardLayout& layout : layouts_->enabledLayouts()) {
        layouts.push_back(translator_->layoutData(layout.source));
    }
    std::vector<const KeyLayout*> candidates;
    for (const auto& layout : layouts) candidates.push_back(layout.get());
    const uint32_t keyboardType = translator_->keyboardType();
    return isUndoKey(keyCode, shortcutLayout(candidates, keyboardType), keyboardType);
}

std::optional<Event> AutoSwitcher::handlePlainKey(const Event& event, uint16_t keyCode,
                                                  uint64_t flags) {
    if (bufferClearKeyCodes().contains(keyCode)) {
        resetBuffer();
        return event;
    }
    if (skippingToWordBoundary_) {
        skipToWordBoundary(keyCode, flags);
        return event;
    }
    if (keyCode == KeyCode::deleteKey) {
        handleBackspace(flags);
        return event;
    }
    if (isCurrentlyReplacing_) {
        // Typed while a replacement runs (the tap did not hold it): the start of the next word.
        buffer_.append(keyCode, flags);
        return event;
    }
    std::optional<CurrentLayout> current = layouts_->current();
    InputSourceRef source = layouts_->currentSource();
    if (!current || !source) return event;

    const bool trigger = scorer_->isTriggerKey(keyCode, flags, source);
    if (textBoundaryKeyCodes().contains(keyCode)) {
        const bool shiftTab = keyCode == KeyCode::tab && (flags & EventFlags::shift);
        if (!trigger || shiftTab) {
            clearLastReplacedSourceWords();
            resetBuffer();
            return event;
        }
    } else if (!trigger) {
        if (translator_->character(keyCode, flags, source)) {
            buffer_.append(keyCode, flags);
        } else {
            resetBuffer();
        }
        return event;
    }
    if (scorer_->isDualRoleKey(keyCode, flags, source)) {
        buffer_.append(keyCode, flags);
        return event;
    }
    return evaluateWord(event, keyCode, flags, current->id, source);
}

void AutoSwitcher::clearLastReplacedSourceWords() {
    std::lock_guard lock(replacementMetaLock_);
    lastReplacement_.sourceWords.clear();
}

bool AutoSwitcher::checkTypingGap(double now) {
    const double previous = lastKeystrokeTimestamp_;
    lastKeystrokeTimestamp_ = now;
    if (now - previous <= kTypingGap) return false;
    suppressCorrectionAfterManualSwitch_ = false;
    if (buffer_.empty() && deferral_.empty()) return true;
    log::debug(LogCategory::pipeline,
               "Gap >2s detected, clearing stale typing state (buffer={}, deferred={})",
               buffer_.size(), deferral_.size());
    // A word interrupted by the pause goes on on screen: judged from its rest it would be
    // erased by the wrong count. It is left alone up to its end.
    if (!buffer_.empty()) skippingToWordBoundary_ = true;
    buffer_.clear();
    flushDeferredWords("stale_gap");
    ignoredWords_.clear();
    isEditingExistingText_ = false;
    lastReplacedWord_.reset();
    postReplacementBackspaces_ = 0;
    return true;
}

void AutoSwitcher::handleBackspace(uint64_t flags) {
    if (flags & EventFlags::alternate) {
        // Option-Delete removes a whole word: what is left of it is unknown.
        resetBuffer();
        return;
    }
    if (!buffer_.empty()) {
        buffer_.removeLast();
        return;
    }
    if (!deferral_.empty()) {
        restoreNewestDeferredWord();
        return;
    }
    isEditingExistingText_ = true;
    if (!lastReplacedWord_) return;
    ++postReplacementBackspaces_;
    if (postReplacementBackspaces_ < lastReplacementLength_ - 1) return;
    // The user deleted (almost) all of the correction: it was not wanted.
    const std::string word = *lastReplacedWord_;
    lastReplacedWord_.reset();
    const std::size_t length = graphemeCount(word);
    if (length < kMinLearnedWordLength) {
        log::debug(LogCategory::pipeline, "Skipping ignore for short word '{}' ({} chars)", word,
                   length);
        return;
    }
    log::info(LogCategory::pipeline, "Computed ignored word '{}'", word);
    const std::string lower = toLower(word);
    ignoredWords_.insert(lower);
    countImplicitUndo(lower);
}

void AutoSwitcher::restoreNewestDeferredWord() {
    buffer_.append(deferral_.takeNewest().segment.entries);
}

void AutoSwitcher::skipToWordBoundary(uint16_t keyCode, uint64_t flags) {
    // A key that surely ends the word: the next one starts a word the pipeline hears whole.
    bool ends = textBoundaryKeyCodes().contains(keyCode);
    InputSourceRef source = layouts_->currentSource();
    if (!ends && scorer_ && source) {
        ends = scorer_->isTriggerKey(keyCode, flags, source) &&
               !scorer_->isDualRoleKey(keyCode, flags, source);
    }
    if (ends) skippingToWordBoundary_ = false;
}

void AutoSwitcher::noteUnwatchedKey(uint16_t keyCode, uint64_t flags) {
    // The key goes on screen unread (correction off or paused, profiles loading, an excluded
    // application, our own windows). Should watching resume inside the word it belongs to
    // (correction switched on, a late focus notice), the rest is not a word of its own: judged
    // alone it would be erased by the wrong count.
    lastKeystrokeTimestamp_ = dispatch_.clock().now();
    if (!buffer_.empty()) resetBuffer();
    if ((flags & kChordFlags) || bufferClearKeyCodes().contains(keyCode)) {
        skippingToWordBoundary_ = false;
        return;
    }
    skippingToWordBoundary_ = true;
    skipToWordBoundary(keyCode, flags);
}

void AutoSwitcher::resetBuffer() {
    // A new context (a click, another application, an arrow key) starts a word of its own.
    skippingToWordBoundary_ = false;
    if (!buffer_.empty()) {
        log::debug(LogCategory::pipeline, "resetBuffer() clearing {} entries", buffer_.size());
    }
    buffer_.clear();
    flushDeferredWords("reset");
    noteWrittenLayout({});
    suppressCorrectionAfterManualSwitch_ = false;
    if (activeReplacementCancellation_) {
        // The replacement's own completion clears the replacing state.
        activeReplacementCancellation_->cancelAndInvalidate();
    } else {
        isCurrentlyReplacing_ = false;
    }
    ignoredWords_.clear();
    isEditingExistingText_ = false;
    lastReplacedWord_.reset();
    postReplacementBackspaces_ = 0;
}

}  // namespace tavix
