// Dispatch in virtual time: every queue and run loop is a lane of one SimulatedScheduler,
// driven by the one thread that calls advance(), runUntilIdle() or a wait.
#include <array>

#include "support/dispatch/Dispatch.h"
#include "support/dispatch/DispatchSupport.h"
#include "support/dispatch/SimulatedScheduler.h"

namespace tavix {

namespace {

using dispatch_support::fatal;
using SchedulerRef = std::shared_ptr<SimulatedScheduler>;

// 2026-01-01T00:00:00Z: virtual time maps onto a fixed date so records stay stable.
constexpr double kUnixTimeAtStart = 1767225600.0;
// A wait without a time limit that lets a day of virtual time pass is taken to be stuck.
constexpr double kForeverHorizon = 86400.0;

class SimClock final : public Clock {
public:
    explicit SimClock(SchedulerRef scheduler) : scheduler_(std::move(scheduler)) {}
    double now() const override { return scheduler_->now(); }
    void sleepFor(double seconds) override {
        scheduler_->runUntil(scheduler_->now() + dispatch_support::clampDelay(seconds));
    }
    double unixTime() const override {
        return kUnixTimeAtStart + (scheduler_->now() - scheduler_->startTime());
    }

private:
    SchedulerRef scheduler_;
};

class SimTimerToken final : public SourceHandle {
public:
    explicit SimTimerToken(std::shared_ptr<SimTimer> timer) : timer_(std::move(timer)) {}
    ~SimTimerToken() override { cancel(); }
    void cancel() override {
        if (timer_->cancelled) return;
        timer_->cancelled = true;
        // A running block is released by the scheduler when it returns.
        if (!timer_->running) timer_->block = nullptr;
    }
    bool isCancelled() const override { return timer_->cancelled || timer_->finished; }

private:
    std::shared_ptr<SimTimer> timer_;
};

// The simulated desktop has no descriptors to watch.
class InertToken final : public SourceHandle {
public:
    void cancel() override { cancelled_ = true; }
    bool isCancelled() const override { return cancelled_; }

private:
    bool cancelled_ = false;
};

class SimRunLoop final : public RunLoop {
public:
    SimRunLoop(SchedulerRef scheduler, std::shared_ptr<SimLane> lane)
        : scheduler_(std::move(scheduler)), lane_(std::move(lane)) {}

    const std::string& name() const override { return lane_->name; }
    void perform(Block block) override { scheduler_->post(lane_, 0, std::move(block)); }
    SourceToken addTimer(double delay, double interval, Block block) override {
        return std::make_unique<SimTimerToken>(
            scheduler_->postTimer(lane_, delay, interval, std::move(block)));
    }
    SourceToken addFdSource(int, Block) override { return std::make_unique<InertToken>(); }
    void run() override { lane_->stopped = false; }
    void stop() override { lane_->stopped = true; }
    bool isCurrent() const override { return scheduler_->isCurrent(*lane_); }

private:
    SchedulerRef scheduler_;
    std::shared_ptr<SimLane> lane_;
};

class SimQueue final : public DispatchQueue {
public:
    // `ownsLane`: a serial queue closes its lane when destroyed; the main queue shares the
    // main loop's lane and leaves it alone.
    SimQueue(SchedulerRef scheduler, std::shared_ptr<SimLane> lane, bool ownsLane)
        : scheduler_(std::move(scheduler)), lane_(std::move(lane)), ownsLane_(ownsLane) {}
    ~SimQueue() override {
        if (ownsLane_) lane_->closed = true;
    }

    const std::string& label() const override { return lane_->name; }
    void async(Block block) override { scheduler_->post(lane_, 0, std::move(block)); }
    SourceToken asyncAfter(double delay, Block block) override {
        return std::make_unique<SimTimerToken>(
            scheduler_->postTimer(lane_, delay, 0, std::move(block)));
    }
    void sync(Block block) override { scheduler_->sync(lane_, std::move(block)); }
    bool isCurrent() const override { return scheduler_->isCurrent(*lane_); }

private:
    SchedulerRef scheduler_;
    std::shared_ptr<SimLane> lane_;
    const bool ownsLane_;
};

class SimSemaphore final : public Semaphore {
public:
    explicit SimSemaphore(SchedulerRef scheduler, int initialValue)
        : scheduler_(std::move(scheduler)), count_(initialValue) {}

