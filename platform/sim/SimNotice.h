// A system notification of the simulated desktop: observers subscribe, and each post reaches
// every observer later on the main lane, as the system's notification centers deliver them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "support/Subscription.h"
#include "support/dispatch/Dispatch.h"

namespace tavix::sim {

template <typename... Args>
class Notice {
public:
    using Callback = std::function<void(Args...)>;

    explicit Notice(Dispatch& dispatch) : dispatch_(dispatch) {}

    // Destroying the subscription removes the observer, also after the notice itself is gone.
    Subscription subscribe(Callback callback) {
        uint64_t id = state_->nextID++;
        state_->observers.emplace(id, std::move(callback));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) state->observers.erase(id);
        });
    }

    // Delivered on the main lane; an observer removed before delivery is not called.
    void post(Args... args) {
        std::weak_ptr<State> weak = state_;
        dispatch_.mainQueue().async([weak, values = std::make_tuple(args...)] {
            auto state = weak.lock();
            if (!state) return;
            std::vector<uint64_t> ids;
            for (const auto& entry : state->observers) ids.push_back(entry.first);
            for (uint64_t id : ids) {
                auto it = state->observers.find(id);
                if (it == state->observers.end()) continue;
                auto callback = it->second;  // the observer may unsubscribe while it runs
                std::apply(callback, values);
            }
        });
    }

    std::size_t observerCount() const { return state_->observers.size(); }

private:
    struct State {
        uint64_t nextID = 1;
        std::map<uint64_t, Callback> observers;
    };
    Dispatch& dispatch_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tavix::sim
