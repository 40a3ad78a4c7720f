// The discrete-event core of the simulated dispatch: one thread, virtual time, and one ordered
// set of blocks, each belonging to a lane (a queue or a run loop). Blocks run in order of
// (due time, sequence number), so the same input always gives the same trace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/dispatch/Dispatch.h"

namespace tavix {

// A queue or run loop as the scheduler sees it.
struct SimLane {
    std::string name;
    bool concurrent = false;  // a global queue: its blocks may nest inside each other
    int busy = 0;             // blocks of this lane on the call stack
    bool stopped = false;     // a stopped run loop: its blocks wait for run()
    bool closed = false;      // a destroyed queue: its delayed blocks are dropped
};

// A timer's state, shared with its token.
struct SimTimer {
    Block block;
    double interval = 0;  // 0: one-shot
    bool cancelled = false;
    bool finished = false;  // a one-shot that has fired
    bool running = false;
};

class SimulatedScheduler {
public:
    explicit SimulatedScheduler(double startTime);
    ~SimulatedScheduler();
    SimulatedScheduler(const SimulatedScheduler&) = delete;
    SimulatedScheduler& operator=(const SimulatedScheduler&) = delete;

    double now() const { return now_; }
    double startTime() const { return startTime_; }
    const std::shared_ptr<SimLane>& mainLane() const { return mainLane_; }
    std::shared_ptr<SimLane> makeLane(std::string name, bool concurrent);

    void post(const std::shared_ptr<SimLane>& lane, double delay, Block block);
    std::shared_ptr<SimTimer> postTimer(const std::shared_ptr<SimLane>& lane, double delay,
                                        double interval, Block block);

    // Runs every block due by `deadline` that may run now (its lane neither busy further down
    // the stack nor stopped), then sets the time to the deadline. Returns early, leaving the
    // time at the last block run, as soon as *signal is positive.
    void runUntil(double deadline, const int* signal = nullptr);
    // Runs the lane's blocks that are already due and were queued before this call, then the
    // block itself, inline, as a block of that lane.
    void sync(const std::shared_ptr<SimLane>& lane, Block block);

    // The innermost lane being run is current; with none running, the main lane is.
    bool isCurrent(const SimLane& lane) const;
    std::size_t pendingCount() const;
    // Whether some block could still run at some time (for the wait-forever diagnosis).
    bool hasRunnableBlocks() const;
    // The lanes on the call stack, innermost last, for messages.
    std::string describeStack() const;
    // Drops every pending block, so blocks that hold their own queue free it.
    void clear();

private:
    struct Item {
        double due = 0;
        std::uint64_t seq = 0;
        std::shared_ptr<SimLane> lane;
        Block block;                      // a plain block ...
        std::shared_ptr<SimTimer> timer;  // ... or a timer
    };
    class Frame;
    class ParkedScope;

    static bool firesAfter(const Item& a, const Item& b);
    void push(Item item);
    Item popFirst();
    static bool isDropped(const Item& item);
    static bool mayRunNow(const Item& item);
    void runItem(Item item);

    std::vector<Item> heap_;  // min-heap on (due, seq)
    std::vector<SimLane*> stack_;
    std::vector<const std::vector<Item>*> parkedLists_;  // items set aside by running waits
    std::shared_ptr<SimLane> mainLane_;
    const double startTime_;
    double now_;
    std::uint64_t nextSeq_ = 0;
};

}  // namespace tavix
