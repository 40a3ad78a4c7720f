#include "replace/TextReplacer.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "language/KeyboardLayoutManager.h"
#include "records/IncidentLog.h"
#include "records/Telemetry.h"
#include "support/Log.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {
namespace {

using Outcome = TextReplacer::ReplacementOutcome;
using Path = Outcome::Path;

Outcome outcome(Path path, std::optional<std::string> fallback, bool triggerPending) {
    return Outcome{false, false, path, std::move(fallback), triggerPending};
}

std::optional<std::string> reason(std::string_view value) {
    return std::string(value);
}

bool nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

std::string joined(const std::vector<std::string>& characters) {
    std::string text;
    for (const std::string& character : characters) text += character;
    return text;
}

}  // namespace

// One replacement request; a single word is one segment whose trigger has no character.
struct TextReplacer::Request {
    std::vector<WordSegment> segments;
    bool multiWord = false;
    std::string targetLayoutID;
    int extraBackspaces = 0;
    std::string trailing;
    std::shared_ptr<ReplacementCancellation> token;
    std::optional<std::string> bundleID;
};

// The state of one replacement in progress.
struct TextReplacer::Run {
    const Request& request;
    ReplacementFocus focus;
    Delays delays;
    std::optional<std::string> fallback;
    bool gatePassed = false;
};

std::string_view TextReplacer::ReplacementOutcome::rawValue(Path path) {
    switch (path) {
        case Path::ax:
            return "ax";
        case Path::keystroke:
            return "keystroke";
        case Path::none:
            return "none";
    }
    return "none";
}

TextReplacer::TextReplacer(const Platform& platform, SettingsStore& defaults,
                           std::shared_ptr<KeyboardLayoutManager> layouts,
                           std::shared_ptr<EventSource> eventSource, Options options)
    : dispatch_(*platform.dispatch),
      workspace_(*platform.workspace),
      textAccess_(platform.textAccess),
      secureProbe_(platform.secureInput),
      selection_(platform.selection),
      defaults_(defaults),
      layouts_(std::move(layouts)),
      eventSource_(std::move(eventSource)),
      quirks_(platform.quirks),
      options_(std::move(options)) {
    eventSink_ = options_.eventSink;
    if (!eventSink_) {
        EventTapService* events = platform.events;
        eventSink_ = [events](const Event& event) {
            if (events) events->post(event, TapLocation::annotatedSession);
        };
    }
    if (!options_.axMemo || !options_.incidents || !options_.telemetry) {
        throw std::invalid_argument("TextReplacer needs its accessibility memo and records");
    }
}

TextReplacer::~TextReplacer() = default;

TextReplacer::ReplacementOutcome TextReplacer::replaceWord(
    const WordSegment& word, const std::string& targetLayoutID, int extraBackspaces,
    const std::vector<std::string>& trailingChars,
    const std::shared_ptr<ReplacementCancellation>& token,
    const std::optional<std::string>& bundleID) {
    Request request;
    request.segments.push_back(word);
    request.targetLayoutID = targetLayoutID;
    request.extraBackspaces = extraBackspaces;
    request.trailing = joined(trailingChars);
    request.token = token;
    request.bundleID = bundleID;
    return replace(request);
}

TextReplacer::ReplacementOutcome TextReplacer::replaceSegments(
    const std::vector<WordSegment>& segments, const std::string& targetLayoutID,
    int extraBackspaces, const std::vector<std::string>& trailingChars,
    const std::shared_ptr<ReplacementCancellation>& token,
    const std::optional<std::string>& bundleID) {
    // Nothing to erase, type or deliver.
    if (segments.empty()) return outcome(Path::none, std::nullopt, false);
    Request request{segments, true,    targetLayoutID, extraBackspaces, joined(trailingChars),
                    token,    bundleID};
    return replace(request);
}

