#include "input/TapHost.h"

#include <cmath>
#include <stdexcept>

#include "records/IncidentLog.h"
#include "support/Log.h"
#include "support/WeakCall.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {
namespace {

constexpr uint64_t kKeyMask = eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp) |
                              eventMaskBit(EventType::flagsChanged);
constexpr uint64_t kClickMask = eventMaskBit(EventType::leftMouseDown) |
                                eventMaskBit(EventType::rightMouseDown) |
                                eventMaskBit(EventType::otherMouseDown);
constexpr uint64_t kMouseMask =
    kClickMask | eventMaskBit(EventType::leftMouseUp) | eventMaskBit(EventType::rightMouseUp) |
    eventMaskBit(EventType::otherMouseUp) | eventMaskBit(EventType::leftMouseDragged) |
    eventMaskBit(EventType::rightMouseDragged) | eventMaskBit(EventType::otherMouseDragged);

bool inMask(uint64_t mask, EventType type) {
    return (mask & eventMaskBit(type)) != 0;
}

bool isKeyType(EventType type) {
    return type == EventType::keyDown || type == EventType::keyUp ||
           type == EventType::flagsChanged;
}

}  // namespace

std::shared_ptr<TapHost> TapHost::create(const Platform& platform,
                                         std::shared_ptr<EventSource> syntheticSource,
                                         std::shared_ptr<IncidentLog> incidents) {
    return std::make_shared<TapHost>(Passkey{}, platform, std::move(syntheticSource),
                                     std::move(incidents));
}

TapHost::TapHost(Passkey, const Platform& platform, std::shared_ptr<EventSource> syntheticSource,
                 std::shared_ptr<IncidentLog> incidents)
    : platform_(platform),
      syntheticSource_(std::move(syntheticSource)),
      incidents_(std::move(incidents)) {
    if (!platform_.dispatch || !platform_.events || !incidents_) {
        throw std::invalid_argument("TapHost needs dispatch, events and an incident log");
    }
}

TapHost::~TapHost() {
    stop();
}

bool TapHost::start() {
    if (isRunning()) return true;
    Dispatch& dispatch = *platform_.dispatch;
    std::shared_ptr<RunLoop> loop =
        dispatch.startThread("com.tavix.event-tap", QualityOfService::userInteractive);
    std::weak_ptr<TapHost> weak = weak_from_this();
    tap_ = platform_.events->createTap(
        TapPlacement::headInsert, TapOptions::defaultTap, kKeyMask | kMouseMask,
        [weak](EventType type, const Event& event) -> std::optional<Event> {
            auto self = weak.lock();
            return self ? self->route(type, event) : std::optional<Event>(event);
        },
        *loop);
    if (!tap_) {
        log::error(LogCategory::tap, "Failed to create event tap");
        loop->stop();
        dispatch.joinThread(*loop);
        return false;
    }
    bool locked = platform_.screenLock && platform_.screenLock->isLocked();
    if (platform_.screenLock) {
        lockSubscription_ = platform_.screenLock->onScreenLockChanged(
            weakCall(weak, [](TapHost& self, bool isLocked) {
                std::lock_guard lock(self.lock_);
                self.screenLocked_ = isLocked;
            }));
    }
    std::lock_guard lock(lock_);
    runLoop_ = std::move(loop);
    screenLocked_ = locked;
    return true;
}

void TapHost::stop() {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(lock_);
        loop = std::move(runLoop_);
        runLoop_.reset();
        blockActive_ = false;
        guardArmed_ = false;
    }
    lockSubscription_.reset();
    if (tap_) {
        tap_->invalidate();
        tap_.reset();
    }
    if (loop) {
        loop->stop();
        platform_.dispatch->joinThread(*loop);
    }
}

bool TapHost::isRunning() const {
    std::lock_guard lock(lock_);
    return runLoop_ != nullptr;
}

std::shared_ptr<RunLoop> TapHost::runLoop() const {
    std::lock_guard lock(lock_);
    return runLoop_;
}

bool TapHost::isScreenLocked() const {
    std::lock_guard lock(lock_);
    return screenLocked_;
}

uint64_t TapHost::blockID() const {
    std::lock_guard lock(lock_);
    return blockID_;
}

