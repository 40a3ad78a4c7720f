#include "platform/sim/SimSystemServices.h"

#include <utility>

#include "support/dispatch/Dispatch.h"

namespace tavix {

SimSecureInput::SimSecureInput(SimWorkspace& workspace, Clock& clock)
    : workspace_(workspace), clock_(clock) {}

bool SimSecureInput::isSecureEventInputEnabled() {
    ++queryCount_;
    if (const double delay = queryDelay_; delay > 0) clock_.sleepFor(delay);
    if (heldByOtherClient_) return true;
    auto field = workspace_.focusedField();
    return field && field->isPassword();
}

SimHidMonitor::SimHidMonitor(SimLockRef lock) : lock_(std::move(lock)) {}

HidAccess SimHidMonitor::checkListenAccess() {
    SimGuard guard(*lock_);
    return access_;
}

bool SimHidMonitor::requestListenAccess() {
    SimGuard guard(*lock_);
    ++requestCount_;
    if (access_ == HidAccess::unknown) access_ = answerOnRequest_;
    return access_ == HidAccess::granted;
}

bool SimHidMonitor::start(RunLoop& runLoop, std::function<void(uint32_t, bool)> onKey) {
    auto listener = std::make_shared<Listener>();
    listener->runLoop = &runLoop;
    listener->onKey = std::move(onKey);
    std::shared_ptr<Listener> previous;  // released outside the lock: it owns a callback
    SimGuard guard(*lock_);
    if (access_ != HidAccess::granted || !listener->onKey) return false;
    if (listener_) listener_->active = false;
    previous = std::exchange(listener_, std::move(listener));
    return true;
}

void SimHidMonitor::stop() {
    std::shared_ptr<Listener> stopped;  // released outside the lock: it owns a callback
    SimGuard guard(*lock_);
    if (listener_) listener_->active = false;
    stopped = std::move(listener_);
}

void SimHidMonitor::setAccess(HidAccess access) {
    SimGuard guard(*lock_);
    access_ = access;
}

void SimHidMonitor::setAnswerOnRequest(HidAccess answer) {
    SimGuard guard(*lock_);
    answerOnRequest_ = answer;
}

int SimHidMonitor::requestCount() const {
    SimGuard guard(*lock_);
    return requestCount_;
}

bool SimHidMonitor::isRunning() const {
    SimGuard guard(*lock_);
    return listener_ != nullptr;
}

void SimHidMonitor::deliver(uint32_t usage, bool pressed) {
    SimGuard guard(*lock_);
    if (!listener_) return;
    listener_->runLoop->perform([listener = listener_, usage, pressed] {
        if (listener->active) listener->onKey(usage, pressed);
    });
}

bool SimScreenLock::isLocked() {
    SimGuard guard(*lock_);
    return locked_;
}

void SimScreenLock::setLocked(bool locked) {
    // Under the lock, so that the notices go out in the order the states were set.
    SimGuard guard(*lock_);
    locked_ = locked;
    changed_.post(locked);
}

bool SimSoundPlayer::play(const std::string& name) {
    if (name.empty()) return false;
    SimGuard guard(*lock_);
    played_.push_back(name);
    return true;
}

std::vector<std::string> SimSoundPlayer::played() const {
    SimGuard guard(*lock_);
    return played_;
}

LoginItemStatus SimLoginItems::status() {
    SimGuard guard(*lock_);
    return status_;
}

void SimLoginItems::setStatus(LoginItemStatus status) {
    SimGuard guard(*lock_);
    status_ = status;
}

void SimLoginItems::setFailure(std::optional<std::string> message) {
    SimGuard guard(*lock_);
    failure_ = std::move(message);
}

bool SimLoginItems::change(LoginItemStatus target, std::string& error) {
    SimGuard guard(*lock_);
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

std::optional<int> SimInstanceRegistry::registerInstance(const std::string& identifier, int pid) {
    SimGuard guard(*lock_);
    auto [entry, added] = running_.emplace(identifier, pid);
    if (added) return std::nullopt;
    return entry->second;
}

void SimInstanceRegistry::unregisterInstance(const std::string& identifier, int pid) {
    SimGuard guard(*lock_);
    if (auto found = running_.find(identifier); found != running_.end() && found->second == pid) {
        running_.erase(found);
    }
}

}  // namespace tavix
