// A thread's event loop on real threads: blocks in FIFO order, timers on steady_clock and
// descriptor sources, all waited for with one ppoll() that an eventfd wakes.
#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/dispatch/Dispatch.h"

namespace tavix {

class RealRunLoop final : public RunLoop, public std::enable_shared_from_this<RealRunLoop> {
public:
    using SteadyClock = std::chrono::steady_clock;

    // Loops are shared: tokens reach back to wake them, threads keep them alive while running.
    static std::shared_ptr<RealRunLoop> create(std::string name);

    explicit RealRunLoop(std::string name);  // use create()
    ~RealRunLoop() override;
    RealRunLoop(const RealRunLoop&) = delete;
    RealRunLoop& operator=(const RealRunLoop&) = delete;

    const std::string& name() const override { return name_; }
    void perform(Block block) override;
    SourceToken addTimer(double delay, double interval, Block block) override;
    SourceToken addFdSource(int fd, Block onReadable) override;
    void run() override;
    void stop() override;
    bool isCurrent() const override;

    // Makes the calling thread the loop's thread before run() is called: the creator of the
    // main loop, a started thread while its onStart runs.
    void adoptCurrentThread();

    // The state one timer or descriptor source shares with its token. The block is called
    // without any lock held; `running` tells cancel() to leave it to the loop to release.
    struct Source {
        std::mutex mutex;
        Block block;
        bool cancelled = false;
        bool finished = false;
        bool running = false;
    };

private:
    struct TimerEntry {
        SteadyClock::time_point due;
        std::uint64_t seq = 0;
        double interval = 0;
        std::shared_ptr<Source> source;
    };
    struct FdWatch {
        int fd = -1;
        std::shared_ptr<Source> source;
    };

    void wake();
    void claimForRun();
    bool takeStopRequest();
    bool runPerforms();
    bool runDueTimers();
    bool waitAndDispatchFds(std::vector<pollfd>& pollFds, std::vector<FdWatch>& polled);

    const std::string name_;
    int wakeFd_ = -1;

    mutable std::mutex mutex_;
    std::deque<Block> performs_;
    std::vector<TimerEntry> timers_;  // min-heap on (due, seq)
    std::vector<FdWatch> fdWatches_;
    std::uint64_t nextSeq_ = 0;
    bool stopRequested_ = false;
    int runDepth_ = 0;

    std::atomic<std::thread::id> owner_{};
};

// Calls the source's block unless it was cancelled or has finished; `last` marks it finished
// first (a one-shot timer, a descriptor that hung up). Returns whether the block ran.
bool invokeSource(RealRunLoop::Source& source, bool last);

// Names the calling OS thread (cut to the 15 characters Linux allows).
void setCurrentThreadName(const std::string& name);

}  // namespace tavix
