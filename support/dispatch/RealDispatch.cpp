// Dispatch on real threads: the main loop is run by whoever calls mainRunLoop().run(), each
// serial queue and started thread has a thread of its own, and each global queue a small pool
// of workers started on demand.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "support/dispatch/Dispatch.h"
#include "support/dispatch/DispatchSupport.h"
#include "support/dispatch/RealRunLoop.h"

namespace tavix {

namespace {

using dispatch_support::fatal;
using SteadyClock = std::chrono::steady_clock;

double secondsSinceEpoch(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// Linux has no QoS classes; lower classes get a higher nice value (unprivileged threads may
// only lower their priority), the interactive ones keep the process's.
void applyQualityOfService(QualityOfService qos) {
    int niceDelta = 0;
    if (qos == QualityOfService::utility) niceDelta = 5;
    if (qos == QualityOfService::background) niceDelta = 10;
    if (niceDelta == 0) return;
    const auto tid = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (errno != 0) return;
    setpriority(PRIO_PROCESS, tid, std::min(current + niceDelta, 19));
}

void joinOrDie(std::thread& thread, const std::string& what) {
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) {
        fatal(what + " cannot be joined from its own thread");
    }
    thread.join();
}

class RealClock final : public Clock {
public:
    RealClock()
        : steadyStart_(SteadyClock::now()),
          epochAtStart_(secondsSinceEpoch(std::chrono::system_clock::now())) {}

    // Unix seconds at start plus steady time since: never jumps when the wall clock is set.
    double now() const override {
        return epochAtStart_ +
               std::chrono::duration<double>(SteadyClock::now() - steadyStart_).count();
    }
    void sleepFor(double seconds) override {
        seconds = dispatch_support::clampDelay(seconds);
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    double unixTime() const override { return secondsSinceEpoch(std::chrono::system_clock::now()); }

private:
    const SteadyClock::time_point steadyStart_;
    const double epochAtStart_;
};

class RealSemaphore final : public Semaphore {
public:
    explicit RealSemaphore(int initialValue) : count_(initialValue) {}

    void signal() override {
        std::lock_guard lock(mutex_);
        ++count_;
        signalled_.notify_one();
    }

    bool wait(double timeoutSeconds) override {
        std::unique_lock lock(mutex_);
        auto available = [this] { return count_ > 0; };
        if (!dispatch_support::waitHasDeadline(timeoutSeconds)) {
            signalled_.wait(lock, available);
        } else if (!signalled_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                        available)) {
            return false;
        }
        --count_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    int count_;
};

// A queue whose blocks run on a run loop: the main queue, and every serial queue.
template <typename Loop>
class RunLoopQueueOf : public DispatchQueue {
public:
    RunLoopQueueOf(std::string label, std::shared_ptr<Loop> loop)
        : label_(std::move(label)), loop_(std::move(loop)) {}

    const std::string& label() const override { return label_; }
    void async(Block block) override { loop_->perform(std::move(block)); }
    SourceToken asyncAfter(double delay, Block block) override {
        return loop_->addTimer(delay, 0, std::move(block));
    }
    void sync(Block block) override {
        if (loop_->isCurrent()) {
            fatal("sync onto queue " + label_ + " from a block of that queue would deadlock");
        }
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        loop_->perform([&] {
            block();
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_one();
        });
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done; });
    }
    bool isCurrent() const override { return loop_->isCurrent(); }

protected:
    const std::string label_;
    const std::shared_ptr<Loop> loop_;
};
using RunLoopQueue = RunLoopQueueOf<RealRunLoop>;

class SerialQueue final : public RunLoopQueue {
public:
    SerialQueue(const std::string& label, QualityOfService qos)
        : RunLoopQueue(label, RealRunLoop::create(label)) {
        thread_ = std::thread([loop = loop_, qos] {
            setCurrentThreadName(loop->name());
            applyQualityOfService(qos);
            loop->run();
        });
    }

