// Conversion on demand: the keys of the words typed since the last click, Return, pause or
// correction are kept whether or not automatic correction is on, and the hotkey retypes them
// as the next enabled layout types them (again: the one after that), through the same
// replacement as a correction.
#include <algorithm>
#include <functional>

#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "language/LayoutTextConverter.h"
#include "pipeline/AutoSwitcher.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

// Longer runs are cut at the front: nobody converts a paragraph with this key.
constexpr std::size_t kMaxRunKeys = 200;
constexpr uint64_t kChordFlags = EventFlags::command | EventFlags::control;
// The replacement's time budget counts keys; a selection is read and written in a few calls,
// or typed in chunks.
constexpr int kSelectionBudgetKeys = 100;

using SelectionConversion = TextReplacer::SelectionConversion;

// The first layout after `from` in the list whose rendering differs from the selected text:
// ru and ua type most Cyrillic words alike, so us,ru,ua takes a Russian word straight to us.
std::optional<SelectionConversion> firstDifferent(
    const std::vector<std::string>& order, const std::string& from, const std::string& selected,
    const std::function<std::optional<std::string>(const std::string& target)>& render) {
    const auto at = std::find(order.begin(), order.end(), from);
    if (at == order.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(at - order.begin());
    for (std::size_t step = 1; step < order.size(); ++step) {
        const std::string& target = order[(index + step) % order.size()];
        std::optional<std::string> text = render(target);
        if (text && *text != selected) return SelectionConversion{selected, *text, from, target};
    }
    return std::nullopt;
}

}  // namespace

std::vector<KeyEntry> AutoSwitcher::keysOfCorrection(const ReplacementPlan& plan) {
    std::vector<const WordSegment*> segments;
    if (!plan.keysTypeText) return {};
    if (const auto* single = std::get_if<SingleWordReplacement>(&plan.request)) {
        segments.push_back(&single->word);
    } else if (const auto* multi = std::get_if<MultiWordReplacement>(&plan.request)) {
        for (const WordSegment& segment : multi->segments) segments.push_back(&segment);
    } else {
        return {};
    }
    // Only words followed by a plain space, or by punctuation and a space, with nothing between:
    // what the keys alone retype.
    std::vector<KeyEntry> keys;
    if (!plan.trailingChars.empty()) return {};
    for (const WordSegment* segment : segments) {
        const bool space = segment->triggerKeyCode == KeyCode::space &&
                           segment->triggerFlags == 0 && segment->afterTrigger.empty();
        if (!space && segment->afterTrigger != " ") return {};
        keys.insert(keys.end(), segment->entries.begin(), segment->entries.end());
        if (!space) keys.push_back(KeyEntry{segment->triggerKeyCode, segment->triggerFlags});
        keys.push_back(KeyEntry{KeyCode::space, 0});
    }
    return keys;
}

void AutoSwitcher::noteRunKey(uint16_t keyCode, uint64_t flags, double now) {
    // A pause starts a new run with the next key; any key ends a conversion's cycle.
    if (now - recentRunLastKey_ > kTypingGap) clearRunKeys();
    recentRunLastKey_ = now;
    lastConversion_.reset();
    lastSelection_.reset();
    const bool breaks = (flags & kChordFlags) || bufferClearKeyCodes().contains(keyCode) ||
                        keyCode == KeyCode::returnKey || keyCode == KeyCode::keypadEnter ||
                        keyCode == KeyCode::tab;
    if (breaks) {
        clearRunKeys();
        return;
    }
    if (keyCode == KeyCode::deleteKey) {
        if (flags & EventFlags::alternate) {
            clearRunKeys();
        } else if (!recentRun_.empty()) {
            recentRun_.pop_back();
            runCorrectionKeys_ = std::min(runCorrectionKeys_, recentRun_.size());
        }
        return;
    }
    const std::optional<CurrentLayout> current = layouts_->current();
    const std::string layoutID = current ? current->id : std::string();
    // Keys typed in another layout than the run's start a run of their own.
    if (recentRun_.empty() || layoutID != recentRunLayoutID_) {
        clearRunKeys();
        recentRunLayoutID_ = layoutID;
    }
    // A key that types nothing here (a function key): what it did is unknown.
    if (!translator_->character(keyCode, flags, layouts_->currentSource())) {
        clearRunKeys();
        return;
    }
    recentRun_.push_back(KeyEntry::fromEvent(keyCode, flags));
    if (recentRun_.size() > kMaxRunKeys) {
        recentRun_.erase(recentRun_.begin());
        if (runCorrectionKeys_ > 0) --runCorrectionKeys_;
    }
}

