// The smaller system services of the simulated desktop: secure input, the HID keyboard
// monitor, screen lock, sounds, the login item and the running copies, each with the switches tests
// need. Safe to call from any thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Notice.h"
#include "platform/SystemServices.h"
#include "platform/sim/SimLock.h"
#include "platform/sim/SimWorkspace.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

// Secure input is on while the frontmost application's focused field is a password field,
// or while a test says another client holds the keyboard.
class SimSecureInput : public SecureInputProbe {
public:
    SimSecureInput(SimWorkspace& workspace, Clock& clock);
    // Takes queryDelay() seconds (on the dispatch clock), like a slow system query.
    bool isSecureEventInputEnabled() override;

    void setHeldByOtherClient(bool held) { heldByOtherClient_ = held; }
    void setQueryDelay(double seconds) { queryDelay_ = seconds; }
    int queryCount() const { return queryCount_; }

private:
    SimWorkspace& workspace_;
    Clock& clock_;
    std::atomic<bool> heldByOtherClient_ = false;
    std::atomic<double> queryDelay_ = 0;
    std::atomic<int> queryCount_ = 0;
};

// Raw key presses of the hardware keyboard, seen below the event taps (a swallowed key is
// still seen). Access starts granted.
class SimHidMonitor : public HidMonitor {
public:
    explicit SimHidMonitor(SimLockRef lock = makeSimLock());

    HidAccess checkListenAccess() override;
    // An undecided access becomes answerOnRequest(); a decided one stays as it is.
    bool requestListenAccess() override;
    bool start(RunLoop& runLoop, std::function<void(uint32_t usage, bool pressed)> onKey) override;
    void stop() override;

    void setAccess(HidAccess access);
    void setAnswerOnRequest(HidAccess answer);
    int requestCount() const;
    bool isRunning() const;
    // The desktop reports a hardware key (a HID usage of page 7) to the running listener.
    void deliver(uint32_t usage, bool pressed);

private:
    struct Listener {
        RunLoop* runLoop = nullptr;
        std::function<void(uint32_t, bool)> onKey;
        std::atomic<bool> active = true;
    };

    const SimLockRef lock_;
    HidAccess access_ = HidAccess::granted;
    HidAccess answerOnRequest_ = HidAccess::denied;
    int requestCount_ = 0;
    std::shared_ptr<Listener> listener_;
};

class SimScreenLock : public ScreenLockService {
public:
    explicit SimScreenLock(Dispatch& dispatch, SimLockRef lock = makeSimLock())
        : lock_(std::move(lock)), changed_(dispatch) {}
    bool isLocked() override;
    Subscription onScreenLockChanged(std::function<void(bool locked)> callback) override {
        return changed_.subscribe(std::move(callback));
    }
    // Every call posts a notice, also one that repeats the current state (the system does).
    void setLocked(bool locked);

private:
    const SimLockRef lock_;
    bool locked_ = false;
    Notice<bool> changed_;
};

// Records the names played; every non-empty name exists.
class SimSoundPlayer : public SoundPlayer {
public:
    explicit SimSoundPlayer(SimLockRef lock = makeSimLock()) : lock_(std::move(lock)) {}
    bool play(const std::string& name) override;
    std::vector<std::string> played() const;

private:
    const SimLockRef lock_;
    std::vector<std::string> played_;
};

class SimLoginItems : public LoginItemService {
public:
    explicit SimLoginItems(SimLockRef lock = makeSimLock()) : lock_(std::move(lock)) {}
    LoginItemStatus status() override;
    bool registerItem(std::string& error) override;
    bool unregisterItem(std::string& error) override;

    void setStatus(LoginItemStatus status);
    // While set, registering and unregistering fail with this message.
    void setFailure(std::optional<std::string> message);

private:
    bool change(LoginItemStatus target, std::string& error);

    const SimLockRef lock_;
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    std::optional<std::string> failure_;
};

// The desktop's running copies by identifier, so that tests can start a second copy of the
// application on the same desktop.
class SimInstanceRegistry : public InstanceRegistry {
public:
    explicit SimInstanceRegistry(SimLockRef lock = makeSimLock()) : lock_(std::move(lock)) {}
    std::optional<int> registerInstance(const std::string& identifier, int pid) override;
    void unregisterInstance(const std::string& identifier, int pid) override;

private:
    const SimLockRef lock_;
    std::map<std::string, int> running_;
};

}  // namespace tavix
