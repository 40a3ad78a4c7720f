#include "input/InputMonitorWatchdog.h"

#include <utility>

#include "platform/SystemServices.h"
#include "support/Log.h"

namespace tavix {

InputMonitorWatchdog::InputMonitorWatchdog(Dispatch& dispatch, HidMonitor& monitor,
                                           std::function<void()> onKeystroke)
    : dispatch_(dispatch), monitor_(monitor), onKeystroke_(std::move(onKeystroke)) {}

InputMonitorWatchdog::~InputMonitorWatchdog() {
    stop();
}

bool InputMonitorWatchdog::start() {
    if (isRunning()) return true;
    if (monitor_.checkListenAccess() != HidAccess::granted) {
        monitor_.requestListenAccess();
        if (monitor_.checkListenAccess() != HidAccess::granted) {
            log::info(LogCategory::tap,
                      "InputMonitorWatchdog: keyboard devices not readable — watchdog inactive "
                      "(tap self-recovery still active)");
            return false;
        }
    }
    std::shared_ptr<RunLoop> loop =
        dispatch_.startThread("com.tavix.iohid-watchdog", QualityOfService::utility);
    // The monitor stops calling before stop() returns, so `this` outlives every call.
    if (!monitor_.start(*loop, [this](uint32_t, bool) { onInput(); })) {
        log::error(LogCategory::tap,
                   "InputMonitorWatchdog: could not open the keyboard devices — watchdog inactive");
        loop->stop();
        dispatch_.joinThread(*loop);
        return false;
    }
    {
        std::lock_guard guard(lock_);
        loop_ = std::move(loop);
    }
    log::info(LogCategory::tap, "InputMonitorWatchdog: started on dedicated thread");
    return true;
}

void InputMonitorWatchdog::stop() {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard guard(lock_);
        loop = std::move(loop_);
        loop_.reset();
    }
    if (!loop) return;
    monitor_.stop();
    loop->stop();
    dispatch_.joinThread(*loop);
}

bool InputMonitorWatchdog::isRunning() const {
    std::lock_guard guard(lock_);
    return loop_ != nullptr;
}

void InputMonitorWatchdog::onInput() {
    const double now = dispatch_.clock().now();
    if (now - lastCheck_ < kThrottle) return;
    lastCheck_ = now;
    if (onKeystroke_) onKeystroke_();
}

}  // namespace tavix