void AutoSwitcher::clearRunKeys() {
    recentRun_.clear();
    runHoldsCorrection_ = false;
    runCorrectionKeys_ = 0;
}

void AutoSwitcher::clearRecentRun() {
    clearRunKeys();
    lastConversion_.reset();
    lastSelection_.reset();
}

void AutoSwitcher::convertRecentRun() {
    if (isCurrentlyReplacing_) return;
    std::vector<KeyEntry> keys = lastConversion_ ? lastConversion_->keys : recentRun_;
    const std::string shownID =
        lastConversion_ ? lastConversion_->shownLayoutID : recentRunLayoutID_;
    const std::vector<KeyboardLayout> enabled = layouts_->enabledLayouts();
    std::size_t index = 0;
    while (index < enabled.size() && enabled[index].id != shownID) ++index;
    if (keys.empty() || enabled.size() < 2 || index == enabled.size()) {
        log::info(LogCategory::pipeline, "Convert: nothing typed to convert");
        return;
    }
    const KeyboardLayout& shown = enabled[index];
    const KeyboardLayout& target = enabled[(index + 1) % enabled.size()];
    auto isSpace = [&](const KeyEntry& key) {
        return translator_->character(key.keyCode, key.flags, shown.source) == " ";
    };

    // The words and the single spaces between them as they stand on screen; spaces before the
    // first word stay, and so does everything before a double space.
    struct Piece {
        std::vector<KeyEntry> word;
        std::vector<KeyEntry> spaces;
    };
    std::vector<Piece> pieces;
    for (const KeyEntry& key : keys) {
        if (isSpace(key)) {
            if (!pieces.empty()) pieces.back().spaces.push_back(key);
            continue;
        }
        if (pieces.empty() || !pieces.back().spaces.empty()) {
            if (!pieces.empty() && pieces.back().spaces.size() > 1) pieces.clear();
            pieces.emplace_back();
        }
        pieces.back().word.push_back(key);
    }
    if (pieces.empty()) return;

    MultiWordReplacement request;
    int entryCount = 0;
    std::vector<std::string> shownWords;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        WordSegment segment;
        segment.entries = piece.word;
        segment.sourceWord = translator_->string(piece.word, shown.source);
        segment.targetWord = translator_->string(piece.word, target.source);
        if (!segment.sourceWord || !segment.targetWord) {
            log::info(LogCategory::pipeline, "Convert: a word does not translate into {}",
                      target.id);
            return;
        }
        shownWords.push_back(*segment.sourceWord);
        if (i + 1 < pieces.size()) {
            segment.triggerKeyCode = piece.spaces.front().keyCode;
            segment.triggerFlags = piece.spaces.front().flags;
            segment.triggerSourceChar = " ";
        } else {
            // Nothing was swallowed: the spaces after the last word stand on screen already.
            segment.triggerChar = "";
        }
        entryCount += static_cast<int>(piece.word.size());
        request.segments.push_back(std::move(segment));
    }

    // Converting what a correction wrote is the user's undo of that correction.
    std::vector<std::string> undoneWords;
    const bool undoesCorrection = !lastConversion_ && runHoldsCorrection_;
    // Words waiting for their neighbours are part of what is converted now.
    resetBuffer();
    lastReplacedWord_.reset();
    {
        std::lock_guard lock(replacementMetaLock_);
        if (undoesCorrection) undoneWords = lastReplacement_.sourceWords;
        lastReplacement_.sourceWord = shownWords.front();
        lastReplacement_.sourceWords.clear();
    }
    if (undoesCorrection) {
        UndoEvent event;
        if (!undoneWords.empty()) event.word = undoneWords.front();
        event.frontApp = cachedFrontmostBundleID_;
        record(std::move(event));
        learnExplicitUndo(undoneWords);
    }
    log::info(LogCategory::pipeline, "Convert: {} word(s) from {} to {}", request.segments.size(),
              shown.id, target.id);

    auto plan = std::make_shared<ReplacementPlan>();
    plan->request = std::move(request);
    plan->sourceLayoutID = shown.id;
    plan->targetLayoutID = target.id;
    plan->entryCount = entryCount;
    plan->trailingCount = static_cast<int>(pieces.back().spaces.size());
    plan->trailingChars.assign(pieces.back().spaces.size(), " ");
    plan->onDemand = true;
    startReplacement(std::move(plan));
    lastConversion_ = Conversion{std::move(keys), target.id};
}

