// The application's only view of the user's keyboard. It installs an interception at the head of
// the session's event stream on a thread of its own ("com.tavix.event-tap") and hands every key
// event to the correction pipeline's key handler, which may pass or swallow it. Around it: a
// listen-only observer of clicks, hotkey detection, holding input back while a correction is
// typed (with a guard tap for the mouse) and replaying it, a 2-second health check, recovery of a
// disabled tap with a circuit breaker, screen-lock and secure-input tracking and an optional
// HID watchdog.
//
// Ordering: every event of the user passes through the tap thread, one at a time, and a replay
// runs on that thread from start to end. A key typed while held input is replayed waits at the
// tap until the replay has posted its last key (replayed keys are posted after the taps, where
// nothing queued at a tap can hold them up), so it always comes out after every replayed key.
//
// Threads: main (start, stop, screen lock, the secure-input timer, onHotkeyPressed,
// onScreenLockChanged, onTapPausedChanged), the tap thread (every tap callback, the pipeline's
// handler, blocking and replay, quarantine and reinstallation), the serial health queue
// "com.tavix.tap-health" (health checks), the replacement worker (armGuard) and the watchdog's
// thread (health-check requests). Fields marked "tap thread" are touched only there; what the
// threads share sits in `shared_` under one lock held for a few field accesses, never while
// calling out.
//
// The file split follows the concerns: EventTapManager.cpp (start, stop, routing, timing, screen
// lock), EventTapManagerBlocking.cpp (holding back, guard tap, replay, force reset),
// EventTapManagerHealth.cpp (disabled taps, quarantine, reinstallation, breaker, health checks).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "input/HotkeyMode.h"
#include "input/InputMonitorWatchdog.h"
#include "input/SecureInputMonitor.h"
#include "input/TapCircuitBreaker.h"
#include "input/TapControl.h"
#include "platform/EventTap.h"
#include "platform/Platform.h"
#include "records/Records.h"
#include "records/Telemetry.h"
#include "support/Subscription.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class EventTapManager : public TapControl, public std::enable_shared_from_this<EventTapManager> {
public:
    // Event masks of the three taps.
    static constexpr uint64_t kKeyboardMask = eventMaskBit(EventType::keyDown) |
                                              eventMaskBit(EventType::keyUp) |
                                              eventMaskBit(EventType::flagsChanged);
    static constexpr uint64_t kClickMask = eventMaskBit(EventType::leftMouseDown) |
                                           eventMaskBit(EventType::rightMouseDown) |
                                           eventMaskBit(EventType::otherMouseDown);
    static constexpr uint64_t kMouseMask =
        kClickMask | eventMaskBit(EventType::leftMouseUp) | eventMaskBit(EventType::rightMouseUp) |
        eventMaskBit(EventType::otherMouseUp) | eventMaskBit(EventType::leftMouseDragged) |
        eventMaskBit(EventType::rightMouseDragged) | eventMaskBit(EventType::otherMouseDragged);
    // Written into sourceUserData of held-back mouse events when they are replayed ("TAVX").
    static constexpr int64_t kReplayTag = 0x54415658;

    // Callback timing.
    static constexpr std::size_t kCallbackRing = 128;
    static constexpr double kSlowCallbackMs = 100;
    static constexpr double kSlowCallbackReportInterval = 10;
    // Health.
    static constexpr double kHealthInterval = 2.0;
    // Blocking.
    static constexpr std::size_t kNormalPendingEvents = 96;
    static constexpr double kDefaultMaxBlockingDuration = 6.0;
    static constexpr double kSlowReplayPause = 0.004;
    static constexpr double kFastReplayPause = 0.001;
    static constexpr double kGuardTeardownDelay = 0.3;
    static constexpr double kSlowGuardCreationMs = 50;
    // Reinstallation back-off: 15 s doubling up to 600 s.
    static constexpr double kReinstallBaseWait = 15;
    static constexpr double kReinstallMaxWait = 600;
    static constexpr int kReinstallMaxDoublings = 6;

    using PendingEvent = tavix::PendingEvent;

    // Why the keyboard tap is disabled right now.
    enum class DisableCause { none, ours, userInput };

    struct Dependencies {
        // dispatch and events are required; textAccess (the trust check), screenLock, hid and
        // workspace are optional.
        Platform platform;
        // The process-wide source of our own events (recognised and passed untouched).
        std::shared_ptr<EventSource> syntheticSource;
        // Required: incidents and telemetry.
        Records records;
        // Required.
        std::shared_ptr<SecureInputMonitor> secureInput;
        // Whether the HID watchdog runs ("freezeWatchdogEnabled"); read at start().
        std::function<bool()> watchdogEnabled;
    };

    static std::shared_ptr<EventTapManager> create(Dependencies dependencies);
    ~EventTapManager() override;
    EventTapManager(const EventTapManager&) = delete;
    EventTapManager& operator=(const EventTapManager&) = delete;

    // --- Callbacks, set on the main thread before start(); a missing one is not called ---
    // The pipeline's key handler: the event to pass on, or nothing to swallow it.
    std::function<std::optional<Event>(const Event&, EventType)> onKeyEvent;
    // Main thread: the hotkey was pressed.
    std::function<void()> onHotkeyPressed;
    // Tap thread: the handler's last timing breakdown (milliseconds), for slow-callback reports.
    std::function<std::map<std::string, double>()> handlerSegmentsProvider;
    // Tap thread: a block is ended by force; may the held-back input be replayed? Missing: yes.
    std::function<bool()> onForceReset;
    // Tap thread: a click outside a block, or a held-back click about to be replayed.
    std::function<void()> onContextChanged;
    // Tap thread, before the next key the pipeline hears: keys went by without it (screen
    // locked, secure input, the tap disabled or quarantined), so where its word starts is
    // unknown. Missing: onContextChanged.
    std::function<void()> onKeysMissed;
    // Tap thread: the held-back keys reached kNormalPendingEvents (once per block).
    std::function<void()> onPendingEventsOverflow;
    // Main thread.
    std::function<void(bool locked)> onScreenLockChanged;
    // Main thread: the paused indicator changed (paused, and whether only a resume ends it).
    std::function<void(bool paused, bool latched)> onTapPausedChanged;
    // Tap thread: true asks for slow replay pacing. Missing: slow.
    std::function<bool()> replayPacingProvider;
    // Tap thread: a click reached the application during a block (no guard tap held it).
    std::function<void()> onUnguardedClickDuringBlock;
    // Tap thread: where replayed events go. Missing: posted after the taps.
    std::function<void(const Event&)> replayEventSink;

    // --- Start and stop (main thread) ---
    // True when the keyboard tap runs (also when it already ran); false without the right to
    // intercept or when the tap cannot be created.
    bool start();
    // Removes everything start() created; start() may follow.
    void stop();
    bool isRunning() const;

    // Any thread.
    void setHotkeyMode(HotkeyMode mode) { hotkeyMode_.store(mode); }
    HotkeyMode hotkeyMode() const { return hotkeyMode_.load(); }
    // The last 128 callbacks' durations; none before the first. Tap thread (or after stop).
    std::optional<Telemetry::CallbackStats> callbackStats() const;
    static std::string eventTypeName(EventType type);

    // --- TapControl (tap thread, except runLoop, isScreenLocked and armGuard) ---
    std::shared_ptr<RunLoop> runLoop() const override;
    bool isScreenLocked() const override;
    void beginBlocking(double maxDuration) override;
    void endBlocking() override;
    bool isBlocking() const override { return isBlocking_; }
    bool armGuard() override;
    const std::vector<PendingEvent>& pendingEvents() const override { return pendingEvents_; }
    void replayPendingEvents(bool paced) override;

    // Tap thread: ends the block; replays the queue unpaced when onForceReset allows it, else
    // drops it.
    void forceReset(double blockedSeconds);

    // Tap thread: what the keyboard tap runs for each event (timing, routing, the handler).
    // Public for the benchmarks, which measure it without an event stream around it.
    std::optional<Event> keyboardCallback(EventType type, const Event& event) {
        return timedCallback(type, event);
    }

    // --- Health and breaker ---
    // Health queue only.
    void checkTapHealth(const std::string& trigger);
    // Any thread: the user resumes a paused tap.
    void resumeTap();
    // Any thread: tells onTapPausedChanged on the main thread when the pair changed.
    void publishPausedState(bool paused, bool latched);

    // --- State, for the application's readers and for tests ---
    int tapGeneration() const;                      // any thread
    bool isQuarantined() const;                     // any thread
    DisableCause disableCause() const;              // any thread
    bool isGuardArmed() const;                      // any thread
    uint64_t blockID() const;                       // any thread
    std::pair<bool, bool> pausedIndicator() const;  // any thread: (paused, latched)
    // Tap thread.
    const TapCircuitBreaker& breaker() const { return breaker_; }
    bool pendingEventsOverflowed() const { return pendingEventsOverflowed_; }
    double maxBlockingDuration() const { return maxBlockingDuration_; }
    bool hasListenTap() const { return listenTap_ != nullptr; }
    // Runs the block on the tap thread: scheduled from other threads, inline on it or when
    // there is no tap thread.
    void performOnTapThread(Block block);

