#include <memory>
#include <mutex>
#include <utility>

#include "support/dispatch/Dispatch.h"
#include "support/dispatch/DispatchSupport.h"

namespace tavix {
namespace {

struct RepeatingState {
    std::mutex mutex;
    bool cancelled = false;
    SourceToken next;  // the pending run
    DispatchQueue* queue = nullptr;
    double interval = 0;
    Block block;
};

void arm(const std::shared_ptr<RepeatingState>& state, double delay);

void fire(const std::weak_ptr<RepeatingState>& weak) {
    std::shared_ptr<RepeatingState> state = weak.lock();
    if (!state) return;
    {
        std::lock_guard guard(state->mutex);
        if (state->cancelled) return;
    }
    state->block();
    arm(state, state->interval);
}

void arm(const std::shared_ptr<RepeatingState>& state, double delay) {
    std::weak_ptr<RepeatingState> weak = state;
    std::lock_guard guard(state->mutex);
    if (state->cancelled) return;
    state->next = state->queue->asyncAfter(delay, [weak] { fire(weak); });
}

class RepeatingHandle : public SourceHandle {
public:
    explicit RepeatingHandle(std::shared_ptr<RepeatingState> state) : state_(std::move(state)) {}
    ~RepeatingHandle() override { cancel(); }

    void cancel() override {
        SourceToken pending;
        {
            std::lock_guard guard(state_->mutex);
            state_->cancelled = true;
            pending = std::move(state_->next);
        }
        // Released outside the lock: cancelling may wait for a run in progress.
    }
    bool isCancelled() const override {
        std::lock_guard guard(state_->mutex);
        return state_->cancelled;
    }

private:
    std::shared_ptr<RepeatingState> state_;
};

}  // namespace

SourceToken scheduleRepeating(DispatchQueue& queue, double delay, double interval, Block block) {
    auto state = std::make_shared<RepeatingState>();
    state->queue = &queue;
    state->interval = dispatch_support::clampInterval(interval);
    if (state->interval <= 0) state->interval = dispatch_support::kMinInterval;
    state->block = std::move(block);
    arm(state, delay);
    return std::make_unique<RepeatingHandle>(std::move(state));
}

}  // namespace tavix
