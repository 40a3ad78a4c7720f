// The visible correction: removes a word typed in the wrong layout from the focused application,
// puts the converted text in its place, selects the target layout and delivers the trigger key
// the tap swallowed while the word was judged.
//
// The accessibility route (AXTextReplacer) is tried first; when it is off, not applicable or
// fails in a recoverable way the replacer falls back to synthetic key events: Backspaces, then
// the new text. Before every key it checks that the user is still in the same application and
// field and that secure input has not started, and it honours the cancellation token: until the
// mutation gate a replacement may be abandoned freely, after it only a lost context stops it.
//
// A call blocks its (background) thread for the whole replacement: it sleeps between events
// through the dispatch clock, and its layout switch hops to the main queue and waits at most
// 0.3 s for it. Never call it on the event-tap thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "language/KeyEntry.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "replace/AXSupportMemo.h"
#include "replace/ReplacementCancellation.h"
#include "replace/ReplacementFocus.h"
#include "replace/WordSegment.h"
#include "support/WeakCall.h"

namespace tavix {

class Dispatch;
class IncidentLog;
class KeyboardLayoutManager;
class SettingsStore;
class Telemetry;

class TextReplacer {
public:
    using WordSegment = tavix::WordSegment;

    struct ReplacementOutcome {
        enum class Path { ax, keystroke, none };

        // The new text is in place and the replacer delivered the trigger key.
        bool completed = false;
        // The accessibility route read the new text back and found it equal.
        bool verified = false;
        // Which route changed (or tried to change) the text; none: nothing was changed.
        Path path = Path::none;
        // Why the accessibility route was not used or what went wrong with it.
        std::optional<std::string> axFallback;
        // The trigger key was not delivered and the caller should deliver it (through the
        // token's once-only claim).
        bool triggerPending = false;

        // "ax", "keystroke", "none": what the statistics record stores.
        static std::string_view rawValue(Path path);
        bool operator==(const ReplacementOutcome&) const = default;
    };

    using AXSupportMemo = tavix::AXSupportMemo;
    using EventSink = std::function<void(const Event&)>;

    // Fallback reasons (axFallback).
    static constexpr std::string_view kFocusUnavailable = "focus_unavailable";
    static constexpr std::string_view kContextChanged = "context_changed";
    static constexpr std::string_view kAXDisabled = "ax_disabled";
    static constexpr std::string_view kNoTargetWord = "no_target_word";
    static constexpr std::string_view kUnsupportedCached = "unsupported_cached";
    static constexpr std::string_view kUnsupported = "unsupported";
    static constexpr std::string_view kStaleContext = "stale_context";
    static constexpr std::string_view kFailedUnapplied = "failed_unapplied";
    static constexpr std::string_view kFailedSelectionLingering = "failed_selection_lingering";
    static constexpr std::string_view kFailedUnknown = "failed_unknown";

    // Pauses in seconds, for slow applications and the others.
    struct Delays {
        double settle = 0;     // before anything is done
        double backspace = 0;  // after each Backspace press
        double typing = 0;     // after each typed key, text chunk or trigger
    };
    static constexpr Delays kSlowDelays{0.050, 0.008, 0.009};
    static constexpr Delays kDefaultDelays{0.020, 0.005, 0.004};
    // Where the desktop keeps pace with posted input (ApplicationQuirks::postedInputKeepsPace).
    static constexpr Delays kUnpacedDelays{0, 0, 0};

    // The most UTF-16 units one synthetic key press carries.
    static constexpr std::size_t kMaxChunkUnits = 20;
    // How long the layout switch may wait for the main thread.
    static constexpr double kLayoutSwitchWait = 0.3;
    // Messaging time-out of every accessibility call on the focus path.
    static constexpr double kMessagingTimeout = 0.1;
    // How long to wait before looking at a field again whose text did not yet end in the word.
    static constexpr double kStaleContextRetryDelay = 0.05;

    struct Options {
        // Where every synthetic event goes. Empty: posted after the taps
        // (TapLocation::annotatedSession), the same way the tap replays held-back keys, so the
        // correction and the replay that follows it reach the application in the order they
        // were posted: events at the taps would wait for the tap thread, which may be busy
        // replaying, and come out after the replay.
        EventSink eventSink;
        // Is secure input on? Empty: the platform's SecureInputProbe is asked.
        std::function<bool()> isSecureInputActive;
        // Required: the application's memo and records.
        std::shared_ptr<AXSupportMemo> axMemo;
        std::shared_ptr<IncidentLog> incidents;
        std::shared_ptr<Telemetry> telemetry;
    };

    // `platform` must provide dispatch and workspace (and events unless Options::eventSink is
    // set); textAccess and secureInput may be missing (no accessibility route, never secure).
    // Every pointer, `defaults` and the layout manager must outlive the replacer. `eventSource`
    // is the process-wide private synthetic source every event is made from.
    TextReplacer(const Platform& platform, SettingsStore& defaults,
                 std::shared_ptr<KeyboardLayoutManager> layouts,
                 std::shared_ptr<EventSource> eventSource, Options options);
    ~TextReplacer();
    TextReplacer(const TextReplacer&) = delete;
    TextReplacer& operator=(const TextReplacer&) = delete;

    // One word; its trigger was swallowed and is delivered after it. `extraBackspaces`:
    // characters beyond the word to erase (the trailing ones). `trailingChars` stand between the
    // word and the trigger; they are erased with the word and typed again unchanged.
    // `bundleID`: the application the word was typed in.
    ReplacementOutcome replaceWord(const WordSegment& word, const std::string& targetLayoutID,
                                   int extraBackspaces,
                                   const std::vector<std::string>& trailingChars,
                                   const std::shared_ptr<ReplacementCancellation>& token,
                                   const std::optional<std::string>& bundleID);