    // The stop is queued behind the blocks already queued, so they still run; delayed blocks
    // are dropped with the loop.
    ~SerialQueue() override {
        loop_->perform([loop = loop_.get()] { loop->stop(); });
        if (thread_.get_id() == std::this_thread::get_id()) {
            // The last reference went away in one of the queue's own blocks: the thread ends
            // by itself once the stop runs, and holds the loop until then.
            thread_.detach();
        } else {
            thread_.join();
        }
    }

private:
    std::thread thread_;
};

thread_local const DispatchQueue* currentGlobalQueue = nullptr;

class CurrentQueueScope {
public:
    explicit CurrentQueueScope(const DispatchQueue* queue)
        : previous_(std::exchange(currentGlobalQueue, queue)) {}
    ~CurrentQueueScope() { currentGlobalQueue = previous_; }
    CurrentQueueScope(const CurrentQueueScope&) = delete;
    CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;

private:
    const DispatchQueue* previous_;
};

// The token of a block that waits on the timer thread, then runs on a global queue.
class ForwardedToken final : public SourceHandle {
public:
    ForwardedToken(SourceToken timer, std::shared_ptr<std::atomic<bool>> cancelled)
        : timer_(std::move(timer)), cancelled_(std::move(cancelled)) {}
    ~ForwardedToken() override { cancel(); }
    void cancel() override {
        cancelled_->store(true);
        timer_->cancel();
    }
    bool isCancelled() const override { return cancelled_->load() || timer_->isCancelled(); }

private:
    SourceToken timer_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// A concurrent queue: a pool that grows by one worker whenever a block is queued and every
// worker is busy, up to kMaxWorkers (a block that sleeps must not hold up the others).
class GlobalQueue final : public DispatchQueue {
public:
    static constexpr std::size_t kMaxWorkers = 8;

    GlobalQueue(std::string label, std::string threadName, QualityOfService qos,
                std::function<RealRunLoop&()> timerLoop)
        : label_(std::move(label)),
          threadName_(std::move(threadName)),
          qos_(qos),
          timerLoop_(std::move(timerLoop)) {}
    ~GlobalQueue() override { shutdown(); }

    const std::string& label() const override { return label_; }

    void async(Block block) override {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        ready_.push_back(std::move(block));
        if (ready_.size() > idle_ && workers_.size() < kMaxWorkers) {
            workers_.emplace_back([this] { work(); });
        } else {
            wakeWorker_.notify_one();
        }
    }

    SourceToken asyncAfter(double delay, Block block) override {
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        auto timer =
            timerLoop_().addTimer(delay, 0, [this, cancelled, block = std::move(block)]() mutable {
                if (cancelled->load()) return;
                async([cancelled, block = std::move(block)] {
                    if (!cancelled->load()) block();
                });
            });
        return std::make_unique<ForwardedToken>(std::move(timer), std::move(cancelled));
    }

    // A concurrent queue need not wait for its other blocks: run on the caller's thread.
    void sync(Block block) override {
        CurrentQueueScope scope(this);
        block();
    }

    bool isCurrent() const override { return currentGlobalQueue == this; }

    // Lets running blocks finish and drops the ones still waiting.
    void shutdown() {
        std::deque<Block> dropped;
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            dropped.swap(ready_);
            workers.swap(workers_);
            wakeWorker_.notify_all();
        }
        for (auto& worker : workers) joinOrDie(worker, "a worker of " + label_);
    }

private:
    void work() {
        setCurrentThreadName(threadName_);
        applyQualityOfService(qos_);
        while (true) {
            Block block;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                wakeWorker_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
                --idle_;
                if (stopping_) return;
                block = std::move(ready_.front());
                ready_.pop_front();
            }
            CurrentQueueScope scope(this);
            block();
        }
    }

    const std::string label_;
    const std::string threadName_;
    const QualityOfService qos_;
    const std::function<RealRunLoop&()> timerLoop_;

    std::mutex mutex_;
    std::condition_variable wakeWorker_;
    std::deque<Block> ready_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

struct GlobalQueueName {
    QualityOfService qos;
    const char* label;
    const char* threadName;
};

constexpr std::array<GlobalQueueName, 5> kGlobalQueues{{
    {QualityOfService::userInteractive, "com.tavix.global.user-interactive", "gq-interactive"},
    {QualityOfService::userInitiated, "com.tavix.global.user-initiated", "gq-initiated"},
    {QualityOfService::defaultQoS, "com.tavix.global.default", "gq-default"},
    {QualityOfService::utility, "com.tavix.global.utility", "gq-utility"},
    {QualityOfService::background, "com.tavix.global.background", "gq-background"},
}};

class RealDispatch final : public Dispatch {
public:
    // `mainLoop`: the main thread's loop when it is not ours (a toolkit's); none: our own.
    explicit RealDispatch(std::shared_ptr<RunLoop> mainLoop)
        : mainLoop_(mainLoop ? std::move(mainLoop) : adoptedMainLoop()),
          mainQueue_("com.tavix.main", mainLoop_) {
        for (std::size_t i = 0; i < kGlobalQueues.size(); ++i) {
            globals_[i] = std::make_unique<GlobalQueue>(
                kGlobalQueues[i].label, kGlobalQueues[i].threadName, kGlobalQueues[i].qos,
                [this]() -> RealRunLoop& { return timerLoop(); });
        }
    }

