#include "support/dispatch/RealRunLoop.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "support/dispatch/DispatchSupport.h"

namespace tavix {

namespace {

using dispatch_support::fatal;
using Source = RealRunLoop::Source;

bool isLive(Source& source) {
    std::lock_guard lock(source.mutex);
    return !source.cancelled && !source.finished;
}

// Marks the source finished and releases its block unless the block is running.
void retire(Source& source) {
    Block dead;
    std::lock_guard lock(source.mutex);
    source.finished = true;
    if (!source.running) dead = std::move(source.block);
}

template <typename Entry>
bool fireAfter(const Entry& a, const Entry& b) {
    return a.due > b.due || (a.due == b.due && a.seq > b.seq);
}

timespec toTimespec(RealRunLoop::SteadyClock::duration d) {
    if (d < d.zero()) d = d.zero();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs);
    return timespec{static_cast<time_t>(secs.count()), static_cast<long>(nanos.count())};
}

RealRunLoop::SteadyClock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<RealRunLoop::SteadyClock::duration>(
        std::chrono::duration<double>(seconds));
}

class RealSourceToken final : public SourceHandle {
public:
    RealSourceToken(std::shared_ptr<Source> source, std::function<void()> onCancel)
        : source_(std::move(source)), onCancel_(std::move(onCancel)) {}
    ~RealSourceToken() override { cancel(); }

    void cancel() override {
        if (!source_) return;
        Block dead;
        {
            std::lock_guard lock(source_->mutex);
            if (source_->cancelled) return;
            source_->cancelled = true;
            if (!source_->running) dead = std::move(source_->block);
        }
        if (onCancel_) onCancel_();
    }

    bool isCancelled() const override {
        if (!source_) return true;
        std::lock_guard lock(source_->mutex);
        return source_->cancelled || source_->finished;
    }

private:
    std::shared_ptr<Source> source_;
    std::function<void()> onCancel_;
};

}  // namespace

bool invokeSource(Source& source, bool last) {
    {
        std::lock_guard lock(source.mutex);
        if (source.cancelled || source.finished) return false;
        source.running = true;
        if (last) source.finished = true;
    }
    source.block();
    Block dead;
    std::lock_guard lock(source.mutex);
    source.running = false;
    if (source.cancelled || source.finished) dead = std::move(source.block);
    return true;
}

void setCurrentThreadName(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::shared_ptr<RealRunLoop> RealRunLoop::create(std::string name) {
    return std::make_shared<RealRunLoop>(std::move(name));
}

RealRunLoop::RealRunLoop(std::string name) : name_(std::move(name)) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) fatal("cannot create the wake-up descriptor of run loop " + name_);
}

RealRunLoop::~RealRunLoop() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

void RealRunLoop::wake() {
    const std::uint64_t one = 1;
    // EAGAIN means the counter is already non-zero: the loop is woken anyway.
    [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
}

void RealRunLoop::perform(Block block) {
    {
        std::lock_guard lock(mutex_);
        performs_.push_back(std::move(block));
    }
    // The loop's own thread sees the new block before it waits again.
    if (!isCurrent()) wake();
}

SourceToken RealRunLoop::addTimer(double delay, double interval, Block block) {
    auto source = std::make_shared<Source>();
    source->block = std::move(block);
    TimerEntry entry;
    entry.due = SteadyClock::now() + toDuration(dispatch_support::clampDelay(delay));
    entry.interval = dispatch_support::clampInterval(interval);
    entry.source = source;
    {
        std::lock_guard lock(mutex_);
        entry.seq = nextSeq_++;
        timers_.push_back(std::move(entry));
        std::push_heap(timers_.begin(), timers_.end(), fireAfter<TimerEntry>);
    }
    if (!isCurrent()) wake();
    // A cancelled timer is dropped when it comes due; its block is released at once.
    return std::make_unique<RealSourceToken>(std::move(source), nullptr);
}

SourceToken RealRunLoop::addFdSource(int fd, Block onReadable) {
    auto source = std::make_shared<Source>();
    source->block = std::move(onReadable);
    if (fd < 0) {
        source->finished = true;
        source->block = nullptr;
        return std::make_unique<RealSourceToken>(std::move(source), nullptr);
    }
    {
        std::lock_guard lock(mutex_);
        fdWatches_.push_back(FdWatch{fd, source});
    }
    if (!isCurrent()) wake();
    // Cancelling wakes the loop so that it stops polling the descriptor before the caller
    // closes it.
    std::weak_ptr<RealRunLoop> weakLoop = weak_from_this();
    return std::make_unique<RealSourceToken>(std::move(source), [weakLoop] {
        if (auto loop = weakLoop.lock()) loop->wake();
    });
}

void RealRunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake();
}

bool RealRunLoop::isCurrent() const {
    return owner_.load() == std::this_thread::get_id();
}