TextReplacer::ReplacementOutcome TextReplacer::replace(const Request& request) {
    const std::shared_ptr<ReplacementCancellation>& token = request.token;
    if (token && token->cancelled()) {
        return outcome(Path::none, std::nullopt, !token->contextInvalidated());
    }

    // Keystroke-only applications are corrected without ever reading their elements.
    const bool readElement = !(request.bundleID && quirks_.isKeystrokeOnly(*request.bundleID));
    std::optional<ReplacementFocus> focus = ReplacementFocus::capture(
        workspace_, textAccess_, request.bundleID,
        token ? token->expectedPID() : std::optional<int32_t>(), readElement);
    if (!focus) {
        // The trigger may still be delivered when the user is where the word was typed (a
        // password field, an element that could not be read).
        std::optional<RunningApplication> front = workspace_.frontmostApplication();
        bool pending = front.has_value();
        if (pending && request.bundleID) pending = front->bundleID == *request.bundleID;
        if (pending && token) {
            std::optional<int32_t> expected = token->expectedPID();
            pending = (!expected || *expected == front->pid) && !token->contextInvalidated();
        }
        return outcome(Path::none, reason(kFocusUnavailable), pending);
    }

    const Delays delays = isSlowApp(request.bundleID)    ? kSlowDelays
                          : quirks_.postedInputKeepsPace ? kUnpacedDelays
                                                         : kDefaultDelays;
    Run run{request, std::move(*focus), delays, std::nullopt, false};
    dispatch_.clock().sleepFor(run.delays.settle);

    if (!focusStillValid(run)) return outcome(Path::none, reason(kContextChanged), false);
    if (token && token->cancelled()) return outcome(Path::none, std::nullopt, true);

    if (std::optional<Outcome> finished = tryAccessibility(run)) return *finished;
    return typeReplacement(run);
}

std::optional<TextReplacer::ReplacementOutcome> TextReplacer::tryAccessibility(Run& run) {
    const Request& request = run.request;
    if (!isAxReplacementEnabled(defaults_)) {
        run.fallback = reason(kAXDisabled);
        return std::nullopt;
    }

    // The old text is what stands on screen; the new text what should stand there instead.
    std::string oldText;
    std::string newText;
    const std::size_t count = request.segments.size();
    for (std::size_t i = 0; i < count; ++i) {
        const WordSegment& segment = request.segments[i];
        const bool last = i + 1 == count;
        // An empty source word would leave the mistyped word on screen and write the new one
        // next to it: only keystrokes, which erase by key count, can handle it.
        const bool usable = nonEmpty(segment.sourceWord) && nonEmpty(segment.targetWord) &&
                            (last || segment.triggerSourceChar);
        if (!usable) {
            run.fallback = reason(kNoTargetWord);
            return std::nullopt;
        }
        oldText += *segment.sourceWord;
        newText += *segment.targetWord;
        if (!last) {
            // The trigger key as the target layout types it, as the keystroke route does.
            oldText += *segment.triggerSourceChar + segment.afterTrigger;
            newText +=
                segment.triggerChar.value_or(*segment.triggerSourceChar) + segment.afterTrigger;
        }
    }
    oldText += request.trailing;
    newText += request.trailing;

    Clock& clock = dispatch_.clock();
    AXSupportMemo& memo = *options_.axMemo;
    if (memo.shouldSkip(request.bundleID, clock.now())) {
        run.fallback = reason(kUnsupportedCached);
        return std::nullopt;
    }

    using Result = AXTextReplacer::Result;
    Result result = Result::unsupported;
    std::optional<AXTextReplacer::ElementAccess> access;
    if (run.focus.element) {
        access.emplace(run.focus.element);
        const double started = clock.now();
        const auto attempt = [&] {
            return AXTextReplacer::replace(
                oldText, newText, *access, clock, [&] { return focusStillValid(run); },
                [&] { return passMutationGate(run); });
        };
        result = attempt();
        // A busy application may not have taken in the last keys when its text is read: one
        // more look a moment later, before erasing by keystrokes. Nothing was changed yet.
        if (result == Result::staleContext && focusStillValid(run)) {
            clock.sleepFor(kStaleContextRetryDelay);
            result = attempt();
        }
        const double milliseconds = (clock.now() - started) * 1000.0;
        options_.telemetry->accessibilityResult(std::string(AXTextReplacer::label(result)),
                                                request.bundleID, milliseconds);
    }
    memo.record(result, request.bundleID, clock.now());

    switch (result) {
        case Result::replaced:
        case Result::unverified:
            return finishAccessibility(run, result == Result::replaced);
        case Result::unsupported:
            run.fallback = reason(kUnsupported);
            return std::nullopt;
        case Result::staleContext:
            run.fallback = reason(kStaleContext);
            return std::nullopt;
        case Result::contextChanged:
            return outcome(Path::none, reason(kContextChanged), false);
        case Result::cancelled:
            return outcome(Path::none, std::nullopt, focusStillValid(run));
        case Result::failed:
            break;
    }

    switch (AXTextReplacer::inspectAfterFailure(oldText, newText, &*access)) {
        case AXTextReplacer::Inspection::oldTextInPlace:
            run.fallback = reason(kFailedUnapplied);
            return std::nullopt;
        case AXTextReplacer::Inspection::newTextInPlace:
            return finishAccessibility(run, true);
        case AXTextReplacer::Inspection::oldTextSelected:
        case AXTextReplacer::Inspection::undetermined:
            break;
    }
    if (!focusStillValid(run)) return outcome(Path::ax, std::nullopt, false);
    switchLayout(request.targetLayoutID);
    // Typing over a selection that may still cover the old word would destroy it.
    std::optional<TextRange> selection = access->selectedRange();
    if (focusStillValid(run) && selection && selection->length == 0) {
        deliverTrigger(run, request.segments.back());
        return outcome(Path::ax, reason(kFailedUnknown), false);
    }
    return outcome(Path::ax, reason(kFailedSelectionLingering), false);
}

