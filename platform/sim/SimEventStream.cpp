#include "platform/sim/SimEventStream.h"

#include <algorithm>

namespace tavix {
namespace {

constexpr uint64_t kModifierFlags = EventFlags::alphaShift | EventFlags::shift |
                                    EventFlags::control | EventFlags::alternate |
                                    EventFlags::command | EventFlags::secondaryFn;

constexpr std::size_t kMaxUnicodeUnits = 20;

class SimEventSource : public EventSource {
public:
    explicit SimEventSource(int64_t stateID) : stateID_(stateID) {}
    int64_t stateID() const override { return stateID_; }
    Event makeKeyEvent(uint16_t keyCode, bool down, uint64_t flags) const override {
        Event event;
        event.type = down ? EventType::keyDown : EventType::keyUp;
        event.keyCode = keyCode;
        event.flags = flags;
        event.sourceStateID = stateID_;
        return event;
    }
    // Like the system, an event carries at most 20 UTF-16 units; the rest is cut off.
    Event makeUnicodeEvent(std::u16string text, bool down) const override {
        Event event = makeKeyEvent(KeyCode::unicodeCarrier, down, 0);
        if (text.size() > kMaxUnicodeUnits) text.resize(kMaxUnicodeUnits);
        event.unicodeText = std::move(text);
        return event;
    }

private:
    int64_t stateID_;
};

}  // namespace

// Set at creation except `enabled` and `valid`, which are guarded by the lock.
struct SimEventStream::TapState {
    SimLockRef lock;
    uint64_t serial = 0;
    TapPlacement placement = TapPlacement::headInsert;
    TapOptions options = TapOptions::defaultTap;
    uint64_t mask = 0;
    TapCallback callback;
    RunLoop* runLoop = nullptr;
    bool enabled = true;
    bool valid = true;

    bool listensOnly() const { return options == TapOptions::listenOnly; }
    bool wants(EventType type) const { return valid && enabled && (mask & eventMaskBit(type)); }
};

// One event handed to one intercepting tap, waiting for its answer or its time-out. `settled`
// and `timer` are guarded by the lock.
struct SimEventStream::TapStep {
    std::shared_ptr<TapState> tap;
    Event event;
    bool settled = false;
    SourceToken timer;
};

namespace {

class SimEventTap : public EventTap {
public:
    explicit SimEventTap(std::shared_ptr<SimEventStream::TapState> state)
        : state_(std::move(state)) {}
    // Releasing the last handle removes the tap, as invalidating it does.
    ~SimEventTap() override { invalidate(); }

    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void invalidate() override;
    bool isValid() const override;

private:
    std::shared_ptr<SimEventStream::TapState> state_;
};

void SimEventTap::setEnabled(bool enabled) {
    SimGuard guard(*state_->lock);
    state_->enabled = enabled && state_->valid;
}
bool SimEventTap::isEnabled() const {
    SimGuard guard(*state_->lock);
    return state_->enabled;
}
void SimEventTap::invalidate() {
    SimGuard guard(*state_->lock);
    state_->valid = false;
    state_->enabled = false;
}
bool SimEventTap::isValid() const {
    SimGuard guard(*state_->lock);
    return state_->valid;
}

}  // namespace

SimEventStream::SimEventStream(Dispatch& dispatch, Deliver deliver, SimLockRef lock)
    : dispatch_(dispatch),
      lock_(std::move(lock)),
      life_(std::make_shared<Life>(Life{lock_, true})),
      deliver_(std::move(deliver)),
      windowServer_(dispatch.makeSerialQueue("com.tavix.sim.window-server",
                                             QualityOfService::userInteractive)) {}

SimEventStream::~SimEventStream() {
    close();
}

void SimEventStream::close() {
    SimGuard guard(*lock_);
    life_->open = false;
    queue_.clear();
    flight_.reset();
    // The time-out's block holds the step that holds the timer: break the circle.
    if (step_) step_->timer.reset();
    step_.reset();
}

std::shared_ptr<EventTap> SimEventStream::createTap(TapPlacement placement, TapOptions options,
                                                    uint64_t eventMask, TapCallback callback,
                                                    RunLoop& runLoop) {
    if (!callback) return nullptr;
    TapFilter filter;
    {
        SimGuard guard(*lock_);
        filter = tapFilter_;
    }
    if (filter && !filter(placement, options, eventMask)) return nullptr;
    auto state = std::make_shared<TapState>();
    state->lock = lock_;
    state->placement = placement;
    state->options = options;
    state->mask = eventMask;
    state->callback = std::move(callback);
    state->runLoop = &runLoop;
    SimGuard guard(*lock_);
    state->serial = nextTapSerial_++;
    taps_.push_back(state);
    return std::make_shared<SimEventTap>(std::move(state));
}

std::shared_ptr<EventSource> SimEventStream::createPrivateEventSource() {
    SimGuard guard(*lock_);
    return std::make_shared<SimEventSource>(nextSourceStateID_++);
}

void SimEventStream::post(const Event& event, TapLocation location) {
    enqueue(event, location != TapLocation::annotatedSession);
}

uint64_t SimEventStream::currentHardwareFlags() const {
    SimGuard guard(*lock_);
    return hardwareFlags_;
}

void SimEventStream::postHardware(Event event) {
    event.sourceStateID = kHidSystemStateID;
    SimGuard guard(*lock_);
    if (event.type == EventType::flagsChanged) hardwareFlags_ = event.flags & kModifierFlags;
    enqueue(std::move(event), true);
}

double SimEventStream::tapTimeout() const {
    SimGuard guard(*lock_);
    return tapTimeout_;
}

void SimEventStream::setTapTimeout(double seconds) {
    SimGuard guard(*lock_);
    tapTimeout_ = seconds;
}

void SimEventStream::setTapFilter(TapFilter filter) {
    SimGuard guard(*lock_);
    tapFilter_ = std::move(filter);
}

void SimEventStream::enqueue(Event event, bool throughTaps) {
    SimGuard guard(*lock_);
    if (!life_->open) return;
    event.timestamp = dispatch_.clock().now();
    queue_.emplace_back(std::move(event), throughTaps);
    if (pumpScheduled_) return;
    pumpScheduled_ = true;
    windowServer_->async([life = life_, this] {
        SimGuard guard(*life->lock);
        if (!life->open) return;
        pumpScheduled_ = false;
        pump();
    });
}

std::vector<std::shared_ptr<SimEventStream::TapState>> SimEventStream::orderedTaps() {
    std::erase_if(taps_, [](const auto& tap) { return !tap->valid; });
    auto ordered = taps_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        bool aHead = a->placement == TapPlacement::headInsert;
        bool bHead = b->placement == TapPlacement::headInsert;
        if (aHead != bHead) return aHead;
        return aHead ? a->serial > b->serial : a->serial < b->serial;
    });
    return ordered;
}

