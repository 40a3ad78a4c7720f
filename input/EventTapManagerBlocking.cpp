// Holding input back while a correction is typed: every key is recorded and swallowed, clicks are
// caught by a temporary guard tap (or, escaping it, reported so the correction is abandoned),
// the held-back input is replayed in order when the correction ends, and a watchdog ends a block
// that lasts too long.
#include <cmath>

#include "input/EventTapManager.h"
#include "records/IncidentLog.h"
#include "support/Log.h"
#include "support/WeakCall.h"

namespace tavix {
namespace {

bool inMask(uint64_t mask, EventType type) {
    return (mask & eventMaskBit(type)) != 0;
}

bool isKeyType(EventType type) {
    return type == EventType::keyDown || type == EventType::keyUp ||
           type == EventType::flagsChanged;
}

// A held-back key keeps at most this much of its text.
constexpr std::size_t kPendingTextUnits = 8;

}  // namespace

void EventTapManager::beginBlocking(double maxDuration) {
    maxBlockingDuration_ = maxDuration;
    const bool wasBlocking = isBlocking_;
    isBlocking_ = true;
    blockingStartTime_ = now();
    if (wasBlocking) return;
    std::lock_guard guard(lock_);
    ++shared_.blockID;
    shared_.blockActive = true;
}

void EventTapManager::endBlocking() {
    const bool wasBlocking = isBlocking_;
    isBlocking_ = false;
    if (wasBlocking) disarmGuard();
}

std::optional<Event> EventTapManager::routeDuringBlock(EventType type, const Event& event,
                                                       double now) {
    const double elapsed = now - blockingStartTime_;
    if (elapsed > maxBlockingDuration_) {
        log::error(LogCategory::tap, "Blocking watchdog triggered after {:.1f}s — force-resetting",
                   elapsed);
        incidents().record(IncidentLog::Kind::blockingWatchdog,
                           {{"blocked_ms", static_cast<int64_t>(elapsed * 1000)},
                            {"pending", static_cast<int64_t>(pendingEvents_.size())}});
        forceReset(elapsed);
        return event;
    }
    if (inMask(kMouseMask, type)) {
        Event copy = event;
        copy.sourceUserData = kReplayTag;
        PendingEvent record;
        record.mouseEvent = std::move(copy);
        pendingEvents_.push_back(std::move(record));
        return std::nullopt;
    }
    if (isKeyType(type)) holdKey(type, event);
    return std::nullopt;
}

void EventTapManager::holdKey(EventType type, const Event& event) {
    if (!pendingEventsOverflowed_) {
        std::size_t keys = 0;
        for (const PendingEvent& pending : pendingEvents_) keys += pending.isKeyRecord() ? 1 : 0;
        if (keys >= kNormalPendingEvents) {
            pendingEventsOverflowed_ = true;
            incidents().record(IncidentLog::Kind::pendingOverflow,
                               {{"pending", static_cast<int64_t>(pendingEvents_.size())}});
            if (onPendingEventsOverflow) onPendingEventsOverflow();
        }
    }
    // Nothing is ever dropped by the limit: it only tells the pipeline to stop waiting.
    PendingEvent record;
    record.keyCode = event.keyCode;
    record.keyDown = type == EventType::keyDown;
    record.flags = event.flags;
    record.isFlagsChanged = type == EventType::flagsChanged;
    record.text = event.unicodeText.substr(0, kPendingTextUnits);
    pendingEvents_.push_back(std::move(record));
}

void EventTapManager::handleClickDuringBlock() {
    if (isGuardArmed()) return;  // the guard tap holds the click
    // The click has reached the application already.
    PendingEvent mark;
    mark.isContextBreak = true;
    pendingEvents_.push_back(std::move(mark));
    if (onUnguardedClickDuringBlock) onUnguardedClickDuringBlock();
}

// --- The guard tap -------------------------------------------------------------------------

bool EventTapManager::armGuard() {
    uint64_t block = 0;
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard guard(lock_);
        if (!shared_.blockActive || shared_.quarantined || shared_.guardTap ||
            shared_.guardArming || !shared_.runLoop) {
            return false;
        }
        shared_.guardArming = true;
        block = shared_.blockID;
        loop = shared_.runLoop;
    }
    std::weak_ptr<EventTapManager> weak = weak_from_this();
    const double started = now();
    std::shared_ptr<EventTap> guardTap = platform_.events->createTap(
        TapPlacement::headInsert, TapOptions::defaultTap, kMouseMask,
        [weak](EventType type, const Event& event) -> std::optional<Event> {
            auto self = weak.lock();
            return self ? self->guardCallback(type, event) : std::optional<Event>(event);
        },
        *loop);
    const double milliseconds = (now() - started) * 1000.0;
    if (milliseconds > kSlowGuardCreationMs)
        telemetry().slowCall("mouse_guard_create", milliseconds);
    if (!guardTap) {
        std::lock_guard guard(lock_);
        shared_.guardArming = false;
        return false;
    }
    {
        std::lock_guard guard(lock_);
        shared_.guardArming = false;
        if (shared_.blockActive && shared_.blockID == block && !shared_.quarantined) {
            shared_.guardTap = guardTap;
            shared_.guardArmed = true;
            return true;
        }
    }
    // The block ended, or another began, while the tap was being made.
    loop->perform([guardTap] { guardTap->invalidate(); });
    return false;
}