TextReplacer::ReplacementOutcome TextReplacer::finishAccessibility(Run& run, bool verified) {
    if (!focusStillValid(run)) return outcome(Path::ax, std::nullopt, false);
    switchLayout(run.request.targetLayoutID);
    if (!focusStillValid(run)) return outcome(Path::ax, std::nullopt, false);
    deliverTrigger(run, run.request.segments.back());
    return Outcome{true, verified, Path::ax, std::nullopt, false};
}

TextReplacer::ReplacementOutcome TextReplacer::typeReplacement(Run& run) {
    const Request& request = run.request;
    if (!focusStillValid(run)) return outcome(Path::none, run.fallback, false);
    if (!run.gatePassed && !passMutationGate(run)) {
        return outcome(Path::none, run.fallback, focusStillValid(run));
    }
    // From here on text changes; a failed check stops at once and nothing is undone.
    const Outcome stopped = outcome(Path::keystroke, run.fallback, false);

    for (int i = 0, count = backspaceCount(request); i < count; ++i) {
        if (!appStillValid(run)) return stopped;
        postKey(KeyCode::deleteKey, true, 0);
        postKey(KeyCode::deleteKey, false, 0);
        dispatch_.clock().sleepFor(run.delays.backspace);
    }
    if (!focusStillValid(run)) return stopped;
    switchLayout(request.targetLayoutID);
    if (!focusStillValid(run)) return stopped;

    auto stillValid = [this, &run] { return appStillValid(run); };
    const double pause = run.delays.typing;
    const std::size_t count = request.segments.size();
    for (std::size_t i = 0; i < count; ++i) {
        const WordSegment& segment = request.segments[i];
        const bool last = i + 1 == count;
        const std::string trailing = last ? request.trailing : std::string();
        const bool typed =
            nonEmpty(segment.targetWord)
                ? typeText(*segment.targetWord + trailing, pause, stillValid)
                : replayEntries(run, segment.entries) && typeText(trailing, pause, stillValid);
        if (!typed) return stopped;
        // One word ends with its trigger only while the field is still the same one; several
        // words type each separator as part of the text.
        if (!(request.multiWord ? appStillValid(run) : focusStillValid(run))) return stopped;
        deliverTrigger(run, segment);
        if (!last && !typeText(segment.afterTrigger, pause, stillValid)) return stopped;
    }
    return Outcome{true, false, Path::keystroke, run.fallback, false};
}