void SimEventStream::pump() {
    while (!flight_ && !queue_.empty()) {
        auto [event, throughTaps] = std::move(queue_.front());
        queue_.pop_front();
        flight_ = Flight{std::move(event),
                         throughTaps ? orderedTaps() : std::vector<std::shared_ptr<TapState>>{}, 0};
        advanceFlight();
    }
}

void SimEventStream::advanceFlight() {
    Flight& flight = *flight_;
    while (flight.next < flight.taps.size()) {
        auto tap = flight.taps[flight.next++];
        if (!tap->wants(flight.event.type)) continue;
        if (tap->listensOnly()) {
            tap->runLoop->perform([tap, event = flight.event] {
                {
                    SimGuard guard(*tap->lock);
                    if (!tap->wants(event.type)) return;
                }
                tap->callback(event.type, event);
            });
            continue;
        }
        handOver(tap);
        return;
    }
    Event event = std::move(flight.event);
    flight_.reset();
    deliver_(event);
}

void SimEventStream::handOver(const std::shared_ptr<TapState>& tap) {
    auto step = std::make_shared<TapStep>();
    step->tap = tap;
    step->event = flight_->event;
    step_ = step;
    step->timer = windowServer_->asyncAfter(tapTimeout_, [life = life_, this, step] {
        SimGuard guard(*life->lock);
        if (life->open) timeOut(step);
    });
    tap->runLoop->perform([life = life_, this, step] { runCallback(*life, this, step); });
}

// On the tap's run loop. The callback runs without the lock, so the tap may post events, switch
// itself off or call into the desktop while it decides. The stream is touched only while the
// lock is held and it is still open: it may be gone by the time a block left behind runs.
void SimEventStream::runCallback(Life& life, SimEventStream* stream,
                                 const std::shared_ptr<TapStep>& step) {
    std::unique_lock guard(*life.lock);
    if (!life.open || step->settled) return;  // the system gave up on the tap before it ran
    const auto& tap = step->tap;
    if (!tap->wants(step->event.type)) {
        stream->answer(step, step->event);
        return;
    }
    guard.unlock();
    std::optional<Event> result = tap->callback(step->event.type, step->event);
    guard.lock();
    if (!life.open || step->settled) return;  // answered after its time-out: the answer is void
    stream->answer(step, std::move(result));
}

void SimEventStream::answer(const std::shared_ptr<TapStep>& step, std::optional<Event> result) {
    step->settled = true;
    step->timer.reset();
    if (step_ == step) step_.reset();
    windowServer_->async([life = life_, this, result = std::move(result)] {
        SimGuard guard(*life->lock);
        if (life->open) resume(result);
    });
}

void SimEventStream::timeOut(const std::shared_ptr<TapStep>& step) {
    if (step->settled) return;
    step->settled = true;
    if (step_ == step) step_.reset();
    step->tap->enabled = false;
    notifyDisabled(step->tap, EventType::tapDisabledByTimeout);
    resume(step->event);
}

void SimEventStream::resume(std::optional<Event> result) {
    if (!flight_) return;
    if (result) {
        flight_->event = std::move(*result);
        advanceFlight();
    } else {
        flight_.reset();
    }
    pump();
}

void SimEventStream::notifyDisabled(const std::shared_ptr<TapState>& tap, EventType notice) {
    Event event;
    event.type = notice;
    event.timestamp = dispatch_.clock().now();
    tap->runLoop->perform([tap, event] {
        {
            SimGuard guard(*tap->lock);
            if (!tap->valid) return;
        }
        tap->callback(event.type, event);
    });
}

void SimEventStream::disableTapsByUserInput() {
    SimGuard guard(*lock_);
    for (const auto& tap : taps_) {
        if (!tap->valid || !tap->enabled || tap->listensOnly()) continue;
        tap->enabled = false;
        notifyDisabled(tap, EventType::tapDisabledByUserInput);
    }
}

std::size_t SimEventStream::liveTapCount() const {
    SimGuard guard(*lock_);
    return static_cast<std::size_t>(
        std::count_if(taps_.begin(), taps_.end(), [](const auto& tap) { return tap->valid; }));
}

bool SimEventStream::isIdle() const {
    SimGuard guard(*lock_);
    return queue_.empty() && !flight_;
}

}  // namespace tavix