    void signal() override { ++count_; }

    bool wait(double timeoutSeconds) override {
        if (count_ <= 0) {
            if (dispatch_support::waitHasDeadline(timeoutSeconds)) {
                scheduler_->runUntil(scheduler_->now() + timeoutSeconds, &count_);
            } else {
                waitForever();
            }
        }
        if (count_ <= 0) return false;
        --count_;
        return true;
    }

private:
    void waitForever() {
        const std::string where = scheduler_->describeStack();
        scheduler_->runUntil(scheduler_->now() + kForeverHorizon, &count_);
        if (count_ > 0) return;
        fatal("Semaphore::wait without a time limit (in " + where + ") can never return: " +
              (scheduler_->hasRunnableBlocks()
                   ? "nothing signalled it within a day of virtual time"
                   : "no block is left that could signal it (blocks of lanes that are busy "
                     "further down the stack, or of stopped loops, cannot run)"));
    }

    SchedulerRef scheduler_;
    int count_;
};

constexpr std::array<const char*, 5> kGlobalLabels{
    "com.tavix.global.user-interactive", "com.tavix.global.user-initiated",
    "com.tavix.global.default", "com.tavix.global.utility", "com.tavix.global.background"};

std::size_t globalIndex(QualityOfService qos) {
    switch (qos) {
        case QualityOfService::userInteractive:
            return 0;
        case QualityOfService::userInitiated:
            return 1;
        case QualityOfService::defaultQoS:
            return 2;
        case QualityOfService::utility:
            return 3;
        case QualityOfService::background:
            return 4;
    }
    return 2;
}

class SimulatedDispatchImpl final : public SimulatedDispatch {
public:
    explicit SimulatedDispatchImpl(double startTime)
        : scheduler_(std::make_shared<SimulatedScheduler>(startTime)),
          clock_(scheduler_),
          mainLoop_(scheduler_, scheduler_->mainLane()),
          mainQueue_(scheduler_, scheduler_->mainLane(), false) {
        for (std::size_t i = 0; i < kGlobalLabels.size(); ++i) {
            globals_[i] = std::make_unique<SimQueue>(
                scheduler_, scheduler_->makeLane(kGlobalLabels[i], true), false);
        }
    }
    // Pending blocks may hold queues that hold the scheduler: drop them to break the cycle.
    ~SimulatedDispatchImpl() override { scheduler_->clear(); }

    Clock& clock() override { return clock_; }
    RunLoop& mainRunLoop() override { return mainLoop_; }
    DispatchQueue& mainQueue() override { return mainQueue_; }
    bool isMainThread() const override { return scheduler_->isCurrent(*scheduler_->mainLane()); }
    DispatchQueue& globalQueue(QualityOfService qos) override {
        return *globals_[globalIndex(qos)];
    }

    std::shared_ptr<DispatchQueue> makeSerialQueue(const std::string& label,
                                                   QualityOfService) override {
        return std::make_shared<SimQueue>(scheduler_, scheduler_->makeLane(label, false), true);
    }

    // The thread's lane starts with onStart; run() has nothing to do.
    std::shared_ptr<RunLoop> startThread(const std::string& name, QualityOfService,
                                         Block onStart) override {
        auto lane = scheduler_->makeLane(name, false);
        if (onStart) scheduler_->post(lane, 0, std::move(onStart));
        return std::make_shared<SimRunLoop>(scheduler_, std::move(lane));
    }
    void joinThread(RunLoop&) override {}

    std::unique_ptr<Semaphore> makeSemaphore(int initialValue) override {
        return std::make_unique<SimSemaphore>(scheduler_, initialValue);
    }

    void advance(double seconds) override {
        scheduler_->runUntil(scheduler_->now() + dispatch_support::clampDelay(seconds));
    }
    void runUntilIdle() override { scheduler_->runUntil(scheduler_->now()); }
    std::size_t pendingCount() const override { return scheduler_->pendingCount(); }

private:
    SchedulerRef scheduler_;
    SimClock clock_;
    SimRunLoop mainLoop_;
    SimQueue mainQueue_;
    std::array<std::unique_ptr<SimQueue>, kGlobalLabels.size()> globals_;
};

}  // namespace

std::unique_ptr<SimulatedDispatch> makeSimulatedDispatch(double startTime) {
    return std::make_unique<SimulatedDispatchImpl>(startTime);
}

}  // namespace tavix
