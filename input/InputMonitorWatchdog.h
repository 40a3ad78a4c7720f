// Watches the keyboard below the event tap, through the HID monitor port on a thread of its own
// ("com.tavix.iohid-watchdog"): every keystroke it sees (at most one per 0.2 s) asks the event
// tap to check its health at once, so a disabled tap is noticed at the first key instead of at
// the next 2-second tick. Optional: it needs the right to read the keyboard devices.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "support/dispatch/Dispatch.h"

namespace tavix {

class HidMonitor;

class InputMonitorWatchdog {
public:
    static constexpr double kThrottle = 0.2;

    // `onKeystroke` runs on the watchdog's thread. The monitor and the dispatch must outlive the
    // watchdog.
    InputMonitorWatchdog(Dispatch& dispatch, HidMonitor& monitor,
                         std::function<void()> onKeystroke);
    ~InputMonitorWatchdog();
    InputMonitorWatchdog(const InputMonitorWatchdog&) = delete;
    InputMonitorWatchdog& operator=(const InputMonitorWatchdog&) = delete;

    // Main thread. False (and nothing running) without access to the keyboard devices, after
    // asking for it once, or when they cannot be opened.
    bool start();
    // Idempotent; also done by the destructor.
    void stop();
    bool isRunning() const;

private:
    void onInput();

    Dispatch& dispatch_;
    HidMonitor& monitor_;
    std::function<void()> onKeystroke_;

    mutable std::mutex lock_;  // guards loop_
    std::shared_ptr<RunLoop> loop_;
    // Watchdog thread only.
    double lastCheck_ = -1e9;
};

}  // namespace tavix