int TextReplacer::backspaceCount(const Request& request) {
    bool allSourceWords = true;
    for (const WordSegment& segment : request.segments) {
        allSourceWords = allSourceWords && nonEmpty(segment.sourceWord);
    }
    std::size_t count = 0;
    for (const WordSegment& segment : request.segments) {
        count += allSourceWords ? graphemeCount(*segment.sourceWord) : segment.entries.size();
    }
    // The separators that stand between two words.
    count += request.segments.size() - 1;
    for (std::size_t i = 0; i + 1 < request.segments.size(); ++i)
        count += graphemeCount(request.segments[i].afterTrigger);
    // A negative count from the caller cannot un-erase anything.
    return static_cast<int>(count) + std::max(0, request.extraBackspaces);
}

bool TextReplacer::replayEntries(Run& run, const std::vector<KeyEntry>& entries) {
    for (const KeyEntry& entry : entries) {
        if (!appStillValid(run)) return false;
        postKey(entry.keyCode, true, entry.flags);
        postKey(entry.keyCode, false, entry.flags);
        dispatch_.clock().sleepFor(run.delays.typing);
    }
    return true;
}

void TextReplacer::deliverTrigger(Run& run, const WordSegment& segment) {
    if (segment.triggerChar && segment.triggerChar->empty()) return;
    if (segment.triggerChar) {
        postUnicodeKeyPress(utf8ToUtf16(*segment.triggerChar));
    } else {
        postKeyPress(segment.triggerKeyCode, segment.triggerFlags);
    }
    dispatch_.clock().sleepFor(run.delays.typing);
}

bool TextReplacer::passMutationGate(Run& run) {
    if (run.request.token && !run.request.token->passMutationGate()) return false;
    run.gatePassed = true;
    return true;
}

bool TextReplacer::appStillValid(const Run& run) {
    if (run.request.token && run.request.token->contextInvalidated()) return false;
    if (secureInputActive()) return false;
    std::optional<RunningApplication> front = workspace_.frontmostApplication();
    return !front || front->pid == run.focus.pid;
}

bool TextReplacer::focusStillValid(const Run& run) {
    return appStillValid(run) &&
           ReplacementFocus::check(workspace_, textAccess_, run.focus.pid, run.focus.element);
}

bool TextReplacer::secureInputActive() {
    if (options_.isSecureInputActive) return options_.isSecureInputActive();
    return secureProbe_ && secureProbe_->isSecureEventInputEnabled();
}

bool TextReplacer::isSlowApp(const std::optional<std::string>& bundleID) {
    if (bundleID) return quirks_.typesSlowly(*bundleID);
    std::optional<RunningApplication> front = workspace_.frontmostApplication();
    return front && quirks_.typesSlowly(front->bundleID);
}

void TextReplacer::switchLayout(const std::string& layoutID) {
    if (!layouts_) return;
    if (dispatch_.isMainThread()) {
        layouts_->select(layoutID);
        return;
    }
    std::shared_ptr<Semaphore> done = dispatch_.makeSemaphore(0);
    // The waiter below may give up: the semaphore is signalled whether or not the replacer is
    // still there to hear it.
    auto select = weakCall(lifetime_.weak(),
                           [layoutID](TextReplacer& self) { self.layouts_->select(layoutID); });
    dispatch_.mainQueue().async([select, done]() mutable {
        select();
        done->signal();
    });
    Clock& clock = dispatch_.clock();
    const double started = clock.now();
    if (done->wait(kLayoutSwitchWait)) return;
    const long waited = std::lround((clock.now() - started) * 1000.0);
    log::error(LogCategory::replace,
               "layout switch still queued on main after {} ms — continuing without it", waited);
    options_.incidents->record(IncidentLog::Kind::mainStall,
                               {{"where", "layout_switch"}, {"waited_ms", waited}});
}

void TextReplacer::postKey(uint16_t keyCode, bool down, uint64_t flags) {
    if (!eventSource_) return;
    eventSink_(eventSource_->makeKeyEvent(keyCode, down, flags));
}

void TextReplacer::postKeyPress(uint16_t keyCode, uint64_t flags) {
    postKey(keyCode, true, flags);
    postKey(keyCode, false, flags);
}