    ~RealDispatch() override {
        joinStartedThreads();
        std::thread timerThread;
        {
            std::lock_guard lock(timerMutex_);
            timersClosed_ = true;
            if (timerLoop_) timerLoop_->stop();
            timerThread = std::move(timerThread_);
        }
        joinOrDie(timerThread, "the dispatch timer thread");
        for (auto& queue : globals_) queue->shutdown();
        // A worker that was still running may have started a thread.
        joinStartedThreads();
    }

    Clock& clock() override { return clock_; }
    RunLoop& mainRunLoop() override { return *mainLoop_; }
    DispatchQueue& mainQueue() override { return mainQueue_; }
    bool isMainThread() const override { return mainLoop_->isCurrent(); }

    DispatchQueue& globalQueue(QualityOfService qos) override {
        for (std::size_t i = 0; i < kGlobalQueues.size(); ++i) {
            if (kGlobalQueues[i].qos == qos) return *globals_[i];
        }
        return *globals_[2];
    }

    std::shared_ptr<DispatchQueue> makeSerialQueue(const std::string& label,
                                                   QualityOfService qos) override {
        return std::make_shared<SerialQueue>(label, qos);
    }

    std::shared_ptr<RunLoop> startThread(const std::string& name, QualityOfService qos,
                                         Block onStart) override {
        auto loop = RealRunLoop::create(name);
        std::thread thread([loop, qos, onStart = std::move(onStart)]() mutable {
            setCurrentThreadName(loop->name());
            applyQualityOfService(qos);
            loop->adoptCurrentThread();
            if (onStart) {
                onStart();
                onStart = nullptr;
            }
            loop->run();
        });
        std::lock_guard lock(threadsMutex_);
        threads_.push_back(StartedThread{loop, std::move(thread)});
        return loop;
    }

    void joinThread(RunLoop& loop) override {
        std::thread thread;
        {
            std::lock_guard lock(threadsMutex_);
            for (auto it = threads_.begin(); it != threads_.end(); ++it) {
                if (it->loop.get() == &loop) {
                    thread = std::move(it->thread);
                    threads_.erase(it);
                    break;
                }
            }
        }
        joinOrDie(thread, "thread " + loop.name());
    }

    std::unique_ptr<Semaphore> makeSemaphore(int initialValue) override {
        return std::make_unique<RealSemaphore>(initialValue);
    }

private:
    struct StartedThread {
        std::shared_ptr<RealRunLoop> loop;
        std::thread thread;
    };

    static std::shared_ptr<RunLoop> adoptedMainLoop() {
        std::shared_ptr<RealRunLoop> loop = RealRunLoop::create("com.tavix.main");
        loop->adoptCurrentThread();
        return loop;
    }

    // Delayed blocks of the global queues wait on one timer thread, started on first use.
    // Once shutting down, the loop gets no thread and its timers never fire.
    RealRunLoop& timerLoop() {
        std::lock_guard lock(timerMutex_);
        if (!timerLoop_) timerLoop_ = RealRunLoop::create("dispatch-timers");
        if (!timersClosed_ && !timerThread_.joinable()) {
            timerThread_ = std::thread([loop = timerLoop_] {
                setCurrentThreadName(loop->name());
                loop->run();
            });
        }
        return *timerLoop_;
    }

    void joinStartedThreads() {
        while (true) {
            std::vector<StartedThread> threads;
            {
                std::lock_guard lock(threadsMutex_);
                threads.swap(threads_);
            }
            if (threads.empty()) return;
            for (auto& started : threads) {
                started.loop->stop();
                joinOrDie(started.thread, "thread " + started.loop->name());
            }
        }
    }

    RealClock clock_;
    std::shared_ptr<RunLoop> mainLoop_;
    RunLoopQueueOf<RunLoop> mainQueue_;
    std::array<std::unique_ptr<GlobalQueue>, kGlobalQueues.size()> globals_;

    std::mutex threadsMutex_;
    std::vector<StartedThread> threads_;

    std::mutex timerMutex_;
    std::shared_ptr<RealRunLoop> timerLoop_;
    std::thread timerThread_;
    bool timersClosed_ = false;
};

}  // namespace

std::unique_ptr<Dispatch> makeRealDispatch(std::shared_ptr<RunLoop> mainLoop) {
    return std::make_unique<RealDispatch>(std::move(mainLoop));
}

}  // namespace tavix
