#include "platform/sim/SimRealDispatch.h"

#include <utility>

namespace tavix {
namespace {

using Work = SimRealDispatch::Work;

// One queued block's share of the count, given back when the block has run or when it is
// dropped without running (the block, and the ticket with it, is destroyed).
class Ticket {
public:
    explicit Ticket(std::shared_ptr<Work> work) : work_(std::move(work)) {
        work_->pending.fetch_add(1);
    }
    ~Ticket() { done(); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    void done() {
        if (!done_.exchange(true)) work_->pending.fetch_sub(1);
    }

private:
    std::shared_ptr<Work> work_;
    std::atomic<bool> done_{false};
};

Block countedFromNow(const std::shared_ptr<Work>& work, Block block) {
    auto ticket = std::make_shared<Ticket>(work);
    return [ticket, block = std::move(block)] {
        block();
        ticket->done();
    };
}

Block countedWhileRunning(const std::shared_ptr<Work>& work, Block block) {
    return [work, block = std::move(block)] {
        Ticket running(work);
        block();
    };
}

// A delayed global block: the timer forwards it to the queue when it fires.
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

}  // namespace

class SimRealDispatch::TrackedLoop final : public RunLoop {
public:
    TrackedLoop(std::shared_ptr<Work> work, RunLoop& inner, std::shared_ptr<RunLoop> owned = {})
        : work_(std::move(work)), inner_(inner), owned_(std::move(owned)) {}

    const std::string& name() const override { return inner_.name(); }
    void perform(Block block) override { inner_.perform(countedFromNow(work_, std::move(block))); }
    SourceToken addTimer(double delay, double interval, Block block) override {
        return inner_.addTimer(delay, interval, countedWhileRunning(work_, std::move(block)));
    }
    SourceToken addFdSource(int fd, Block onReadable) override {
        return inner_.addFdSource(fd, countedWhileRunning(work_, std::move(onReadable)));
    }
    void run() override { inner_.run(); }
    void stop() override { inner_.stop(); }
    bool isCurrent() const override { return inner_.isCurrent(); }
    RunLoop& inner() { return inner_; }

private:
    const std::shared_ptr<Work> work_;
    RunLoop& inner_;
    const std::shared_ptr<RunLoop> owned_;
};

class SimRealDispatch::TrackedQueue final : public DispatchQueue {
public:
    // `timers`: where delayed blocks wait (the global queues); without it the queue's own.
    TrackedQueue(std::shared_ptr<Work> work, DispatchQueue& inner,
                 std::shared_ptr<DispatchQueue> owned = {}, std::function<RunLoop&()> timers = {})
        : work_(std::move(work)),
          inner_(inner),
          owned_(std::move(owned)),
          timers_(std::move(timers)) {}

    const std::string& label() const override { return inner_.label(); }
    void async(Block block) override { inner_.async(countedFromNow(work_, std::move(block))); }
    SourceToken asyncAfter(double delay, Block block) override {
        if (!timers_) return inner_.asyncAfter(delay, countedWhileRunning(work_, std::move(block)));
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        auto timer = timers_().addTimer(delay, 0, [this, cancelled, block = std::move(block)] {
            if (cancelled->load()) return;
            async([cancelled, block] {
                if (!cancelled->load()) block();
            });
        });
        return std::make_unique<ForwardedToken>(std::move(timer), std::move(cancelled));
    }
    void sync(Block block) override {
        Ticket waiting(work_);
        inner_.sync(std::move(block));
    }
    bool isCurrent() const override { return inner_.isCurrent(); }

private:
    const std::shared_ptr<Work> work_;
    DispatchQueue& inner_;
    const std::shared_ptr<DispatchQueue> owned_;
    const std::function<RunLoop&()> timers_;
};

SimRealDispatch::SimRealDispatch() : inner_(makeRealDispatch()) {
    mainLoop_ = std::make_unique<TrackedLoop>(work_, inner_->mainRunLoop());
    mainQueue_ = std::make_unique<TrackedQueue>(work_, inner_->mainQueue());
    constexpr std::array<QualityOfService, 5> kClasses{
        QualityOfService::userInteractive, QualityOfService::userInitiated,
        QualityOfService::defaultQoS, QualityOfService::utility, QualityOfService::background};
    for (std::size_t i = 0; i < kClasses.size(); ++i) {
        globals_[i] =
            std::make_unique<TrackedQueue>(work_, inner_->globalQueue(kClasses[i]), nullptr,
                                           [this]() -> RunLoop& { return timerLoop(); });
    }
}

SimRealDispatch::~SimRealDispatch() = default;

RunLoop& SimRealDispatch::mainRunLoop() {
    return *mainLoop_;
}

DispatchQueue& SimRealDispatch::mainQueue() {
    return *mainQueue_;
}

DispatchQueue& SimRealDispatch::globalQueue(QualityOfService qos) {
    switch (qos) {
        case QualityOfService::userInteractive:
            return *globals_[0];
        case QualityOfService::userInitiated:
            return *globals_[1];
        case QualityOfService::defaultQoS:
            return *globals_[2];
        case QualityOfService::utility:
            return *globals_[3];
        case QualityOfService::background:
            return *globals_[4];
    }
    return *globals_[2];
}

std::shared_ptr<DispatchQueue> SimRealDispatch::makeSerialQueue(const std::string& label,
                                                                QualityOfService qos) {
    auto inner = inner_->makeSerialQueue(label, qos);
    DispatchQueue& ref = *inner;
    return std::make_shared<TrackedQueue>(work_, ref, std::move(inner));
}

std::shared_ptr<RunLoop> SimRealDispatch::startThread(const std::string& name, QualityOfService qos,
                                                      Block onStart) {
    if (onStart) onStart = countedFromNow(work_, std::move(onStart));
    auto inner = inner_->startThread(name, qos, std::move(onStart));
    RunLoop& ref = *inner;
    return std::make_shared<TrackedLoop>(work_, ref, std::move(inner));
}

void SimRealDispatch::joinThread(RunLoop& loop) {
    if (auto* tracked = dynamic_cast<TrackedLoop*>(&loop)) {
        inner_->joinThread(tracked->inner());
    } else {
        inner_->joinThread(loop);
    }
}

int64_t SimRealDispatch::pendingWork() const {
    return work_->pending.load();
}

RunLoop& SimRealDispatch::timerLoop() {
    std::lock_guard guard(timerMutex_);
    if (!timerLoop_) {
        timerLoop_ = inner_->startThread("com.tavix.sim.timers", QualityOfService::userInteractive);
    }
    return *timerLoop_;
}

}  // namespace tavix
