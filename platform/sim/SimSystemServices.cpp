#include "platform/sim/SimSystemServices.h"

#include "support/dispatch/Dispatch.h"

namespace tavix {

SimSecureInput::SimSecureInput(SimWorkspace& workspace, Clock& clock)
    : workspace_(workspace), clock_(clock) {}

bool SimSecureInput::isSecureEventInputEnabled() {
    ++queryCount_;
    if (queryDelay_ > 0) clock_.sleepFor(queryDelay_);
    if (heldByOtherClient_) return true;
    auto field = workspace_.focusedField();
    return field && field->isPassword();
}

bool SimHidMonitor::requestListenAccess() {
    ++requestCount_;
    if (access_ == HidAccess::unknown) access_ = answerOnRequest_;
    return access_ == HidAccess::granted;
}

bool SimHidMonitor::start(RunLoop& runLoop, std::function<void(uint32_t, bool)> onKey) {
    if (access_ != HidAccess::granted || !onKey) return false;
    stop();
    listener_ = std::make_shared<Listener>(Listener{&runLoop, std::move(onKey), true});
    return true;
}

void SimHidMonitor::stop() {
    if (listener_) listener_->active = false;
    listener_.reset();
}

void SimHidMonitor::deliver(uint32_t usage, bool pressed) {
    if (!listener_) return;
    listener_->runLoop->perform([listener = listener_, usage, pressed] {
        if (listener->active) listener->onKey(usage, pressed);
    });
}

void SimScreenLock::setLocked(bool locked) {
    locked_ = locked;
    changed_.post(locked);
}

bool SimSoundPlayer::play(const std::string& name) {
    if (name.empty()) return false;
    played_.push_back(name);
    return true;
}

bool SimLoginItems::change(LoginItemStatus target, std::string& error) {
    if (failure_) {
        error = *failure_;
        return false;
    }
    status_ = target;
    return true;
}

bool SimLoginItems::registerItem(std::string& error) {
    return change(LoginItemStatus::enabled, error);
}

bool SimLoginItems::unregisterItem(std::string& error) {
    return change(LoginItemStatus::notRegistered, error);
}

}  // namespace tavix
