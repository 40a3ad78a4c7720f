// The event tap the correction pipeline runs behind, in its simplest form: one interception at
// the head of the session's event stream on the thread "com.tavix.event-tap", holding input back
// while a correction is typed and replaying it afterwards.
//
// Interim: EventTapManager (tap health, circuit breaker, hotkeys, the guard tap, secure-input
// tracking, callback timing) takes its place and keeps the names used here, so the pipeline and
// the wiring change only the type they hold. What this one does:
//   - keys and mouse buttons pass untouched while the screen is locked, while secure input is
//     on, and when they are our own (synthetic source, or a replayed click carrying kReplayTag);
//   - during a block every key and mouse event is recorded and swallowed (mouse events are
//     always seen, so clicks are held even before the replacement worker arms the guard), and
//     a block older than maxBlockingDuration() is ended by force at the next event;
//   - outside a block a click reports a context change, and keys go to onKeyEvent;
//   - a tap the system disabled is enabled again at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "input/TapControl.h"
#include "platform/EventTap.h"
#include "platform/Platform.h"
#include "support/Subscription.h"

namespace tavix {

class IncidentLog;
class RunLoop;

class TapHost : public TapControl, public std::enable_shared_from_this<TapHost> {
public:
    // Written into sourceUserData of held-back mouse events when they are replayed ("TAVX").
    static constexpr int64_t kReplayTag = 0x54415658;
    // Key records held in one block before the pipeline is told to give up waiting.
    static constexpr std::size_t kNormalPendingEvents = 96;
    static constexpr double kSlowReplayPause = 0.004;
    static constexpr double kFastReplayPause = 0.001;
    static constexpr double kDefaultMaxBlockingDuration = 6.0;

    using PendingEvent = tavix::PendingEvent;

    // Callbacks, set before start(). Missing ones are not called (see each for its fallback).
    // The pipeline's key handler: the event to pass on, or nothing to swallow it. Missing: pass.
    std::function<std::optional<Event>(const Event&, EventType)> onKeyEvent;
    // A block is ended by force; may the held-back input be replayed? Missing: yes.
    std::function<bool()> onForceReset;
    // A click outside a block, or a held-back click about to be replayed.
    std::function<void()> onContextChanged;
    // The held-back keys reached kNormalPendingEvents (once per block).
    std::function<void()> onPendingEventsOverflow;
    // A click reached the application during a block (never with this tap: clicks are held).
    std::function<void()> onUnguardedClickDuringBlock;
    // True asks for slow replay pacing. Missing: slow.
    std::function<bool()> replayPacingProvider;
    // Where replayed events go. Missing: posted after the taps.
    std::function<void(const Event&)> replayEventSink;
    // Is secure input on? Missing: never.
    std::function<bool()> isSecureInputActive;

    // `platform` must provide dispatch and events; screenLock is optional. `syntheticSource` is
    // the process-wide source of our own events; `incidents` the application's log.
    static std::shared_ptr<TapHost> create(const Platform& platform,
                                           std::shared_ptr<EventSource> syntheticSource,
                                           std::shared_ptr<IncidentLog> incidents);
    ~TapHost() override;
    TapHost(const TapHost&) = delete;
    TapHost& operator=(const TapHost&) = delete;

    // Main thread. Starts the tap thread and installs the interception; false (and stopped)
    // when the system refuses the tap. True at once when already running.
    bool start();
    // Main thread. Removes the interception and ends the thread; start() may follow.
    void stop();
    bool isRunning() const;
    // --- TapControl ---
    std::shared_ptr<RunLoop> runLoop() const override;
    bool isScreenLocked() const override;
    void beginBlocking(double maxDuration) override;
    void endBlocking() override;
    bool isBlocking() const override { return isBlocking_; }
    // True while a block is active (clicks are then held back).
    bool armGuard() override;
    const std::vector<PendingEvent>& pendingEvents() const override { return pendingEvents_; }
    // 4 ms between keys (1 ms when the pacing provider answers false), none when not paced or
    // after an overflow.
    void replayPendingEvents(bool paced) override;
    // Ends the block; replays the queue unpaced when onForceReset allows it, else drops it.
    void forceReset(double blockedSeconds);

    double blockingStartTime() const { return blockingStartTime_; }
    double maxBlockingDuration() const { return maxBlockingDuration_; }
    bool pendingEventsOverflowed() const { return pendingEventsOverflowed_; }
    // Blocks begun so far. Any thread.
    uint64_t blockID() const;

private:
    struct Passkey {};

public:
    TapHost(Passkey, const Platform& platform, std::shared_ptr<EventSource> syntheticSource,
            std::shared_ptr<IncidentLog> incidents);

private:
    std::optional<Event> route(EventType type, const Event& event);
    std::optional<Event> routeDuringBlock(EventType type, const Event& event);
    void holdKey(EventType type, const Event& event);
    void disarmGuard();

    Platform platform_;
    std::shared_ptr<EventSource> syntheticSource_;
    std::shared_ptr<IncidentLog> incidents_;
    std::shared_ptr<EventTap> tap_;
    Subscription lockSubscription_;

    // Tap thread.
    bool isBlocking_ = false;
    double blockingStartTime_ = 0;
    double maxBlockingDuration_ = kDefaultMaxBlockingDuration;
    bool pendingEventsOverflowed_ = false;
    std::vector<PendingEvent> pendingEvents_;

    // Shared with other threads.
    mutable std::mutex lock_;
    std::shared_ptr<RunLoop> runLoop_;
    bool screenLocked_ = false;
    uint64_t blockID_ = 0;
    bool blockActive_ = false;
    bool guardArmed_ = false;
};

}  // namespace tavix
