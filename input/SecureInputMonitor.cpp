#include "input/SecureInputMonitor.h"

#include <stdexcept>
#include <utility>

#include "records/Telemetry.h"
#include "support/WeakCall.h"

namespace tavix {

std::shared_ptr<SecureInputMonitor> SecureInputMonitor::create(
    Dispatch& dispatch, Query query, std::shared_ptr<Telemetry> telemetry) {
    if (!query || !telemetry) {
        throw std::invalid_argument("SecureInputMonitor needs a query and the telemetry");
    }
    return std::make_shared<SecureInputMonitor>(Passkey{}, dispatch, std::move(query),
                                                std::move(telemetry));
}

SecureInputMonitor::SecureInputMonitor(Passkey, Dispatch& dispatch, Query query,
                                       std::shared_ptr<Telemetry> telemetry)
    : dispatch_(dispatch),
      query_(std::move(query)),
      telemetry_(std::move(telemetry)),
      queue_(dispatch.makeSerialQueue("com.tavix.secure-input", QualityOfService::utility)) {}

bool SecureInputMonitor::isActive() const {
    const double now = dispatch_.clock().now();
    std::lock_guard guard(lock_);
    if (inFlight_ && now - inFlightSince_ >= kPendingCountsAsActive) return true;
    return cachedActive_;
}

void SecureInputMonitor::refresh() {
    refresh(dispatch_.clock().now());
}

void SecureInputMonitor::refresh(double now) {
    {
        std::lock_guard guard(lock_);
        if (now < holdUntil_) return;
        // The query under way may have asked before the change that prompted this refresh.
        if (inFlight_) {
            askAgain_ = true;
            return;
        }
        inFlight_ = true;
        inFlightSince_ = now;
    }
    queue_->async(weakCall(weak_from_this(), [](SecureInputMonitor& self) { self.runQuery(); }));
}

void SecureInputMonitor::runQuery() {
    Clock& clock = dispatch_.clock();
    const double started = clock.now();
    const bool active = query_();
    const double finished = clock.now();
    const double milliseconds = (finished - started) * 1000.0;
    const bool slow = milliseconds >= kSlowQueryMs;
    bool changed = false;
    bool askAgain = false;
    {
        std::lock_guard guard(lock_);
        changed = active != cachedActive_;
        cachedActive_ = active;
        if (slow) holdUntil_ = finished + kHoldAfterSlowQuery;
        askAgain = askAgain_ && !slow;
        askAgain_ = false;
        inFlight_ = askAgain;
        if (askAgain) inFlightSince_ = finished;
    }
    if (askAgain) {
        queue_->async(
            weakCall(weak_from_this(), [](SecureInputMonitor& self) { self.runQuery(); }));
    }
    if (onQueryCompleted) onQueryCompleted(active, milliseconds);
    if (!changed && !slow) return;
    std::shared_ptr<Telemetry> telemetry = telemetry_;
    dispatch_.mainQueue().async([telemetry, changed, slow, active, milliseconds] {
        if (changed) telemetry->event("secure_input", {{"active", active}});
        if (slow) telemetry->slowCall("secure_input_check", milliseconds);
    });
}

}  // namespace tavix
