// A notice of a desktop service (layouts changed, an application activated, the screen locked):
// observers subscribe, and each post reaches every observer later on the main lane, as the
// system's notification centers deliver them.
// Subscribing, unsubscribing and posting may happen on any thread; the list of observers has a
// small lock of its own (a subscription may outlive the desktop), never held while an observer
// runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "support/Subscription.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

template <typename... Args>
class Notice {
public:
    using Callback = std::function<void(Args...)>;

    explicit Notice(Dispatch& dispatch) : dispatch_(dispatch) {}

    // Destroying the subscription removes the observer, also after the notice itself is gone.
    Subscription subscribe(Callback callback) {
        uint64_t id = 0;
        {
            std::lock_guard guard(state_->mutex);
            id = state_->nextID++;
            state_->observers.emplace(id, std::move(callback));
        }
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            auto state = weak.lock();
            if (!state) return;
            Callback removed;  // released outside the lock: it may own anything
            std::lock_guard guard(state->mutex);
            auto it = state->observers.find(id);
            if (it == state->observers.end()) return;
            removed = std::move(it->second);
            state->observers.erase(it);
        });
    }

    // Delivered on the main lane; an observer removed before delivery is not called.
    void post(Args... args) {
        std::weak_ptr<State> weak = state_;
        dispatch_.mainQueue().async([weak, values = std::make_tuple(args...)] {
            auto state = weak.lock();
            if (!state) return;
            std::vector<uint64_t> ids;
            {
                std::lock_guard guard(state->mutex);
                for (const auto& entry : state->observers) ids.push_back(entry.first);
            }
            for (uint64_t id : ids) {
                Callback callback;  // a copy: the observer may unsubscribe while it runs
                {
                    std::lock_guard guard(state->mutex);
                    auto it = state->observers.find(id);
                    if (it == state->observers.end()) continue;
                    callback = it->second;
                }
                std::apply(callback, values);
            }
        });
    }

    std::size_t observerCount() const {
        std::lock_guard guard(state_->mutex);
        return state_->observers.size();
    }

private:
    struct State {
        std::mutex mutex;
        uint64_t nextID = 1;
        std::map<uint64_t, Callback> observers;
    };
    Dispatch& dispatch_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tavix