    // Several words, in typing order; every segment's trigger is typed, the last one included.
    ReplacementOutcome replaceSegments(const std::vector<WordSegment>& segments,
                                       const std::string& targetLayoutID, int extraBackspaces,
                                       const std::vector<std::string>& trailingChars,
                                       const std::shared_ptr<ReplacementCancellation>& token,
                                       const std::optional<std::string>& bundleID);

    // A selection converted to another layout: what was selected, what replaces it, and the
    // layouts it was read in and written for.
    struct SelectionConversion {
        std::string selected;
        std::string text;
        std::string sourceLayoutID;
        std::string targetLayoutID;
    };
    // Decides the conversion of the selected text (UTF-8); none when there is nothing to do.
    // Called on the replacer's thread.
    using SelectionConverter =
        std::function<std::optional<SelectionConversion>(const std::string& selected)>;
    // Text the replacer wrote into the focused element, where it stands now (UTF-16 units).
    struct WrittenSelection {
        TextRange range;
        std::string text;
        bool operator==(const WrittenSelection&) const = default;
    };
    struct SelectionOutcome {
        ReplacementOutcome outcome;
        std::optional<SelectionConversion> conversion;  // set once the selection was read
        std::optional<WrittenSelection> written;        // the accessibility route's result
    };
    // Not a reason to fall back but why nothing happened (axFallback of the outcome).
    static constexpr std::string_view kNoSelection = "no_selection";
    static constexpr std::string_view kNothingToConvert = "nothing_to_convert";
    static constexpr std::string_view kReadOnly = "read_only";
    static constexpr std::string_view kTypingKeepsSelection = "typing_keeps_selection";
    // How long the selection's owner may take to hand it over.
    static constexpr double kSelectionReadTimeout = 0.3;

    // Replaces the selection of the focused element with its conversion and selects the target
    // layout. Read and written through accessibility where the element allows; where it cannot
    // be read, the selection is taken from the platform's SelectionSource and the conversion
    // typed over it (never in applications where typing leaves the selection alone). An element
    // that shows a selection but cannot be edited is left alone: keys typed there would do
    // something else. `previous`: what the last conversion wrote; with nothing selected, it is
    // converted again when it still stands there, so the hotkey pressed again cycles.
    SelectionOutcome replaceSelection(const SelectionConverter& convert,
                                      const std::optional<WrittenSelection>& previous,
                                      const std::shared_ptr<ReplacementCancellation>& token,
                                      const std::optional<std::string>& bundleID);

    // Key-down of key 0 carrying the units, then a bare key-up; nothing for empty units.
    void postUnicodeKeyPress(const std::u16string& units);
    // Key-down and key-up of the key, each with exactly these flags (trigger delivery).
    void postKeyPress(uint16_t keyCode, uint64_t flags);
    const EventSink& eventSink() const { return eventSink_; }

    // Types the text in presses of at most kMaxChunkUnits units, asking shouldContinue before
    // each and sleeping `pause` after each. False when shouldContinue stopped it.
    bool typeText(std::string_view text, double pause, const std::function<bool()>& shouldContinue);
    // The presses typeText makes: grapheme clusters are never split; one longer than the limit
    // is a chunk of its own.
    static std::vector<std::u16string> chunkText(std::string_view text);

    // The applications that need longer pauses (the platform's).
    const std::set<std::string>& slowApps() const { return quirks_.slowTyping; }
    // Slow when `bundleID`, or without one the frontmost application's, is in slowApps.
    bool isSlowApp(const std::optional<std::string>& bundleID);

private:
    struct Request;
    struct Run;

    ReplacementOutcome replace(const Request& request);
    std::optional<ReplacementOutcome> tryAccessibility(Run& run);
    ReplacementOutcome finishAccessibility(Run& run, bool verified);
    ReplacementOutcome typeReplacement(Run& run);
    // The selection conversion's two routes (SelectionReplacement.cpp); none from the first:
    // the element tells nothing of a selection.
    std::optional<SelectionOutcome> convertSelectionInPlace(
        Run& run, const SelectionConverter& convert,
        const std::optional<WrittenSelection>& previous);
    SelectionOutcome typeOverSelection(Run& run, const SelectionConverter& convert,
                                       std::optional<SelectionConversion> conversion);
    static int backspaceCount(const Request& request);
    bool replayEntries(Run& run, const std::vector<KeyEntry>& entries);
    void deliverTrigger(Run& run, const WordSegment& segment);
    bool passMutationGate(Run& run);

    // The user is still in the application the word was typed in, the context was not
    // invalidated and secure input is off.
    bool appStillValid(const Run& run);
    // And the application still focuses the same element.
    bool focusStillValid(const Run& run);
    bool secureInputActive();
    void switchLayout(const std::string& layoutID);
    void postKey(uint16_t keyCode, bool down, uint64_t flags);

    Dispatch& dispatch_;
    Workspace& workspace_;
    TextAccessService* textAccess_;
    SecureInputProbe* secureProbe_;
    SelectionSource* selection_;
    SettingsStore& defaults_;
    std::shared_ptr<KeyboardLayoutManager> layouts_;
    std::shared_ptr<EventSource> eventSource_;
    ApplicationQuirks quirks_;
    Options options_;
    EventSink eventSink_;
    // Blocks queued on the main thread hold it weakly and do nothing once the replacer is gone.
    Lifetime<TextReplacer> lifetime_{this};
};

}  // namespace tavix
