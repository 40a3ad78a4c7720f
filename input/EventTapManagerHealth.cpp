// Keeping the tap alive. A tap the system disabled is re-enabled in place, or, after a time-out,
// torn down (quarantined) and rebuilt later; a circuit breaker counts the time-outs, pausing the
// tap after each trip and latching it off after repeated trips until the user resumes it. Health
// checks run every 2 seconds on their own queue, at once when the HID watchdog sees a key, after
// an unlock, after a user-input disable and after a manual resume.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "input/EventTapManager.h"
#include "records/IncidentLog.h"
#include "support/Log.h"
#include "support/WeakCall.h"

namespace tavix {
namespace {

// Seconds since the machine booted, for reports.
double systemUptime() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

// --- Disabled notices (tap thread) ---------------------------------------------------------

void EventTapManager::handleTimeout() {
    // Until the tap is back, keys pass without it.
    unseenKeys_ = true;
    std::optional<double> blockedMs;
    if (isBlocking_) blockedMs = (now() - blockingStartTime_) * 1000.0;
    const std::optional<Telemetry::CallbackStats> stats = callbackStats();
    const bool chargeable = isChargeable();
    quarantineTaps("timeout", chargeable);
    const bool secure = secureInputActive();
    IncidentLog::Details details{{"reason", "timeout"}, {"secure_input", secure}};
    if (blockedMs) details["blocked_ms"] = static_cast<int64_t>(*blockedMs);
    if (stats) stats->addTo(details);
    incidents().record(IncidentLog::Kind::tapDisabled, details);
    Telemetry::TapDisabled report;
    report.reason = "timeout";
    report.secureInput = secure;
    report.blockedMs = blockedMs;
    report.stats = stats;
    reportTapDisabled(std::move(report));
}

void EventTapManager::handleUserInputDisable() {
    unseenKeys_ = true;
    {
        std::lock_guard guard(lock_);
        shared_.disableCause = DisableCause::userInput;
    }
    if (!isChargeable() || breaker_.isLatched || breaker_.pausedUntil > now()) return;
    healthQueue_->async(weakCall(
        weak_from_this(), [](EventTapManager& self) { self.checkTapHealth("callback-reenable"); }));
}

void EventTapManager::reportTapDisabled(Telemetry::TapDisabled report) {
    if (!telemetry().reportingActive()) return;
    report.appUptimeSeconds = now() - launchedAt_;
    report.systemUptimeSeconds = systemUptime();
    std::shared_ptr<Telemetry> telemetry = records_.telemetry;
    dispatch_.globalQueue(QualityOfService::utility).async([telemetry, report] {
        telemetry->eventTapDisabled(report);
    });
}

// --- Quarantine and reinstallation (tap thread) --------------------------------------------

void EventTapManager::quarantineTaps(const std::string& reason, bool chargeable) {
    if (isQuarantined_ || !eventTap_) return;
    const double at = now();
    isQuarantined_ = true;
    unseenKeys_ = true;
    bool quiet = true;
    std::optional<double> pause;
    if (chargeable) {
        const bool wasLatched = breaker_.isLatched;
        pause = breaker_.recordTimeout(at);
        quiet = wasLatched || !pause;
    }
    std::shared_ptr<EventTap> guardTap;
    int generation = 0;
    {
        std::lock_guard guard(lock_);
        shared_.pausedUntil = breaker_.pausedUntil;
        shared_.quarantined = true;
        shared_.reinstallPending = false;
        shared_.tap.reset();
        shared_.listenTap.reset();
        shared_.disableCause = DisableCause::none;
        guardTap = std::move(shared_.guardTap);
        shared_.guardTap.reset();
        shared_.guardArmed = false;
        generation = shared_.tapGeneration;
    }
    // Torn down after the callback that is running now has returned.
    std::shared_ptr<EventTap> keyboard = std::move(eventTap_);
    std::shared_ptr<EventTap> listen = std::move(listenTap_);
    eventTap_.reset();
    listenTap_.reset();
    if (std::shared_ptr<RunLoop> loop = runLoop()) {
        loop->perform([keyboard, listen, guardTap] {
            if (listen) listen->invalidate();
            if (guardTap) guardTap->invalidate();
            if (keyboard) keyboard->invalidate();
        });
    }
    if (isBlocking_) forceReset(at - blockingStartTime_);
    incidents().record(IncidentLog::Kind::tapQuarantined, {{"reason", reason},
                                                           {"generation", generation},
                                                           {"breaker_charged", chargeable},
                                                           {"latched", breaker_.isLatched}});
    if (quiet) return;
    publishPausedState(true, breaker_.isLatched);
    telemetry().breakerTripped(breaker_.backoffLevel, pause.value_or(0), callbackStats());
}

void EventTapManager::reinstallTaps(const std::string& trigger) {
    if (!isQuarantined_ || !runLoop()) {
        std::lock_guard guard(lock_);
        shared_.reinstallPending = false;
        return;
    }
    if (installTapSet()) {
        isQuarantined_ = false;
        int generation = 0;
        {
            std::lock_guard guard(lock_);
            shared_.quarantined = false;
            shared_.reinstallFailures = 0;
            shared_.nextReinstallAt = 0;
            shared_.reinstallPending = false;
            generation = shared_.tapGeneration;
        }
        log::error(LogCategory::tap, "tap set reinstalled ({})", trigger);
        incidents().record(IncidentLog::Kind::tapReinstalled,
                           {{"trigger", trigger}, {"generation", generation}});
        publishPausedState(false, false);
        return;
    }
    int failures = 0;
    {
        std::lock_guard guard(lock_);
        const int before = shared_.reinstallFailures;
        failures = before + 1;
        shared_.reinstallFailures = failures;
        const double wait =
            std::min(kReinstallBaseWait * std::pow(2.0, std::min(before, kReinstallMaxDoublings)),
                     kReinstallMaxWait);
        shared_.nextReinstallAt = now() + wait;
        shared_.reinstallPending = false;
    }
    incidents().record(IncidentLog::Kind::tapReinstallFailed,
                       {{"trigger", trigger}, {"failures", failures}});
}

// --- Health checks (health queue) ----------------------------------------------------------

void EventTapManager::checkTapHealth(const std::string& trigger) {
    if (isScreenLocked() || secureInputActive()) return;
    const double at = now();
    std::shared_ptr<EventTap> tap;
    std::shared_ptr<EventTap> listen;
    DisableCause cause = DisableCause::none;
    double pausedUntil = 0;
    {
        std::lock_guard guard(lock_);
        if (shared_.quarantined) {
            if (at < shared_.pausedUntil || at < shared_.nextReinstallAt ||
                shared_.reinstallPending) {
                return;
            }
            shared_.reinstallPending = true;
        } else {
            tap = shared_.tap;
            if (!tap) return;
            listen = shared_.listenTap;
            cause = shared_.disableCause;
            pausedUntil = shared_.pausedUntil;
        }
    }
    if (!tap) {
        onTapThread([trigger](EventTapManager& self) { self.reinstallTaps(trigger); });
        return;
    }
    if (listen && !listen->isEnabled()) listen->setEnabled(true);
    if (tap->isEnabled()) return;
    if (cause == DisableCause::none) {
        // Disabled without the callback having been told: rebuilt from scratch.
        onTapThread([tap, trigger](EventTapManager& self) {
            if (self.eventTap_ == tap) {
                self.quarantineTaps("found-disabled-" + trigger, self.isChargeable());
            }
        });
        return;
    }
    if (at < pausedUntil) return;
    const std::string reason = cause == DisableCause::ours ? trigger + "-after-lock" : trigger;
    incidents().record(IncidentLog::Kind::tapReenableAttempt, {{"trigger", reason}});
    const double started = now();
    tap->setEnabled(true);
    const double enableMs = (now() - started) * 1000.0;
    {
        std::lock_guard guard(lock_);
        if (shared_.tap == tap) shared_.disableCause = DisableCause::none;
    }
    log::error(LogCategory::tap, "tap was disabled — re-enabled ({})", reason);
    incidents().record(IncidentLog::Kind::tapReenabled,
                       {{"reason", reason}, {"enable_ms", static_cast<int64_t>(enableMs)}});
    publishPausedState(false, false);
    sendReenableReport(reason);
}

void EventTapManager::sendReenableReport(const std::string& trigger) {
    if (!telemetry().reportingActive()) return;
    dispatch_.mainQueue().async(weakCall(weak_from_this(), [trigger](EventTapManager& self) {
        Telemetry::TapDisabled report;
        report.reason = trigger;
        report.secureInput = false;
        if (self.platform_.workspace) {
            if (auto front = self.platform_.workspace->frontmostApplication()) {
                report.frontApp = front->bundleID;
            }
        }
        self.reportTapDisabled(std::move(report));
    }));
}

void EventTapManager::disableForScreenLock() {
    std::shared_ptr<EventTap> tap;
    {
        std::lock_guard guard(lock_);
        if (!shared_.tap) return;
        shared_.disableCause = DisableCause::ours;
        tap = shared_.tap;
    }
    tap->setEnabled(false);
}

// --- Resume and the paused indicator -------------------------------------------------------

void EventTapManager::resumeTap() {
    onTapThread([](EventTapManager& self) {
        self.breaker_.reset(self.now());
        {
            std::lock_guard guard(self.lock_);
            self.shared_.pausedUntil = 0;
            self.shared_.reinstallFailures = 0;
            self.shared_.nextReinstallAt = 0;
        }
        self.incidents().record(IncidentLog::Kind::breakerResumed);
        self.publishPausedState(false, false);
        self.healthQueue_->async(weakCall(self.weak_from_this(), [](EventTapManager& manager) {
            manager.checkTapHealth("user-resume");
        }));
    });
}

void EventTapManager::publishPausedState(bool paused, bool latched) {
    if (!dispatch_.isMainThread()) {
        dispatch_.mainQueue().async(
            weakCall(weak_from_this(), [paused, latched](EventTapManager& self) {
                self.publishPausedState(paused, latched);
            }));
        return;
    }
    {
        std::lock_guard guard(lock_);
        if (shared_.pausedIndicatorShown == paused && shared_.pausedIndicatorLatched == latched) {
            return;
        }
        shared_.pausedIndicatorShown = paused;
        shared_.pausedIndicatorLatched = latched;
    }
    if (onTapPausedChanged) onTapPausedChanged(paused, latched);
}

}  // namespace tavix
