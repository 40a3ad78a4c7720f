// The event taps on X11.
//
// A tap at the head of the key stream grabs every physical keyboard with XInput2 (the slave
// keyboards; the XTEST ones, where our own events come from, stay free), so their keys come to
// us alone. Each key goes through the tap's callback on the tap's run loop; a key passed on is
// put back into the server with XTest (X11Injector), a swallowed one is simply not. A tap for
// mouse clicks grabs the physical pointers the same way (the guard during a hold-back); a
// listen-only tap for clicks reads raw button events on the root window and takes nothing.
//
// Safety of the user's keyboard comes before everything:
//   - A callback that runs longer than the time-out: a watchdog thread releases the grabs,
//     passes on the stuck key and whatever was queued behind it, in order, and the callback later
//     receives tapDisabledByTimeout — as a system that disables a slow tap does.
//   - The panic chord (Backspace, Return and Escape held together), checked before anything else
//     is done with a key, releases every grab and keeps them released until clearPanic().
//   - A modifier held when a grab starts would lose its release to the grab: a grab waits until
//     no key is down.
//   - Keyboards plugged in or reattached later are grabbed when the device hierarchy changes.
// A dead client's grabs are dropped by the X server; a stopped one's by the guardian process
// (X11Guardian).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/EventTap.h"
#include "platform/x11/X11Injector.h"

namespace tavix {

class Dispatch;
class X11Tap;

class X11EventTaps : public EventTapService, public std::enable_shared_from_this<X11EventTaps> {
public:
    struct Options {
        // How long a callback may take before the watchdog releases the keyboard.
        double tapTimeout = 1.0;
        // Called on the main queue when the panic chord released the keyboard.
        std::function<void()> onPanic;
        // Told of every connection that grabs devices, by a window it owns (for the guardian,
        // which releases the grabs of a stopped Tavix).
        std::function<void(unsigned long window)> onGrabConnection;
    };

    static std::shared_ptr<X11EventTaps> create(Dispatch& dispatch, X11Injector& injector,
                                                std::string displayName, Options options);
    ~X11EventTaps() override;

    std::shared_ptr<EventTap> createTap(TapPlacement placement, TapOptions options,
                                        uint64_t eventMask, TapCallback callback,
                                        RunLoop& runLoop) override;
    std::shared_ptr<EventSource> createPrivateEventSource() override;
    void post(const Event& event, TapLocation location) override;
    uint64_t currentHardwareFlags() const override;

    // Grabs stay released after the panic chord until this is called (the user resumed).
    void clearPanic();
    bool panicked() const { return panicked_.load(); }
    // Why the last tap could not be created (a grab refused, the display gone); empty if none.
    std::string lastError() const;

    // For the taps.
    Dispatch& dispatch() { return dispatch_; }
    X11Injector& injector() { return injector_; }
    const std::string& displayName() const { return displayName_; }
    double tapTimeout() const { return options_.tapTimeout; }
    void noteGrabConnection(unsigned long window) {
        if (options_.onGrabConnection) options_.onGrabConnection(window);
    }
    void notePanic();
    void setLastError(std::string error);

private:
    X11EventTaps(Dispatch& dispatch, X11Injector& injector, std::string displayName,
                 Options options);
    void watch();
    void forEachTap(const std::function<void(X11Tap&)>& body);

    Dispatch& dispatch_;
    X11Injector& injector_;
    const std::string displayName_;
    const Options options_;
    std::atomic<bool> panicked_{false};
    std::atomic<int64_t> nextSourceID_{0x7461760000};

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::weak_ptr<X11Tap>> taps_;
    std::string lastError_;
    std::thread watchdog_;
};

}  // namespace tavix