void TextReplacer::postUnicodeKeyPress(const std::u16string& units) {
    if (units.empty() || !eventSource_) return;
    eventSink_(eventSource_->makeUnicodeEvent(units, true));
    eventSink_(eventSource_->makeKeyEvent(KeyCode::unicodeCarrier, false, 0));
}

std::vector<std::u16string> TextReplacer::chunkText(std::string_view text) {
    std::vector<std::u16string> chunks;
    std::u16string chunk;
    for (const std::string& cluster : graphemeClusters(text)) {
        std::u16string units = utf8ToUtf16(cluster);
        if (!chunk.empty() && chunk.size() + units.size() > kMaxChunkUnits) {
            chunks.push_back(std::move(chunk));
            chunk.clear();
        }
        chunk += units;
    }
    if (!chunk.empty()) chunks.push_back(std::move(chunk));
    return chunks;
}

bool TextReplacer::typeText(std::string_view text, double pause,
                            const std::function<bool()>& shouldContinue) {
    for (const std::u16string& chunk : chunkText(text)) {
        if (shouldContinue && !shouldContinue()) return false;
        postUnicodeKeyPress(chunk);
        dispatch_.clock().sleepFor(pause);
    }
    return true;
}

// --- The selection -------------------------------------------------------------------------

TextReplacer::SelectionOutcome TextReplacer::replaceSelection(
    const SelectionConverter& convert, const std::optional<WrittenSelection>& previous,
    const std::shared_ptr<ReplacementCancellation>& token,
    const std::optional<std::string>& bundleID) {
    SelectionOutcome result;
    if (token && token->cancelled()) {
        result.outcome = outcome(Path::none, std::nullopt, false);
        return result;
    }
    Request request;
    request.token = token;
    request.bundleID = bundleID;
    const bool readElement =
        isAxReplacementEnabled(defaults_) && !(bundleID && quirks_.isKeystrokeOnly(*bundleID));
    std::optional<ReplacementFocus> focus = ReplacementFocus::capture(
        workspace_, textAccess_, bundleID, token ? token->expectedPID() : std::optional<int32_t>(),
        readElement);
    // A password field, another application in front, or this one.
    if (!focus) {
        result.outcome = outcome(Path::none, reason(kFocusUnavailable), false);
        return result;
    }
    const Delays delays = isSlowApp(bundleID)            ? kSlowDelays
                          : quirks_.postedInputKeepsPace ? kUnpacedDelays
                                                         : kDefaultDelays;
    Run run{request, std::move(*focus), delays, std::nullopt, false};
    dispatch_.clock().sleepFor(run.delays.settle);
    if (!focusStillValid(run)) {
        result.outcome = outcome(Path::none, reason(kContextChanged), false);
        return result;
    }
    if (!readElement) run.fallback = reason(kAXDisabled);
    if (run.focus.element) {
        if (std::optional<SelectionOutcome> done =
                convertSelectionInPlace(run, convert, previous)) {
            return *done;
        }
    }
    return typeOverSelection(run, convert, std::nullopt);
}