void RealRunLoop::adoptCurrentThread() {
    std::lock_guard lock(mutex_);
    if (runDepth_ > 0) fatal("run loop " + name_ + " is running; it cannot change its thread");
    owner_.store(std::this_thread::get_id());
}

void RealRunLoop::claimForRun() {
    std::lock_guard lock(mutex_);
    const auto me = std::this_thread::get_id();
    if (runDepth_ > 0 && owner_.load() != me) {
        fatal("run loop " + name_ + " is already running on another thread");
    }
    owner_.store(me);
    ++runDepth_;
}

bool RealRunLoop::takeStopRequest() {
    if (!stopRequested_) return false;
    stopRequested_ = false;
    return true;
}

void RealRunLoop::run() {
    claimForRun();
    std::vector<pollfd> pollFds;
    std::vector<FdWatch> polled;
    while (runPerforms() && runDueTimers() && waitAndDispatchFds(pollFds, polled)) {
    }
    std::lock_guard lock(mutex_);
    --runDepth_;
}

// Runs the blocks queued when the pass began; later ones wait for the next pass so timers and
// descriptors are not starved by a block that keeps queueing more.
bool RealRunLoop::runPerforms() {
    std::size_t batch = 0;
    {
        std::lock_guard lock(mutex_);
        batch = performs_.size();
    }
    for (std::size_t i = 0; i < batch; ++i) {
        Block block;
        {
            std::lock_guard lock(mutex_);
            if (takeStopRequest()) return false;
            if (performs_.empty()) break;
            block = std::move(performs_.front());
            performs_.pop_front();
        }
        block();
    }
    return true;
}

bool RealRunLoop::runDueTimers() {
    const auto now = SteadyClock::now();
    while (true) {
        TimerEntry entry;
        {
            std::lock_guard lock(mutex_);
            if (takeStopRequest()) return false;
            if (timers_.empty() || timers_.front().due > now) return true;
            std::pop_heap(timers_.begin(), timers_.end(), fireAfter<TimerEntry>);
            entry = std::move(timers_.back());
            timers_.pop_back();
        }
        const bool repeating = entry.interval > 0;
        if (!invokeSource(*entry.source, !repeating) || !repeating) continue;
        if (!isLive(*entry.source)) continue;
        const double lateBy = std::chrono::duration<double>(SteadyClock::now() - entry.due).count();
        entry.due += toDuration(dispatch_support::intervalsToNextFire(lateBy, entry.interval) *
                                entry.interval);
        std::lock_guard lock(mutex_);
        entry.seq = nextSeq_++;
        timers_.push_back(std::move(entry));
        std::push_heap(timers_.begin(), timers_.end(), fireAfter<TimerEntry>);
    }
}

bool RealRunLoop::waitAndDispatchFds(std::vector<pollfd>& pollFds, std::vector<FdWatch>& polled) {
    pollFds.clear();
    polled.clear();
    std::vector<FdWatch> dropped;  // released outside the lock
    timespec timeout{};
    const timespec* timeoutPtr = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (takeStopRequest()) return false;
        auto live = std::stable_partition(fdWatches_.begin(), fdWatches_.end(),
                                          [](const FdWatch& w) { return isLive(*w.source); });
        std::move(live, fdWatches_.end(), std::back_inserter(dropped));
        fdWatches_.erase(live, fdWatches_.end());

        pollFds.push_back(pollfd{wakeFd_, POLLIN, 0});
        for (const auto& watch : fdWatches_) {
            pollFds.push_back(pollfd{watch.fd, POLLIN, 0});
            polled.push_back(watch);
        }
        if (!performs_.empty()) {
            timeoutPtr = &timeout;
        } else if (!timers_.empty()) {
            timeout = toTimespec(timers_.front().due - SteadyClock::now());
            timeoutPtr = &timeout;
        }
    }
    dropped.clear();

    const int ready = ppoll(pollFds.data(), pollFds.size(), timeoutPtr, nullptr);
    if (ready < 0) {
        if (errno == EINTR) return true;
        fatal("run loop " + name_ + ": ppoll failed: " + std::strerror(errno));
    }
    if (pollFds[0].revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto got = read(wakeFd_, &count, sizeof count);
    }
    for (std::size_t i = 1; i < pollFds.size(); ++i) {
        const short events = pollFds[i].revents;
        if (events == 0) continue;
        {
            std::lock_guard lock(mutex_);
            if (takeStopRequest()) return false;
        }
        Source& source = *polled[i - 1].source;
        if (events & POLLNVAL) {
            // Closed without cancelling: polling it again would spin (or watch a reused number).
            retire(source);
        } else {
            // POLLHUP/POLLERR without data: one last call lets the owner see the end.
            invokeSource(source, (events & POLLIN) == 0);
        }
    }
    return true;
}

}  // namespace tavix