private:
    struct Passkey {};

public:
    EventTapManager(Passkey, Dependencies dependencies);

private:
    struct SharedState {
        bool screenLocked = false;
        double pausedUntil = 0;
        bool pausedIndicatorShown = false;
        bool pausedIndicatorLatched = false;
        std::shared_ptr<EventTap> tap;
        std::shared_ptr<EventTap> listenTap;
        std::shared_ptr<RunLoop> runLoop;  // while a tap set is installed
        DisableCause disableCause = DisableCause::none;
        bool quarantined = false;
        bool reinstallPending = false;
        int reinstallFailures = 0;
        double nextReinstallAt = 0;
        uint64_t blockID = 0;
        bool blockActive = false;
        bool guardArming = false;
        std::shared_ptr<EventTap> guardTap;
        bool guardArmed = false;
        bool iohidCheckQueued = false;
        int tapGeneration = 0;
    };

    // The manager's own hops from other threads (health checks, resume): dropped once the tap
    // thread is gone, so nothing touches its state after stop().
    template <typename Body>
    void onTapThread(Body body) {
        std::shared_ptr<RunLoop> loop = runLoop();
        if (!loop) return;
        auto block = weakCall(weak_from_this(), std::move(body));
        if (loop->isCurrent()) {
            block();
        } else {
            loop->perform(std::move(block));
        }
    }
    double now() const { return dispatch_.clock().now(); }
    bool secureInputActive() const { return secureInput_->isActive(); }
    // Neither the screen locked nor secure input on: a time-out then counts against the breaker.
    bool isChargeable() const;

    // Installation and callbacks (EventTapManager.cpp).
    bool installTapSet();
    std::optional<Event> timedCallback(EventType type, const Event& event);
    std::optional<Event> route(EventType type, const Event& event, double now);
    void handleListenEvent(EventType type, const Event& event);
    void recordCallbackDuration(double milliseconds);
    void screenLockChanged(bool locked);
    void requestHidCheck();
    IncidentLog& incidents() const { return *records_.incidents; }
    Telemetry& telemetry() const { return *records_.telemetry; }

    // Blocking (EventTapManagerBlocking.cpp).
    std::optional<Event> routeDuringBlock(EventType type, const Event& event, double now);
    void holdKey(EventType type, const Event& event);
    void handleClickDuringBlock();
    std::optional<Event> guardCallback(EventType type, const Event& event);
    void disarmGuard();

    // Health (EventTapManagerHealth.cpp).
    void handleTimeout();
    void handleUserInputDisable();
    void quarantineTaps(const std::string& reason, bool chargeable);
    void reinstallTaps(const std::string& trigger);
    void disableForScreenLock();
    void reportTapDisabled(Telemetry::TapDisabled report);
    void sendReenableReport(const std::string& trigger);

    Platform platform_;
    Dispatch& dispatch_;
    std::shared_ptr<EventSource> syntheticSource_;
    Records records_;
    std::shared_ptr<SecureInputMonitor> secureInput_;
    std::function<bool()> watchdogEnabled_;
    std::shared_ptr<DispatchQueue> healthQueue_;
    const double launchedAt_;
    std::atomic<HotkeyMode> hotkeyMode_{HotkeyMode::doubleShift};

    // Main thread.
    std::shared_ptr<RunLoop> tapRunLoop_;  // also read under lock_ by other threads
    SourceToken healthTimer_;
    SourceToken secureInputTimer_;
    Subscription lockSubscription_;
    std::unique_ptr<InputMonitorWatchdog> watchdog_;

    // Tap thread: the tap set.
    std::shared_ptr<EventTap> eventTap_;
    std::shared_ptr<EventTap> listenTap_;
    bool isQuarantined_ = false;
    TapCircuitBreaker breaker_;
    // Tap thread: callback timing.
    double lastHandlerMs_ = 0;
    double lastSlowCallbackReport_ = -1e9;
    std::array<double, kCallbackRing> recentCallbackMs_{};
    std::size_t recentCallbackTotal_ = 0;
    // Tap thread: hotkeys.
    HotkeyDetector hotkeys_;
    // Tap thread: keys went by without the pipeline (screen locked, secure input, the tap
    // disabled or quarantined); it forgets its word before it hears the next one.
    bool unseenKeys_ = false;
    // Keys passed untouched while secure input or the screen lock had them (unseenKeys_ then
    // says whether the last one left a word open).
    bool keysTypedElsewhere_ = false;
    // Tap thread: blocking.
    bool isBlocking_ = false;
    double blockingStartTime_ = 0;
    double maxBlockingDuration_ = kDefaultMaxBlockingDuration;
    bool pendingEventsOverflowed_ = false;
    std::vector<PendingEvent> pendingEvents_;

    mutable std::mutex lock_;
    SharedState shared_;
};

}  // namespace tavix