std::optional<TextReplacer::SelectionOutcome> TextReplacer::convertSelectionInPlace(
    Run& run, const SelectionConverter& convert, const std::optional<WrittenSelection>& previous) {
    AccessibleElement& element = *run.focus.element;
    SelectionOutcome result;
    auto nothing = [&](std::string_view why, Path path = Path::none) {
        result.outcome = outcome(path, reason(why), false);
        return result;
    };
    TextRange range;
    if (element.selectedRange(range) != AXStatus::success) {
        run.fallback = reason(kUnsupported);
        return std::nullopt;
    }
    // Nothing selected right after a conversion: the converted text, when it still stands there.
    bool reselect = false;
    if (range.length == 0 && previous && previous->range.length > 0) {
        std::u16string there;
        reselect = element.stringForRange(previous->range, there) == AXStatus::success &&
                   there == utf8ToUtf16(previous->text);
        if (reselect) range = previous->range;
    }
    if (range.length == 0) return nothing(kNoSelection);
    std::u16string selected;
    if (element.stringForRange(range, selected) != AXStatus::success || selected.empty()) {
        run.fallback = reason(kUnsupported);
        return std::nullopt;
    }
    result.conversion = convert(utf16ToUtf8(selected));
    if (!result.conversion || result.conversion->text == result.conversion->selected) {
        result.conversion.reset();
        return nothing(kNothingToConvert);
    }
    bool editable = false;
    if (element.isSettable(AXAttribute::value, editable) != AXStatus::success) {
        // No answer (a busy application) says nothing of the field: the keystroke route asks
        // nothing of it.
        run.fallback = reason(kUnsupported);
        return std::nullopt;
    }
    if (!editable) return nothing(kReadOnly);
    if (!focusStillValid(run)) return nothing(kContextChanged);
    if (!passMutationGate(run)) return nothing(kContextChanged);
    // Selected again as read: a field may have dropped its selection since (GTK now and then
    // does), and writing into a collapsed one would put the text beside the old instead of over
    // it.
    if (element.setSelectedRange(range) != AXStatus::success) return nothing(kFailedUnapplied);
    const std::u16string replacement = utf8ToUtf16(result.conversion->text);
    const AXStatus status = element.setSelectedText(replacement);
    const TextRange written{range.location, static_cast<int64_t>(replacement.size())};
    std::u16string check;
    const bool verified =
        element.stringForRange(written, check) == AXStatus::success && check == replacement;
    if (!verified) {
        // The old text still selected: nothing was changed, and typing over it does the same.
        std::u16string still;
        TextRange now;
        const bool unchanged = element.stringForRange(range, still) == AXStatus::success &&
                               still == selected &&
                               element.selectedRange(now) == AXStatus::success && now == range;
        if (unchanged && focusStillValid(run)) {
            run.fallback = reason(kFailedUnapplied);
            return typeOverSelection(run, convert, result.conversion);
        }
        // What the field holds now is unknown: typing on would make it worse.
        if (status != AXStatus::success) return nothing(kFailedUnknown, Path::ax);
    }
    if (!focusStillValid(run)) return nothing(kContextChanged, Path::ax);
    switchLayout(result.conversion->targetLayoutID);
    result.written = WrittenSelection{written, result.conversion->text};
    result.outcome = Outcome{true, verified, Path::ax, std::nullopt, false};
    return result;
}

TextReplacer::SelectionOutcome TextReplacer::typeOverSelection(
    Run& run, const SelectionConverter& convert, std::optional<SelectionConversion> conversion) {
    SelectionOutcome result;
    auto nothing = [&](std::string_view why) {
        result.outcome = outcome(Path::none, reason(why), false);
        return result;
    };
    const std::optional<std::string>& bundleID = run.request.bundleID;
    std::optional<RunningApplication> front = workspace_.frontmostApplication();
    const std::string applicationID = bundleID ? *bundleID : front ? front->bundleID : "";
    if (quirks_.typingKeepsSelection.contains(applicationID)) return nothing(kTypingKeepsSelection);
    if (!conversion) {
        if (!selection_) return nothing(kNoSelection);
        std::optional<std::string> selected = selection_->focusedSelection(kSelectionReadTimeout);
        if (!selected || selected->empty()) return nothing(kNoSelection);
        conversion = convert(*selected);
        if (!conversion || conversion->text == conversion->selected) {
            return nothing(kNothingToConvert);
        }
    }
    result.conversion = conversion;
    if (!focusStillValid(run)) return nothing(kContextChanged);
    if (!run.gatePassed && !passMutationGate(run)) return nothing(kContextChanged);
    // Typed text takes the selection's place, as the user's own typing would.
    auto stillValid = [this, &run] { return appStillValid(run); };
    if (!typeText(conversion->text, run.delays.typing, stillValid)) {
        result.outcome = outcome(Path::keystroke, run.fallback, false);
        return result;
    }
    switchLayout(conversion->targetLayoutID);
    result.outcome = Outcome{true, false, Path::keystroke, run.fallback, false};
    return result;
}

}  // namespace tavix
