// Start and stop, installation of the tap set, the timed callback and the order in which an
// event is routed, the listen-only observer, screen lock and the HID watchdog's requests.
#include "input/EventTapManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "records/IncidentLog.h"
#include "support/Log.h"
#include "support/WeakCall.h"

namespace tavix {
namespace {

bool inMask(uint64_t mask, EventType type) {
    return (mask & eventMaskBit(type)) != 0;
}

bool isDisabledNotice(EventType type) {
    return type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput;
}

}  // namespace

std::shared_ptr<EventTapManager> EventTapManager::create(Dependencies dependencies) {
    if (!dependencies.platform.dispatch || !dependencies.platform.events ||
        !dependencies.records.isComplete() || !dependencies.secureInput) {
        throw std::invalid_argument(
            "EventTapManager needs dispatch, events, records and the secure-input monitor");
    }
    return std::make_shared<EventTapManager>(Passkey{}, std::move(dependencies));
}

EventTapManager::EventTapManager(Passkey, Dependencies dependencies)
    : platform_(dependencies.platform),
      dispatch_(*platform_.dispatch),
      syntheticSource_(std::move(dependencies.syntheticSource)),
      records_(std::move(dependencies.records)),
      secureInput_(std::move(dependencies.secureInput)),
      watchdogEnabled_(std::move(dependencies.watchdogEnabled)),
      healthQueue_(dispatch_.makeSerialQueue("com.tavix.tap-health", QualityOfService::utility)),
      launchedAt_(dispatch_.clock().now()) {}

EventTapManager::~EventTapManager() {
    stop();
}

std::string EventTapManager::eventTypeName(EventType type) {
    switch (type) {
        case EventType::keyDown:
            return "keyDown";
        case EventType::keyUp:
            return "keyUp";
        case EventType::flagsChanged:
            return "flagsChanged";
        case EventType::tapDisabledByTimeout:
            return "tapDisabledByTimeout";
        case EventType::tapDisabledByUserInput:
            return "tapDisabledByUserInput";
        default:
            return "type" + std::to_string(static_cast<uint32_t>(type));
    }
}

// --- Start and stop ------------------------------------------------------------------------

bool EventTapManager::start() {
    if (tapRunLoop_) return true;
    if (platform_.textAccess && !platform_.textAccess->isProcessTrusted(true)) {
        log::error(LogCategory::tap, "Accessibility permissions required");
        return false;
    }
    std::shared_ptr<RunLoop> loop =
        dispatch_.startThread("com.tavix.event-tap", QualityOfService::userInteractive);
    // The installation runs on the tap thread; the main thread waits for its answer.
    std::shared_ptr<Semaphore> installed = dispatch_.makeSemaphore(0);
    auto succeeded = std::make_shared<bool>(false);
    {
        std::lock_guard guard(lock_);
        tapRunLoop_ = loop;
    }
    std::weak_ptr<EventTapManager> weak = weak_from_this();
    loop->perform([weak, installed, succeeded, loop] {
        if (auto self = weak.lock()) {
            self->isQuarantined_ = false;
            *succeeded = self->installTapSet();
            if (*succeeded) {
                std::lock_guard guard(self->lock_);
                self->shared_.runLoop = loop;
            }
        }
        installed->signal();
    });
    installed->wait(-1);
    if (!*succeeded) {
        {
            std::lock_guard guard(lock_);
            tapRunLoop_.reset();
        }
        loop->stop();
        dispatch_.joinThread(*loop);
        return false;
    }

    // The 2-second health check on its own queue.
    healthTimer_ = scheduleRepeating(
        *healthQueue_, kHealthInterval, kHealthInterval,
        weakCall(weak, [](EventTapManager& self) { self.checkTapHealth("healthcheck"); }));
    // The 2-second secure-input refresh on the main thread, while the screen is not locked.
    secureInputTimer_ = dispatch_.mainRunLoop().addTimer(kHealthInterval, kHealthInterval,
                                                         weakCall(weak, [](EventTapManager& self) {
                                                             if (!self.isScreenLocked())
                                                                 self.secureInput_->refresh();
                                                         }));
    if (platform_.screenLock) {
        lockSubscription_ = platform_.screenLock->onScreenLockChanged(weakCall(
            weak, [](EventTapManager& self, bool locked) { self.screenLockChanged(locked); }));
    }
    if (platform_.hid && watchdogEnabled_ && watchdogEnabled_()) {
        auto watchdog = std::make_unique<InputMonitorWatchdog>(
            dispatch_, *platform_.hid,
            weakCall(weak, [](EventTapManager& self) { self.requestHidCheck(); }));
        if (watchdog->start()) watchdog_ = std::move(watchdog);
    }
    return true;
}

void EventTapManager::stop() {
    if (watchdog_) {
        watchdog_->stop();
        watchdog_.reset();
    }
    secureInputTimer_.reset();
    lockSubscription_.reset();
    healthTimer_.reset();
    std::shared_ptr<RunLoop> loop;
    std::shared_ptr<EventTap> keyboard;
    std::shared_ptr<EventTap> listen;
    std::shared_ptr<EventTap> guardTap;
    {
        std::lock_guard guard(lock_);
        keyboard = std::move(shared_.tap);
        listen = std::move(shared_.listenTap);
        guardTap = std::move(shared_.guardTap);
        shared_.tap.reset();
        shared_.listenTap.reset();
        shared_.guardTap.reset();
        shared_.runLoop.reset();
        shared_.guardArmed = false;
        shared_.blockActive = false;
        shared_.quarantined = false;
        shared_.reinstallPending = false;
        loop = std::move(tapRunLoop_);
        tapRunLoop_.reset();
    }
    if (!loop) return;
    // The taps are torn down on their own thread, after the callback that may be running, and
    // the thread ends there.
    std::shared_ptr<IncidentLog> incidents = records_.incidents;
    std::shared_ptr<RunLoop> stopped = loop;
    loop->perform([keyboard, listen, guardTap, stopped, incidents] {
        if (keyboard) keyboard->setEnabled(false);
        if (listen) listen->invalidate();
        if (guardTap) guardTap->invalidate();
        if (keyboard) keyboard->invalidate();
        incidents->record(IncidentLog::Kind::tapStopped);
        stopped->stop();
    });
    dispatch_.joinThread(*loop);
    eventTap_.reset();
    listenTap_.reset();
    isQuarantined_ = false;
}

bool EventTapManager::isRunning() const {
    std::lock_guard guard(lock_);
    return tapRunLoop_ != nullptr;
}

std::shared_ptr<RunLoop> EventTapManager::runLoop() const {
    std::lock_guard guard(lock_);
    return tapRunLoop_;
}

void EventTapManager::performOnTapThread(Block block) {
    std::shared_ptr<RunLoop> loop = runLoop();
    if (!loop || loop->isCurrent()) {
        block();
        return;
    }
    loop->perform(std::move(block));
}

bool EventTapManager::isScreenLocked() const {
    std::lock_guard guard(lock_);
    return shared_.screenLocked;
}

bool EventTapManager::isChargeable() const {
    return !isScreenLocked() && !secureInputActive();
}

int EventTapManager::tapGeneration() const {
    std::lock_guard guard(lock_);
    return shared_.tapGeneration;
}

bool EventTapManager::isQuarantined() const {
    std::lock_guard guard(lock_);
    return shared_.quarantined;
}

EventTapManager::DisableCause EventTapManager::disableCause() const {
    std::lock_guard guard(lock_);
    return shared_.disableCause;
}

bool EventTapManager::isGuardArmed() const {
    std::lock_guard guard(lock_);
    return shared_.guardArmed;
}

uint64_t EventTapManager::blockID() const {
    std::lock_guard guard(lock_);
    return shared_.blockID;
}

std::pair<bool, bool> EventTapManager::pausedIndicator() const {
    std::lock_guard guard(lock_);
    return {shared_.pausedIndicatorShown, shared_.pausedIndicatorLatched};
}

// --- The tap set ---------------------------------------------------------------------------

bool EventTapManager::installTapSet() {
    std::shared_ptr<RunLoop> loop = runLoop();
    if (!loop) return false;
    std::weak_ptr<EventTapManager> weak = weak_from_this();
    // A callback that finds the manager gone passes the event unchanged.
    std::shared_ptr<EventTap> keyboard = platform_.events->createTap(
        TapPlacement::headInsert, TapOptions::defaultTap, kKeyboardMask,
        [weak](EventType type, const Event& event) -> std::optional<Event> {
            auto self = weak.lock();
            return self ? self->timedCallback(type, event) : std::optional<Event>(event);
        },
        *loop);
    if (!keyboard) {
        log::error(LogCategory::tap, "Failed to create event tap");
        return false;
    }
    keyboard->setEnabled(true);
    eventTap_ = keyboard;
    std::shared_ptr<EventTap> listen = platform_.events->createTap(
        TapPlacement::tailAppend, TapOptions::listenOnly, kClickMask,
        [weak](EventType type, const Event& event) -> std::optional<Event> {
            if (auto self = weak.lock()) self->handleListenEvent(type, event);
            return event;
        },
        *loop);
    if (!listen) log::error(LogCategory::tap, "Failed to create the listen-only mouse observer");
    listenTap_ = listen;
    int generation = 0;
    {
        std::lock_guard guard(lock_);
        generation = ++shared_.tapGeneration;
        shared_.tap = keyboard;
        shared_.listenTap = listen;
        shared_.disableCause = DisableCause::none;
    }
    incidents().record(IncidentLog::Kind::tapStarted,
                       {{"generation", generation}, {"mouse_observer", listen != nullptr}});
    return true;
}

// --- Callbacks -----------------------------------------------------------------------------

std::optional<Event> EventTapManager::timedCallback(EventType type, const Event& event) {
    const double started = now();
    lastHandlerMs_ = 0;
    std::optional<Event> result = route(type, event, started);
    const double milliseconds = (now() - started) * 1000.0;
    if (!isDisabledNotice(type)) recordCallbackDuration(milliseconds);
    if (milliseconds >= kSlowCallbackMs &&
        started - lastSlowCallbackReport_ > kSlowCallbackReportInterval) {
        lastSlowCallbackReport_ = started;
        std::map<std::string, double> segments;
        if (handlerSegmentsProvider) segments = handlerSegmentsProvider();
        telemetry().tapCallbackSlow(eventTypeName(type), segments, milliseconds, lastHandlerMs_);
    }
    return result;
}

void EventTapManager::recordCallbackDuration(double milliseconds) {
    recentCallbackMs_[recentCallbackTotal_ % kCallbackRing] = milliseconds;
    ++recentCallbackTotal_;
}

std::optional<Telemetry::CallbackStats> EventTapManager::callbackStats() const {
    const std::size_t n = std::min(kCallbackRing, recentCallbackTotal_);
    if (n < 1) return std::nullopt;
    std::array<double, kCallbackRing> sorted = recentCallbackMs_;
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
    auto at = [&](double share) {
        const auto index = static_cast<std::size_t>(share * static_cast<double>(n));
        return sorted[std::min(n - 1, index)];
    };
    Telemetry::CallbackStats stats;
    stats.sampleCount = static_cast<int>(n);
    stats.p50Ms = at(0.5);
    stats.p95Ms = at(0.95);
    stats.maxMs = sorted[n - 1];
    return stats;
}

std::optional<Event> EventTapManager::route(EventType type, const Event& event, double now) {
    if (isQuarantined_) return event;
    const bool locked = isScreenLocked();
    const bool secure = secureInputActive();
    if (type == EventType::tapDisabledByTimeout) {
        handleTimeout();
        return event;
    }
    if (type == EventType::tapDisabledByUserInput) {
        handleUserInputDisable();
        return event;
    }
    // No hotkey and no pipeline while the screen is locked or a password is being typed.
    if (locked || secure) {
        if (type == EventType::keyDown) {
            // Whether the last of them left a word open, whose rest the pipeline must not take
            // for a word of its own.
            const uint16_t key = event.keyCode;
            unseenKeys_ = !(key == KeyCode::space || key == KeyCode::returnKey ||
                            key == KeyCode::tab || key == KeyCode::keypadEnter);
            keysTypedElsewhere_ = true;
        }
        return event;
    }
    if (syntheticSource_ && event.sourceStateID == syntheticSource_->stateID()) return event;
    const bool isMouse = inMask(kMouseMask, type);
    if (isMouse && event.sourceUserData == kReplayTag) return event;
    if (isBlocking_) return routeDuringBlock(type, event, now);
    if (isMouse) return event;
    if (hotkeys_.handle(hotkeyMode(), type, event, now)) {
        dispatch_.mainQueue().async(weakCall(weak_from_this(), [](EventTapManager& self) {
            if (self.onHotkeyPressed) self.onHotkeyPressed();
        }));
        return std::nullopt;
    }
    if (!onKeyEvent) return event;
    // Keys went by that the pipeline never saw: the word it holds is not what is on screen.
    if (unseenKeys_) {
        unseenKeys_ = false;
        keysTypedElsewhere_ = false;
        if (onKeysMissed) {
            onKeysMissed();
        } else if (onContextChanged) {
            onContextChanged();
        }
    } else if (keysTypedElsewhere_) {
        // Keys typed into a password prompt or the lock screen, the last of them ending a word:
        // the word the pipeline holds is over, and the next key starts a new one.
        keysTypedElsewhere_ = false;
        if (onContextChanged) onContextChanged();
    }
    const double handlerStarted = this->now();
    std::optional<Event> result = onKeyEvent(event, type);
    lastHandlerMs_ = (this->now() - handlerStarted) * 1000.0;
    return result;
}

void EventTapManager::handleListenEvent(EventType type, const Event& event) {
    if (isQuarantined_ || !inMask(kClickMask, type) || event.sourceUserData == kReplayTag) return;
    if (!isBlocking_) {
        if (onContextChanged) onContextChanged();
        return;
    }
    handleClickDuringBlock();
}

// --- Screen lock and the HID watchdog ------------------------------------------------------

void EventTapManager::screenLockChanged(bool locked) {
    {
        std::lock_guard guard(lock_);
        if (shared_.screenLocked == locked) return;
        shared_.screenLocked = locked;
    }
    telemetry().event("screen_lock", {{"active", locked}});
    if (onScreenLockChanged) onScreenLockChanged(locked);
    healthQueue_->async(weakCall(weak_from_this(), [locked](EventTapManager& self) {
        if (locked) {
            self.disableForScreenLock();
        } else {
            self.checkTapHealth("unlock");
        }
    }));
}

void EventTapManager::requestHidCheck() {
    {
        std::lock_guard guard(lock_);
        if (shared_.iohidCheckQueued) return;
        shared_.iohidCheckQueued = true;
    }
    healthQueue_->async(weakCall(weak_from_this(), [](EventTapManager& self) {
        {
            std::lock_guard guard(self.lock_);
            self.shared_.iohidCheckQueued = false;
        }
        self.checkTapHealth("iohid");
    }));
}

}  // namespace tavix
