// Run loops, serial queues, timers and the clock: the one vocabulary every thread of Tavix
// uses to hand work to another. Two implementations share these interfaces:
//   - real: OS threads, std::chrono::steady_clock, condition variables (makeRealDispatch);
//   - simulated: one OS thread, virtual time, every queue and run loop a lane of one
//     deterministic discrete-event scheduler (makeSimulatedDispatch). A sleep or a timed wait
//     runs the other lanes up to the virtual deadline, so the same input gives the same trace.
// Nothing in the system reads the time or sleeps except through Clock, and nothing starts a
// thread except through Dispatch, so the whole application can run in virtual time.
// Long-running loops (a watchdog) are repeating timers on a started thread, never a bare thread.
//
// Delays are clamped to [0, 1e9] seconds (NaN counts as 0); a repeating interval is at least
// 0.1 ms, so a tiny interval cannot starve a loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavix {

using Block = std::function<void()>;

// Seconds as a double, like CFAbsoluteTime. The real clock counts from the Unix epoch (so
// values can be written to records); the simulated one from an arbitrary fixed origin.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // Blocks the calling thread (real) or runs the other lanes until the deadline (simulated).
    virtual void sleepFor(double seconds) = 0;
    // Wall-clock seconds since 1970, for records and settings that store absolute times.
    // The simulated clock maps its virtual time onto a fixed date so traces stay stable.
    virtual double unixTime() const = 0;
};

// A cancellable handle for a timer or a file-descriptor source. Destroying the handle cancels.
// Cancelling releases the block at once, or when it returns if it is running right now; a
// block may cancel (or destroy) its own handle.
class SourceHandle {
public:
    virtual ~SourceHandle() = default;
    virtual void cancel() = 0;
    // True once the source can no longer fire: cancelled, a one-shot timer that has fired, or
    // a descriptor source whose descriptor hung up or was closed.
    virtual bool isCancelled() const = 0;
};
using SourceToken = std::unique_ptr<SourceHandle>;

// A thread's event loop (CFRunLoop's role).
class RunLoop {
public:
    virtual ~RunLoop() = default;
    virtual const std::string& name() const = 0;
    // Schedules the block on the loop's thread and wakes the loop. Blocks run in FIFO order.
    virtual void perform(Block block) = 0;
    // One-shot (interval <= 0) or repeating timer; the first fire is `delay` seconds from now.
    virtual SourceToken addTimer(double delay, double interval, Block block) = 0;
    // Calls onReadable on the loop's thread whenever fd is readable (real loops only; the
    // simulated loop never sees readable descriptors and returns a handle that does nothing).
    // The caller keeps owning fd. After a hang-up or an error the block is called one last
    // time (so it can read the end of the data) and the source retires, instead of spinning.
    virtual SourceToken addFdSource(int fd, Block onReadable) = 0;
    // Runs until stop(). A real loop must be run on its own thread; run() on the simulated
    // loop returns at once (the scheduler drives every lane).
    virtual void run() = 0;
    // Ends the current run() after the block being run returns. A stop that comes before run()
    // is kept, so that run() then returns at once (a thread stopped before its loop started
    // still ends). Blocks and timers left on a stopped loop wait for the next run().
    virtual void stop() = 0;
    // Is the caller running on this loop's thread (real) or lane (simulated)?
    virtual bool isCurrent() const = 0;
};

enum class QualityOfService { userInteractive, userInitiated, defaultQoS, utility, background };

// A labelled serial queue (a dispatch queue). Global queues are concurrent in the real
// implementation; a block queued there may run on any worker. Destroying a serial queue runs
// the blocks already queued with async() and drops the ones waiting in asyncAfter().
class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual const std::string& label() const = 0;
    virtual void async(Block block) = 0;
    virtual SourceToken asyncAfter(double delay, Block block) = 0;
    // Runs the block on the queue and waits for it. Must not be called from the queue itself
    // (that aborts with a message). On a global queue the block runs on the caller's thread.
    virtual void sync(Block block) = 0;
    virtual bool isCurrent() const = 0;
};

// A one-shot or counting signal with a timed wait (DispatchSemaphore's role). In the
// simulated world a wait runs the other lanes until signalled or until the virtual deadline.
class Semaphore {
public:
    virtual ~Semaphore() = default;
    virtual void signal() = 0;
    // Returns true when signalled, false on time-out. A negative timeout waits forever.
    virtual bool wait(double timeoutSeconds) = 0;
};

// The world of threads: one per process in production, one per test in the simulation.
class Dispatch {
public:
    virtual ~Dispatch() = default;
    virtual Clock& clock() = 0;
    // The main thread's loop and queue (the same lane). In the real world the thread that
    // calls mainRunLoop().run() becomes the main thread; by default the creating thread is.
    virtual RunLoop& mainRunLoop() = 0;
    virtual DispatchQueue& mainQueue() = 0;
    virtual bool isMainThread() const = 0;
    virtual DispatchQueue& globalQueue(QualityOfService qos) = 0;
    virtual std::shared_ptr<DispatchQueue> makeSerialQueue(const std::string& label,
                                                           QualityOfService qos) = 0;
    // Starts a dedicated thread running its own loop (the event-tap thread). `onStart` runs
    // first on that thread, before the loop. The loop lives until stop() and joinThread().
    virtual std::shared_ptr<RunLoop> startThread(const std::string& name, QualityOfService qos,
                                                 Block onStart = {}) = 0;
    // Waits for a thread started by startThread to end after its loop was stopped.
    virtual void joinThread(RunLoop& loop) = 0;
    virtual std::unique_ptr<Semaphore> makeSemaphore(int initialValue = 0) = 0;
};

// A repeating timer on a queue (a dispatch timer source's role): the block runs on `queue`
// `delay` seconds from now and then every `interval` seconds after each run ended, until the
// handle is cancelled or destroyed (also from inside the block). The queue must outlive it.
SourceToken scheduleRepeating(DispatchQueue& queue, double delay, double interval, Block block);

// Destroying it stops and joins every thread it started (started threads not yet joined, the
// global queues' workers); blocks still waiting on the global queues are dropped.
// `mainLoop`: the calling thread's loop when a toolkit runs it (Qt's event loop behind the
// RunLoop interface); none: a loop of our own, adopted by the calling thread.
std::unique_ptr<Dispatch> makeRealDispatch(std::shared_ptr<RunLoop> mainLoop = nullptr);

// The simulated world adds control over virtual time for tests and `tavix simulate`.
// Everything in it runs on the one thread that drives it. Blocks run in order of (due time,
// order of scheduling). A block of a serial lane never runs while another block of the same
// lane is running further down the stack (it waits until that one returns); a global queue
// is concurrent, so its blocks may nest. When no block is running, the caller counts as the
// main thread. A wait without a time limit that nothing can end (no block left that may run,
// or a day of virtual time passed) aborts with a message: it would hang for ever.
// Clock::unixTime() is 2026-01-01T00:00:00Z plus the virtual seconds since startTime.
class SimulatedDispatch : public Dispatch {
public:
    // Runs every block that is due at or before now+seconds, advancing virtual time in steps
    // to each deadline, then sets the time to now+seconds.
    virtual void advance(double seconds) = 0;
    // Runs every block due now (no time passes).
    virtual void runUntilIdle() = 0;
    // Number of blocks waiting (due now or later), for tests.
    virtual std::size_t pendingCount() const = 0;
};

std::unique_ptr<SimulatedDispatch> makeSimulatedDispatch(double startTime = 0.0);

}  // namespace tavix