std::optional<Event> TapHost::route(EventType type, const Event& event) {
    if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
        // Recovery beyond this (quarantine, back-off) belongs to the full tap manager.
        log::error(LogCategory::tap, "event tap disabled ({}); enabling it again",
                   type == EventType::tapDisabledByTimeout ? "timeout" : "user input");
        if (tap_) tap_->setEnabled(true);
        return event;
    }
    if (isScreenLocked()) return event;
    if (isSecureInputActive && isSecureInputActive()) return event;
    if (syntheticSource_ && event.sourceStateID == syntheticSource_->stateID()) return event;
    const bool isMouse = inMask(kMouseMask, type);
    if (isMouse && event.sourceUserData == kReplayTag) return event;
    if (isBlocking_) return routeDuringBlock(type, event);
    if (isMouse) {
        if (inMask(kClickMask, type) && onContextChanged) onContextChanged();
        return event;
    }
    if (!onKeyEvent) return event;
    return onKeyEvent(event, type);
}

std::optional<Event> TapHost::routeDuringBlock(EventType type, const Event& event) {
    const double elapsed = platform_.dispatch->clock().now() - blockingStartTime_;
    if (elapsed > maxBlockingDuration_) {
        log::error(LogCategory::tap, "Blocking watchdog triggered after {:.1f}s — force-resetting",
                   elapsed);
        incidents_->record(IncidentLog::Kind::blockingWatchdog,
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

void TapHost::holdKey(EventType type, const Event& event) {
    if (!pendingEventsOverflowed_) {
        std::size_t keys = 0;
        for (const PendingEvent& pending : pendingEvents_) keys += pending.isKeyRecord() ? 1 : 0;
        if (keys >= kNormalPendingEvents) {
            pendingEventsOverflowed_ = true;
            incidents_->record(IncidentLog::Kind::pendingOverflow,
                               {{"pending", static_cast<int64_t>(pendingEvents_.size())}});
            if (onPendingEventsOverflow) onPendingEventsOverflow();
        }
    }
    PendingEvent record;
    record.keyCode = event.keyCode;
    record.keyDown = type == EventType::keyDown;
    record.flags = event.flags;
    record.isFlagsChanged = type == EventType::flagsChanged;
    record.text = event.unicodeText.substr(0, 8);
    pendingEvents_.push_back(std::move(record));
}

void TapHost::beginBlocking(double maxDuration) {
    maxBlockingDuration_ = maxDuration;
    const bool wasBlocking = isBlocking_;
    isBlocking_ = true;
    blockingStartTime_ = platform_.dispatch->clock().now();
    if (wasBlocking) return;
    std::lock_guard lock(lock_);
    ++blockID_;
    blockActive_ = true;
}

void TapHost::endBlocking() {
    const bool wasBlocking = isBlocking_;
    isBlocking_ = false;
    if (wasBlocking) disarmGuard();
}

bool TapHost::armGuard() {
    std::lock_guard lock(lock_);
    if (!blockActive_ || !runLoop_) return false;
    guardArmed_ = true;
    return true;
}

void TapHost::disarmGuard() {
    std::lock_guard lock(lock_);
    blockActive_ = false;
    guardArmed_ = false;
}

void TapHost::replayPendingEvents(bool paced) {
    double pause = 0;
    if (paced && !pendingEventsOverflowed_) {
        pause =
            replayPacingProvider && !replayPacingProvider() ? kFastReplayPause : kSlowReplayPause;
    }
    auto sink = [this](const Event& event) {
        if (replayEventSink) {
            replayEventSink(event);
        } else {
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
        if (pause > 0) platform_.dispatch->clock().sleepFor(pause);
    }
}

void TapHost::forceReset(double blockedSeconds) {
    const bool mayReplay = onForceReset ? onForceReset() : true;
    endBlocking();
    if (mayReplay) {
        replayPendingEvents(false);
        return;
    }
    incidents_->record(IncidentLog::Kind::queueDropped,
                       {{"events", static_cast<int64_t>(pendingEvents_.size())},
                        {"blocked_ms", static_cast<int64_t>(std::llround(blockedSeconds * 1000))}});
    pendingEvents_.clear();
    pendingEventsOverflowed_ = false;
}

}  // namespace tavix
