// The dispatch of the simulated desktop in real time: makeRealDispatch() underneath (real
// threads, the real clock; the thread that creates it is the main thread), plus a count of the
// work its threads have: blocks queued or running on any of its queues, run loops and started
// threads. The desktop reads the count to tell when the world has gone quiet (SimDesktop::settle).
//
// A block counts from the moment it is queued (async, perform, sync, a thread's onStart) until
// it returns, or until it is dropped without running. A delayed block (asyncAfter, a timer, a
// descriptor source) counts from the moment it fires until it returns; while it waits for its
// time it does not count, so a repeating watchdog timer leaves the world quiet between fires.
// Loops and queues handed out are wrappers: pass them back to this dispatch (joinThread), not to
// another one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "support/dispatch/Dispatch.h"

namespace tavix {

class SimRealDispatch final : public Dispatch {
public:
    SimRealDispatch();
    // Stops and joins every thread, as the real dispatch does.
    ~SimRealDispatch() override;
    SimRealDispatch(const SimRealDispatch&) = delete;
    SimRealDispatch& operator=(const SimRealDispatch&) = delete;

    Clock& clock() override { return inner_->clock(); }
    RunLoop& mainRunLoop() override;
    DispatchQueue& mainQueue() override;
    bool isMainThread() const override { return inner_->isMainThread(); }
    DispatchQueue& globalQueue(QualityOfService qos) override;
    std::shared_ptr<DispatchQueue> makeSerialQueue(const std::string& label,
                                                   QualityOfService qos) override;
    std::shared_ptr<RunLoop> startThread(const std::string& name, QualityOfService qos,
                                         Block onStart = {}) override;
    void joinThread(RunLoop& loop) override;
    std::unique_ptr<Semaphore> makeSemaphore(int initialValue = 0) override {
        return inner_->makeSemaphore(initialValue);
    }

    // Blocks queued or running right now, on every thread.
    int64_t pendingWork() const;
    // The main loop itself, whose own timers do not count: what the desktop runs the main
    // thread with while it waits.
    RunLoop& untrackedMainRunLoop() { return inner_->mainRunLoop(); }

    struct Work {
        std::atomic<int64_t> pending{0};
    };

private:
    class TrackedLoop;
    class TrackedQueue;

    RunLoop& timerLoop();

    const std::shared_ptr<Work> work_ = std::make_shared<Work>();
    std::unique_ptr<TrackedLoop> mainLoop_;
    std::unique_ptr<TrackedQueue> mainQueue_;
    std::array<std::unique_ptr<TrackedQueue>, 5> globals_;
    // Delayed blocks of the global queues wait here, so that they count from the moment they
    // fire (the real global queue would hand them to a worker uncounted).
    std::mutex timerMutex_;
    std::shared_ptr<RunLoop> timerLoop_;
    // Last, so that it goes first: its threads are joined while the wrappers still exist.
    std::unique_ptr<Dispatch> inner_;
};

}  // namespace tavix