void AutoSwitcher::convertSelection() {
    if (isCurrentlyReplacing_) return;
    if (!textConverter_) {
        log::info(LogCategory::pipeline, "Convert selection: the layouts are still loading");
        return;
    }
    std::vector<std::string> order;
    for (const KeyboardLayout& layout : layouts_->enabledLayouts()) order.push_back(layout.id);
    if (order.size() < 2) {
        log::info(LogCategory::pipeline, "Convert selection: only one layout is enabled");
        return;
    }
    std::optional<SelectionCycle> cycle = lastSelection_;
    // Typed over the selection, the conversion left nothing selected, but the application may
    // still hand over the old selection: converting it again would type it at the caret.
    if (cycle && !cycle->written) {
        log::info(LogCategory::pipeline, "Convert selection: select the text again first");
        return;
    }
    SelectionReplacement request;
    if (cycle) {
        request.previous = cycle->written;
        request.origin = cycle->origin;
    }
    request.convert = [converter = textConverter_, order,
                       cycle](const std::string& selected) -> std::optional<SelectionConversion> {
        // Pressed again on what it wrote: on to the next layout, and back to the text as it was
        // first selected when the cycle comes round to it.
        if (cycle && selected == cycle->shown.text) {
            const std::string& shownID = cycle->shown.targetLayoutID;
            return firstDifferent(order, shownID, selected, [&](const std::string& target) {
                return target == cycle->origin.sourceLayoutID
                           ? std::optional<std::string>(cycle->origin.selected)
                           : converter->convert(selected, shownID, target);
            });
        }
        std::optional<std::string> source = converter->dominantLayout(selected);
        if (!source) return std::nullopt;
        return firstDifferent(order, *source, selected, [&](const std::string& target) {
            return std::optional<std::string>(converter->convertToward(selected, target));
        });
    };
    // The words typed so far are no longer what the selection replaced.
    resetBuffer();
    lastReplacedWord_.reset();
    auto plan = std::make_shared<ReplacementPlan>();
    plan->request = std::move(request);
    plan->entryCount = kSelectionBudgetKeys;
    plan->onDemand = true;
    startReplacement(std::move(plan));
}

void AutoSwitcher::finishSelectionConversion(const SelectionReplacement& request, bool written) {
    if (!written || !request.conversion) {
        log::info(LogCategory::pipeline, "Convert selection: nothing converted");
        return;
    }
    const SelectionConversion& conversion = *request.conversion;
    log::info(LogCategory::pipeline, "Convert selection: {} characters from {} to {}",
              graphemeCount(conversion.selected), conversion.sourceLayoutID,
              conversion.targetLayoutID);
    {
        std::lock_guard lock(replacementMetaLock_);
        lastReplacement_.timestamp = dispatch_.clock().now();
        lastReplacement_.sourceLayoutID = conversion.sourceLayoutID;
        lastReplacement_.targetLayoutID = conversion.targetLayoutID;
        lastReplacement_.sourceWord.reset();
        lastReplacement_.sourceWords.clear();
        lastReplacement_.onDemand = true;
    }
    SelectionCycle cycle;
    const bool continues =
        request.previous && request.origin && request.previous->text == conversion.selected;
    cycle.origin = continues ? *request.origin : conversion;
    cycle.shown = conversion;
    cycle.written = request.written;
    lastSelection_ = std::move(cycle);
}

}  // namespace tavix
