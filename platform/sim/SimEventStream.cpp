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
    inbox_.clear();
    tapQueue_.clear();
    held_.clear();
    flight_.reset();
    answer_.reset();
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
        if (!accessibilityTrusted_) return nullptr;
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

bool SimEventStream::isAccessibilityTrusted() {
    SimGuard guard(*lock_);
    return accessibilityTrusted_;
}

void SimEventStream::setAccessibilityTrusted(bool trusted) {
    SimGuard guard(*lock_);
    accessibilityTrusted_ = trusted;
}

void SimEventStream::setTapFilter(TapFilter filter) {
    SimGuard guard(*lock_);
    tapFilter_ = std::move(filter);
}

void SimEventStream::enqueue(Event event, bool throughTaps) {
    SimGuard guard(*lock_);
    if (!life_->open) return;
    event.timestamp = dispatch_.clock().now();
    const bool fromHardware = event.sourceStateID == kHidSystemStateID;
    Posted posted{std::move(event), throughTaps, nextArrival_++, 0};
    if (throughTaps) {
        // Only a program's own posts keep their order with its later posts after the taps; the
        // keyboard is independent of them: a key the user presses while a replay is posted
        // waits at the taps, and the replay does not wait for it.
        if (!fromHardware) lastThroughTaps_ = posted.arrival;
    } else if (lastThroughTaps_ > routed_) {
        posted.waitFor = lastThroughTaps_;  // posted in the same breath: keep the order
    }
    inbox_.push_back(std::move(posted));
    schedulePump();
}

void SimEventStream::schedulePump() {
    if (pumpScheduled_) return;
    pumpScheduled_ = true;
    windowServer_->async([life = life_, this] {
        SimGuard guard(*life->lock);
        if (!life->open) return;
        pumpScheduled_ = false;
        process();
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

// The window server's work, on its queue with the lock held: everything that has arrived (posted
// events and the answer of the tap that has the flight's event) is handled in order of arrival,
// except that events posted after the taps do not wait for the events at the taps.
void SimEventStream::process() {
    while (life_->open) {
        if (!flight_ && !tapQueue_.empty()) {
            flight_ = Flight{std::move(tapQueue_.front()), orderedTaps(), 0};
            tapQueue_.pop_front();
            advanceFlight();
            continue;
        }
        if (releaseHeld()) continue;
        if (answer_ && (inbox_.empty() || answer_->arrival < inbox_.front().arrival)) {
            takeAnswer();
            continue;
        }
        if (inbox_.empty()) break;
        Posted posted = std::move(inbox_.front());
        inbox_.pop_front();
        routed_ = posted.arrival;
        if (!posted.throughTaps) {
            held_.push_back(std::move(posted));
        } else if (flight_ || !tapQueue_.empty()) {
            tapQueue_.push_back(std::move(posted));
        } else {
            flight_ = Flight{std::move(posted), orderedTaps(), 0};
            advanceFlight();
        }
    }
}

// Delivers the first event held after the taps unless something must go before it: a tap's
// answer that came before it was posted, or an event it waits for that is still at the taps.
// Returns whether one was delivered.
bool SimEventStream::releaseHeld() {
    if (held_.empty()) return false;
    const Posted& first = held_.front();
    if (answer_ && answer_->arrival < first.arrival) return false;
    auto oldest = oldestArrivalAtTaps();
    if (oldest && *oldest <= first.waitFor) return false;
    Event event = std::move(held_.front().event);
    held_.pop_front();
    deliver_(event);
    return true;
}

std::optional<uint64_t> SimEventStream::oldestArrivalAtTaps() const {
    if (flight_) return flight_->posted.arrival;
    if (!tapQueue_.empty()) return tapQueue_.front().arrival;
    return std::nullopt;
}

void SimEventStream::takeAnswer() {
    Answer answer = std::move(*answer_);
    answer_.reset();
    if (!flight_) return;
    if (answer.result) {
        flight_->posted.event = std::move(*answer.result);
        advanceFlight();
    } else {
        flight_.reset();
    }
}

void SimEventStream::advanceFlight() {
    Flight& flight = *flight_;
    while (flight.next < flight.taps.size()) {
        auto tap = flight.taps[flight.next++];
        if (!tap->wants(flight.posted.event.type)) continue;
        if (tap->listensOnly()) {
            tap->runLoop->perform([tap, event = flight.posted.event] {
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
    Event event = std::move(flight.posted.event);
    flight_.reset();
    deliver_(event);
}

void SimEventStream::handOver(const std::shared_ptr<TapState>& tap) {
    auto step = std::make_shared<TapStep>();
    step->tap = tap;
    step->event = flight_->posted.event;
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
    answer_ = Answer{std::move(result), nextArrival_++};
    windowServer_->async([life = life_, this] {
        SimGuard guard(*life->lock);
        if (life->open) process();
    });
}

void SimEventStream::timeOut(const std::shared_ptr<TapStep>& step) {
    if (step->settled) return;
    step->settled = true;
    if (step_ == step) step_.reset();
    step->tap->enabled = false;
    notifyDisabled(step->tap, EventType::tapDisabledByTimeout);
    answer_ = Answer{step->event, nextArrival_++};
    process();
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
    return inbox_.empty() && tapQueue_.empty() && held_.empty() && !flight_ && !answer_;
}

}  // namespace tavix
