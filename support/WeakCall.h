// Callbacks that outlive their owner safely. A block posted to another thread, a closure handed
// to another component, a timer: each holds its owner weakly and does nothing (or answers a
// stated fallback) once the owner is gone.
//
//   queue.async(weakCall(weak_from_this(), [](AutoSwitcher& self) { self.resetBuffer(); }));
//   tap.onForceReset = weakCallOr(switcher, true, [](AutoSwitcher& s) { return s.forceReset(); });
//
// An owner held by a shared_ptr passes itself (or a weak_ptr); an owner that is not (a member
// of a stack object, say) keeps a Lifetime as its last member and passes lifetime.weak().
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tavix {

// Calls body(owner, args…) while the owner lives; nothing after.
template <typename Owner, typename Body>
auto weakCall(std::weak_ptr<Owner> owner, Body body) {
    return [owner = std::move(owner), body = std::move(body)](auto&&... args) mutable {
        if (std::shared_ptr<Owner> self = owner.lock()) {
            std::invoke(body, *self, std::forward<decltype(args)>(args)...);
        }
    };
}

template <typename Owner, typename Body>
auto weakCall(const std::shared_ptr<Owner>& owner, Body body) {
    return weakCall(std::weak_ptr<Owner>(owner), std::move(body));
}

// Returns body(owner, args…) while the owner lives, else `fallback`.
template <typename Owner, typename Result, typename Body>
auto weakCallOr(std::weak_ptr<Owner> owner, Result fallback, Body body) {
    return [owner = std::move(owner), fallback = std::move(fallback),
            body = std::move(body)](auto&&... args) mutable -> Result {
        if (std::shared_ptr<Owner> self = owner.lock()) {
            return std::invoke(body, *self, std::forward<decltype(args)>(args)...);
        }
        return fallback;
    };
}

template <typename Owner, typename Result, typename Body>
auto weakCallOr(const std::shared_ptr<Owner>& owner, Result fallback, Body body) {
    return weakCallOr(std::weak_ptr<Owner>(owner), std::move(fallback), std::move(body));
}

// The weak handle of an owner that is not itself held by a shared_ptr. Declare it as the
// owner's last member, so it expires before any other member is destroyed. Locking it does not
// keep the owner alive: use it only for blocks that run on the thread that destroys the owner
// (the main thread's blocks of main-thread objects).
template <typename Owner>
class Lifetime {
public:
    explicit Lifetime(Owner* owner) : anchor_(owner, [](Owner*) {}) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    std::weak_ptr<Owner> weak() const { return anchor_; }

private:
    std::shared_ptr<Owner> anchor_;  // owns nothing; only its weak references matter
};

}  // namespace tavix
