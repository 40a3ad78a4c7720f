// The session event stream of the simulated desktop (the EventTapService port).
//
// Every event enters a queue owned by the window server (a lane of its own) and is taken from
// it in the order it was posted. An event posted at `hid` or `session` goes through the taps
// (all taps are session taps here), one event at a time, so that stretch of the stream stays in
// order:
//   - head-inserted taps first (the newest at the very head), then the tail-appended ones in
//     creation order; a tap sees only the types in its mask;
//   - an intercepting tap's callback runs on the tap's run loop (by performing there) and the
//     window server waits for its answer: the event passes (possibly changed) or is swallowed;
//   - a listen-only tap gets a copy on its run loop and the stream does not wait for it;
//   - what survives reaches the desktop (`deliver`), which hands it to the focused field.
// An event posted at `annotatedSession` skips the taps and is not held behind events still at
// a tap (handed to one, or queued behind the one that is): it reaches the desktop at once, while
// an event ahead of it may still wait for a slow tap. Such events keep their order among
// themselves, and one that a tap passed on before it was posted reaches the desktop before it.
// Events posted in one breath keep their order, though: an event posted after the taps waits
// for those posted before it that the window server had not yet taken when it was posted (in
// virtual time: posted at the same moment, before the window server ran). Posting never runs a
// callback inline.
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
    bool isAccessibilityTrusted() override;

    // An event from the keyboard or the mouse (source state id 0), entering before every tap.
    // Modifier events update currentHardwareFlags() as they enter.
    void postHardware(Event event);

    double tapTimeout() const;
    void setTapTimeout(double seconds);
    // Without a filter every tap may be created.
    void setTapFilter(TapFilter filter);
    // The user grants or revokes the Accessibility permission (granted at first). Without it
    // no tap can be created; taps already made keep running, as the system's do.
    void setAccessibilityTrusted(bool trusted);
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
    struct Posted {
        Event event;
        bool throughTaps = true;
        uint64_t arrival = 0;  // order of arrival at the window server (posts and answers)
        // After the taps: the last event through the taps that it waits for (0: none).
        uint64_t waitFor = 0;
    };
    struct Flight {
        Posted posted;
        std::vector<std::shared_ptr<TapState>> taps;
        std::size_t next = 0;
    };
    // The answer to the event at a tap (the event to pass on, or none when swallowed), waiting
    // for the window server.
    struct Answer {
        std::optional<Event> result;
        uint64_t arrival = 0;
    };
    // What blocks left on other threads hold: the lock, and whether the stream still exists.
    struct Life {
        SimLockRef lock;
        bool open = true;
    };

    void enqueue(Event event, bool throughTaps);
    void schedulePump();
    void process();
    bool releaseHeld();
    void takeAnswer();
    void advanceFlight();
    void handOver(const std::shared_ptr<TapState>& tap);
    static void runCallback(Life& life, SimEventStream* stream,
                            const std::shared_ptr<TapStep>& step);
    void answer(const std::shared_ptr<TapStep>& step, std::optional<Event> result);
    void timeOut(const std::shared_ptr<TapStep>& step);
    void notifyDisabled(const std::shared_ptr<TapState>& tap, EventType notice);
    std::vector<std::shared_ptr<TapState>> orderedTaps();
    std::optional<uint64_t> oldestArrivalAtTaps() const;

    Dispatch& dispatch_;
    const SimLockRef lock_;
    const std::shared_ptr<Life> life_;
    Deliver deliver_;
    std::shared_ptr<DispatchQueue> windowServer_;
    std::vector<std::shared_ptr<TapState>> taps_;
    std::deque<Posted> inbox_;     // posted, not yet taken by the window server
    std::deque<Posted> tapQueue_;  // waiting for the event at the taps
    std::optional<Flight> flight_;
    std::optional<Answer> answer_;
    std::shared_ptr<TapStep> step_;  // the flight's event at an intercepting tap
    std::deque<Posted> held_;        // posted after the taps, waiting for events posted before them
    bool pumpScheduled_ = false;
    uint64_t nextArrival_ = 1;
    uint64_t lastThroughTaps_ = 0;  // arrival of the last event posted through the taps
    uint64_t routed_ = 0;           // arrival of the last event taken from the inbox
    uint64_t nextTapSerial_ = 1;
    int64_t nextSourceStateID_ = 100;
    uint64_t hardwareFlags_ = 0;
    double tapTimeout_ = 1.0;
    TapFilter tapFilter_;
    bool accessibilityTrusted_ = true;
};

}  // namespace tavix
