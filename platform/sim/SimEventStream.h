// The session event stream of the simulated desktop (the EventTapService port).
//
// Every event enters a queue owned by the window server (a lane of its own) and is routed one
// at a time, so the stream stays in order:
//   - through the taps, head-inserted ones first (the newest at the very head), then the
//     tail-appended ones in creation order; a tap sees only the types in its mask;
//   - an intercepting tap's callback runs on the tap's run loop (by performing there) and the
//     window server waits for its answer: the event passes (possibly changed) or is swallowed;
//   - a listen-only tap gets a copy on its run loop and the stream does not wait for it;
//   - what survives reaches the desktop (`deliver`), which hands it to the focused field.
// Posting at `hid` or `session` enters before every tap (all taps are session taps here);
// posting at `annotatedSession` skips them. Posting never runs a callback inline.
//
// Time-outs: when an intercepting tap has not answered `tapTimeout()` seconds (on the dispatch
// clock: virtual or real) after the event was handed to it, the system disables the tap, the
// event goes on unchanged, a late answer is ignored, and the tap's callback later receives an
// event of type tapDisabledByTimeout. A busy run loop counts against the tap like a slow
// callback. Disabled notices reach a tap whatever its mask.
//
// Threads: every method may be called from any thread, and so may the taps' methods
// (setEnabled, isEnabled, invalidate — also from a tap's own callback). The state is guarded by
// the desktop's lock, which is never held while a tap callback runs.
//
// A tap lives until it is invalidated or its last handle is released. Its run loop must outlive
// it: invalidate the tap (on its loop) before the loop goes away.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/EventTap.h"
#include "platform/sim/SimLock.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class SimEventStream : public EventTapService {
public:
    // Called on the window server's queue, with the desktop's lock held.
    using Deliver = std::function<void(const Event&)>;
    // Answers whether the system lets the process create this tap.
    using TapFilter = std::function<bool(TapPlacement, TapOptions, uint64_t eventMask)>;

    SimEventStream(Dispatch& dispatch, Deliver deliver, SimLockRef lock = makeSimLock());
    ~SimEventStream() override;

    std::shared_ptr<EventTap> createTap(TapPlacement placement, TapOptions options,
                                        uint64_t eventMask, TapCallback callback,
                                        RunLoop& runLoop) override;
    std::shared_ptr<EventSource> createPrivateEventSource() override;
    void post(const Event& event, TapLocation location) override;
    uint64_t currentHardwareFlags() const override;

    // An event from the keyboard or the mouse (source state id 0), entering before every tap.
    // Modifier events update currentHardwareFlags() as they enter.
    void postHardware(Event event);

    double tapTimeout() const;
    void setTapTimeout(double seconds);
    // Without a filter every tap may be created.
    void setTapFilter(TapFilter filter);
    // The system disables every enabled intercepting tap for user input; each is told with an
    // event of type tapDisabledByUserInput.
    void disableTapsByUserInput();
    // Taps created and neither invalidated nor released.
    std::size_t liveTapCount() const;
    // Nothing queued and nothing on its way through the taps.
    bool isIdle() const;
    // Stops the stream for good: what is queued or at a tap is dropped, blocks still waiting on
    // other threads do nothing, and nothing reaches `deliver` after close() returns. The owner
    // calls it before the state that `deliver` touches goes away.
    void close();

    struct TapState;
    struct TapStep;

private:
    struct Flight {
        Event event;
        std::vector<std::shared_ptr<TapState>> taps;
        std::size_t next = 0;
    };
    // What blocks left on other threads hold: the lock, and whether the stream still exists.
    struct Life {
        SimLockRef lock;
        bool open = true;
    };

    void enqueue(Event event, bool throughTaps);
    void pump();
    void advanceFlight();
    void handOver(const std::shared_ptr<TapState>& tap);
    static void runCallback(Life& life, SimEventStream* stream,
                            const std::shared_ptr<TapStep>& step);
    void answer(const std::shared_ptr<TapStep>& step, std::optional<Event> result);
    void timeOut(const std::shared_ptr<TapStep>& step);
    void resume(std::optional<Event> result);
    void notifyDisabled(const std::shared_ptr<TapState>& tap, EventType notice);
    std::vector<std::shared_ptr<TapState>> orderedTaps();

    Dispatch& dispatch_;
    const SimLockRef lock_;
    const std::shared_ptr<Life> life_;
    Deliver deliver_;
    std::shared_ptr<DispatchQueue> windowServer_;
    std::vector<std::shared_ptr<TapState>> taps_;
    std::deque<std::pair<Event, bool>> queue_;
    std::optional<Flight> flight_;
    std::shared_ptr<TapStep> step_;  // the flight's event at an intercepting tap
    bool pumpScheduled_ = false;
    uint64_t nextTapSerial_ = 1;
    int64_t nextSourceStateID_ = 100;
    uint64_t hardwareFlags_ = 0;
    double tapTimeout_ = 1.0;
    TapFilter tapFilter_;
};

}  // namespace tavix
