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

struct SimEventStream::TapState {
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

// One event handed to one intercepting tap, waiting for its answer or its time-out.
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
    state_->enabled = enabled && state_->valid;
}
bool SimEventTap::isEnabled() const {
    return state_->enabled;
}
void SimEventTap::invalidate() {
    state_->valid = false;
    state_->enabled = false;
}
bool SimEventTap::isValid() const {
    return state_->valid;
}

}  // namespace

SimEventStream::SimEventStream(SimulatedDispatch& dispatch, Deliver deliver)
    : dispatch_(dispatch),
      deliver_(std::move(deliver)),
      windowServer_(dispatch.makeSerialQueue("com.tavix.sim.window-server",
                                             QualityOfService::userInteractive)) {}

SimEventStream::~SimEventStream() = default;

std::shared_ptr<EventTap> SimEventStream::createTap(TapPlacement placement, TapOptions options,
                                                    uint64_t eventMask, TapCallback callback,
                                                    RunLoop& runLoop) {
    if (!callback) return nullptr;
    if (tapFilter_ && !tapFilter_(placement, options, eventMask)) return nullptr;
    auto state = std::make_shared<TapState>();
    state->serial = nextTapSerial_++;
    state->placement = placement;
    state->options = options;
    state->mask = eventMask;
    state->callback = std::move(callback);
    state->runLoop = &runLoop;
    taps_.push_back(state);
    return std::make_shared<SimEventTap>(std::move(state));
}

std::shared_ptr<EventSource> SimEventStream::createPrivateEventSource() {
    return std::make_shared<SimEventSource>(nextSourceStateID_++);
}

void SimEventStream::post(const Event& event, TapLocation location) {
    enqueue(event, location != TapLocation::annotatedSession);
}

void SimEventStream::postHardware(Event event) {
    event.sourceStateID = kHidSystemStateID;
    if (event.type == EventType::flagsChanged) hardwareFlags_ = event.flags & kModifierFlags;
    enqueue(std::move(event), true);
}

void SimEventStream::enqueue(Event event, bool throughTaps) {
    event.timestamp = dispatch_.clock().now();
    queue_.emplace_back(std::move(event), throughTaps);
    if (pumpScheduled_) return;
    pumpScheduled_ = true;
    std::weak_ptr<int> alive = lifetime_;
    windowServer_->async([this, alive] {
        if (alive.expired()) return;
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
                if (tap->wants(event.type)) tap->callback(event.type, event);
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
    std::weak_ptr<int> alive = lifetime_;
    step->timer = windowServer_->asyncAfter(tapTimeout_, [this, alive, step] {
        if (!alive.expired()) timeOut(step);
    });
    tap->runLoop->perform([this, alive, step] {
        if (!alive.expired()) runCallback(step);
    });
}

void SimEventStream::runCallback(const std::shared_ptr<TapStep>& step) {
    if (step->settled) return;  // the system gave up on the tap before it could run
    const auto& tap = step->tap;
    if (!tap->wants(step->event.type)) {
        settle(step, step->event);
        return;
    }
    std::optional<Event> result = tap->callback(step->event.type, step->event);
    if (step->settled) return;  // answered after its time-out: the answer is void
    settle(step, std::move(result));
}

void SimEventStream::settle(const std::shared_ptr<TapStep>& step, std::optional<Event> result) {
    step->settled = true;
    step->timer.reset();
    std::weak_ptr<int> alive = lifetime_;
    windowServer_->async([this, alive, result = std::move(result)] {
        if (!alive.expired()) resume(result);
    });
}

void SimEventStream::timeOut(const std::shared_ptr<TapStep>& step) {
    if (step->settled) return;
    step->settled = true;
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
        if (tap->valid) tap->callback(event.type, event);
    });
}

void SimEventStream::disableTapsByUserInput() {
    for (const auto& tap : taps_) {
        if (!tap->valid || !tap->enabled || tap->listensOnly()) continue;
        tap->enabled = false;
        notifyDisabled(tap, EventType::tapDisabledByUserInput);
    }
}

std::size_t SimEventStream::liveTapCount() const {
    return static_cast<std::size_t>(
        std::count_if(taps_.begin(), taps_.end(), [](const auto& tap) { return tap->valid; }));
}

}  // namespace tavix
