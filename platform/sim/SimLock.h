// The lock over the simulated desktop's state.
//
// In virtual time everything runs on one thread and the lock is never contended. In real time
// the desktop is touched from the test's thread, the window server's queue, the tap threads,
// workers on the global queues and the main thread at once, so every part takes this lock
// around its state. There is one lock for the whole desktop, shared by its parts and by what
// they hand out (fields, taps, elements): a part may call another while holding it, and an
// operation that spans parts (a key reaching a field) sees them consistent. It is recursive for
// that reason.
//
// Held only for short accesses to state: never while a tap callback, an observer or a HID
// listener runs, and never while a part sleeps (a slow query, an unresponsive application), so
// another thread that has to wait for the desktop only ever waits for a few instructions.
// Release it before calling out; a call-out site must not be reached with the lock already held
// further up the stack, since unlocking a recursive mutex releases only one level.
//
// A desktop in virtual time switches its lock off: every part runs on the one thread that
// drives the simulated dispatch, and `tavix simulate` takes the lock tens of times per key,
// which would cost it several percent of its speed for nothing.
#pragma once

#include <memory>
#include <mutex>

namespace tavix {

class SimLock {
public:
    explicit SimLock(bool threaded = true) : threaded_(threaded) {}
    void lock() {
        if (threaded_) mutex_.lock();
    }
    void unlock() {
        if (threaded_) mutex_.unlock();
    }
    bool try_lock() { return !threaded_ || mutex_.try_lock(); }

private:
    const bool threaded_;
    std::recursive_mutex mutex_;
};

using SimLockRef = std::shared_ptr<SimLock>;
using SimGuard = std::lock_guard<SimLock>;

// `threaded` is false only for the lock of a desktop in virtual time.
inline SimLockRef makeSimLock(bool threaded = true) {
    return std::make_shared<SimLock>(threaded);
}

}  // namespace tavix