void EventTapManager::disarmGuard() {
    std::shared_ptr<EventTap> guardTap;
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard guard(lock_);
        shared_.blockActive = false;
        shared_.guardArmed = false;
        guardTap = std::move(shared_.guardTap);
        shared_.guardTap.reset();
        loop = shared_.runLoop;
    }
    if (!guardTap || !loop) return;
    // Torn down a little later, on the tap thread; meanwhile, with no block, it passes every
    // mouse event.
    dispatch_.globalQueue(QualityOfService::utility)
        .asyncAfter(kGuardTeardownDelay,
                    [guardTap, loop] { loop->perform([guardTap] { guardTap->invalidate(); }); });
}

std::optional<Event> EventTapManager::guardCallback(EventType type, const Event& event) {
    if (isQuarantined_ || type == EventType::tapDisabledByUserInput) return event;
    if (type != EventType::tapDisabledByTimeout) return timedCallback(type, event);
    const bool chargeable = isChargeable();
    const std::optional<Telemetry::CallbackStats> stats = callbackStats();
    quarantineTaps("guard-timeout", chargeable);
    const bool secure = secureInputActive();
    IncidentLog::Details details{{"reason", "guard-timeout"}, {"secure_input", secure}};
    if (stats) stats->addTo(details);
    incidents().record(IncidentLog::Kind::tapDisabled, details);
    Telemetry::TapDisabled report;
    report.reason = "guard-timeout";
    report.secureInput = secure;
    report.stats = stats;
    reportTapDisabled(std::move(report));
    return event;
}

// --- Replay and force reset ----------------------------------------------------------------

void EventTapManager::replayPendingEvents(bool paced) {
    double pause = 0;
    if (paced && !pendingEventsOverflowed_) {
        pause =
            replayPacingProvider && !replayPacingProvider() ? kFastReplayPause : kSlowReplayPause;
    }
    auto sink = [this](const Event& event) {
        if (replayEventSink) {
            replayEventSink(event);
        } else {
            // After the taps: nothing waiting at a tap can hold the replay up.
            platform_.events->post(event, TapLocation::annotatedSession);
        }
    };
    // Taken out first: a callback below may start something that queues again.
    std::vector<PendingEvent> pending = std::move(pendingEvents_);
    pendingEvents_.clear();
    pendingEventsOverflowed_ = false;
    for (const PendingEvent& item : pending) {
        if (item.isContextBreak) continue;
        if (item.mouseEvent) {
            if (inMask(kClickMask, item.mouseEvent->type) && onContextChanged) onContextChanged();
            sink(*item.mouseEvent);
            continue;
        }
        if (!syntheticSource_) continue;
        Event event = syntheticSource_->makeKeyEvent(item.keyCode, item.keyDown, item.flags);
        if (item.isFlagsChanged) event.type = EventType::flagsChanged;
        event.flags = item.flags;
        sink(event);
        if (pause > 0) dispatch_.clock().sleepFor(pause);
    }
}

void EventTapManager::forceReset(double blockedSeconds) {
    const bool mayReplay = onForceReset ? onForceReset() : true;
    endBlocking();
    if (mayReplay) {
        replayPendingEvents(false);
        return;
    }
    const auto events = static_cast<int64_t>(pendingEvents_.size());
    const auto blockedMs = static_cast<int64_t>(std::llround(blockedSeconds * 1000));
    std::shared_ptr<Telemetry> telemetry = records_.telemetry;
    dispatch_.mainQueue().async([telemetry, events, blockedMs] {
        telemetry->event("watchdog_queue_dropped", {{"events", events}, {"blocked_ms", blockedMs}});
    });
    pendingEvents_.clear();
    pendingEventsOverflowed_ = false;
}

}  // namespace tavix
