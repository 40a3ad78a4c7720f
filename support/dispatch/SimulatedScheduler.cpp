#include "support/dispatch/SimulatedScheduler.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "support/dispatch/DispatchSupport.h"

namespace tavix {

using dispatch_support::fatal;

// Marks a lane as running for the lifetime of one block.
class SimulatedScheduler::Frame {
public:
    Frame(SimulatedScheduler& scheduler, SimLane& lane) : scheduler_(scheduler), lane_(lane) {
        scheduler_.stack_.push_back(&lane_);
        ++lane_.busy;
    }
    ~Frame() {
        --lane_.busy;
        scheduler_.stack_.pop_back();
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

private:
    SimulatedScheduler& scheduler_;
    SimLane& lane_;
};

// Items a wait set aside because their lane could not run; they go back when the wait ends.
class SimulatedScheduler::ParkedScope {
public:
    ParkedScope(SimulatedScheduler& scheduler, std::vector<Item>& parked)
        : scheduler_(scheduler), parked_(parked) {
        scheduler_.parkedLists_.push_back(&parked_);
    }
    ~ParkedScope() {
        scheduler_.parkedLists_.pop_back();
        for (auto& item : parked_) scheduler_.push(std::move(item));
        parked_.clear();
    }
    ParkedScope(const ParkedScope&) = delete;
    ParkedScope& operator=(const ParkedScope&) = delete;

private:
    SimulatedScheduler& scheduler_;
    std::vector<Item>& parked_;
};

SimulatedScheduler::SimulatedScheduler(double startTime)
    : mainLane_(makeLane("com.tavix.main", false)), startTime_(startTime), now_(startTime) {}

SimulatedScheduler::~SimulatedScheduler() {
    clear();
}

std::shared_ptr<SimLane> SimulatedScheduler::makeLane(std::string name, bool concurrent) {
    auto lane = std::make_shared<SimLane>();
    lane->name = std::move(name);
    lane->concurrent = concurrent;
    return lane;
}

bool SimulatedScheduler::firesAfter(const Item& a, const Item& b) {
    return a.due > b.due || (a.due == b.due && a.seq > b.seq);
}

void SimulatedScheduler::push(Item item) {
    heap_.push_back(std::move(item));
    std::push_heap(heap_.begin(), heap_.end(), firesAfter);
}

SimulatedScheduler::Item SimulatedScheduler::popFirst() {
    std::pop_heap(heap_.begin(), heap_.end(), firesAfter);
    Item item = std::move(heap_.back());
    heap_.pop_back();
    return item;
}

bool SimulatedScheduler::isDropped(const Item& item) {
    return item.timer && (item.timer->cancelled || item.lane->closed);
}

bool SimulatedScheduler::mayRunNow(const Item& item) {
    return !item.lane->stopped && (item.lane->concurrent || item.lane->busy == 0);
}

void SimulatedScheduler::post(const std::shared_ptr<SimLane>& lane, double delay, Block block) {
    push(Item{now_ + dispatch_support::clampDelay(delay), nextSeq_++, lane, std::move(block),
              nullptr});
}

std::shared_ptr<SimTimer> SimulatedScheduler::postTimer(const std::shared_ptr<SimLane>& lane,
                                                        double delay, double interval,
                                                        Block block) {
    auto timer = std::make_shared<SimTimer>();
    timer->block = std::move(block);
    timer->interval = dispatch_support::clampInterval(interval);
    push(Item{now_ + dispatch_support::clampDelay(delay), nextSeq_++, lane, nullptr, timer});
    return timer;
}

void SimulatedScheduler::runItem(Item item) {
    now_ = std::max(now_, item.due);
    Frame frame(*this, *item.lane);
    if (!item.timer) {
        item.block();
        return;
    }
    SimTimer& timer = *item.timer;
    const bool repeating = timer.interval > 0;
    timer.running = true;
    if (!repeating) timer.finished = true;
    timer.block();
    timer.running = false;
    if (timer.cancelled || timer.finished) {
        timer.block = nullptr;
        return;
    }
    item.due +=
        dispatch_support::intervalsToNextFire(now_ - item.due, timer.interval) * timer.interval;
    item.seq = nextSeq_++;
    push(std::move(item));
}

void SimulatedScheduler::runUntil(double deadline, const int* signal) {
    auto signalled = [signal] { return signal && *signal > 0; };
    {
        std::vector<Item> parked;
        ParkedScope scope(*this, parked);
        while (!signalled() && !heap_.empty() && heap_.front().due <= deadline) {
            Item item = popFirst();
            if (isDropped(item)) continue;
            if (!mayRunNow(item)) {
                parked.push_back(std::move(item));
                continue;
            }
            runItem(std::move(item));
        }
    }
    if (!signalled()) now_ = std::max(now_, deadline);
}

void SimulatedScheduler::sync(const std::shared_ptr<SimLane>& lane, Block block) {
    // A global queue is concurrent: its other blocks need not go first.
    if (!lane->concurrent) {
        if (lane->busy > 0) {
            if (!stack_.empty() && stack_.back() == lane.get()) {
                fatal("sync onto queue " + lane->name +
                      " from a block of that queue would deadlock");
            }
            fatal("sync onto queue " + lane->name +
                  ", whose running block is suspended in a wait further down the stack (" +
                  describeStack() + "): the simulation cannot wait for it");
        }
        if (lane->stopped) fatal("sync onto stopped run loop " + lane->name + " would deadlock");
        const std::uint64_t queuedBefore = nextSeq_;
        while (true) {
            std::optional<Item> next;
            {
                std::vector<Item> parked;
                ParkedScope scope(*this, parked);
                while (!heap_.empty() && heap_.front().due <= now_) {
                    Item item = popFirst();
                    if (isDropped(item)) continue;
                    if (item.lane == lane && item.seq < queuedBefore) {
                        next = std::move(item);
                        break;
                    }
                    parked.push_back(std::move(item));
                }
            }
            if (!next) break;
            runItem(std::move(*next));
        }
    }
    Frame frame(*this, *lane);
    block();
}

bool SimulatedScheduler::isCurrent(const SimLane& lane) const {
    if (stack_.empty()) return &lane == mainLane_.get();
    return stack_.back() == &lane;
}

std::size_t SimulatedScheduler::pendingCount() const {
    auto countLive = [](const std::vector<Item>& items) {
        return static_cast<std::size_t>(std::count_if(
            items.begin(), items.end(), [](const Item& item) { return !isDropped(item); }));
    };
    std::size_t count = countLive(heap_);
    for (const auto* parked : parkedLists_) count += countLive(*parked);
    return count;
}

bool SimulatedScheduler::hasRunnableBlocks() const {
    return std::any_of(heap_.begin(), heap_.end(),
                       [](const Item& item) { return !isDropped(item) && mayRunNow(item); });
}

std::string SimulatedScheduler::describeStack() const {
    std::string text;
    for (const SimLane* lane : stack_) {
        if (!text.empty()) text += " > ";
        text += lane->name;
    }
    return text.empty() ? "no block running" : text;
}

void SimulatedScheduler::clear() {
    // Destroying a block may queue another (a destructor that posts), so repeat until empty.
    while (!heap_.empty()) {
        std::vector<Item> items;
        items.swap(heap_);
    }
}

}  // namespace tavix
