// Whether secure text input is on: a password field is focused, or another client holds the
// keyboard. While it is on the event tap passes every event untouched and nothing reaches the
// pipeline, tap time-outs do not charge the breaker and health checks wait.
//
// The system query can be slow, so its answer is cached and refreshed in the background (the
// tap's 2-second timer, start-up, an application switch); a query that has not returned after
// 5 seconds is itself taken for secure input being on, and a query of 100 ms or more holds the
// next one off for 30 seconds. isActive() never waits for a query. Thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "support/dispatch/Dispatch.h"

namespace tavix {

class Telemetry;

class SecureInputMonitor : public std::enable_shared_from_this<SecureInputMonitor> {
public:
    using Query = std::function<bool()>;

    static constexpr double kPendingCountsAsActive = 5.0;
    static constexpr double kSlowQueryMs = 100.0;
    static constexpr double kHoldAfterSlowQuery = 30.0;

    // `query` asks the system (on the monitor's own queue "com.tavix.secure-input");
    // `telemetry` receives the breadcrumb of a change and the report of a slow query.
    static std::shared_ptr<SecureInputMonitor> create(Dispatch& dispatch, Query query,
                                                      std::shared_ptr<Telemetry> telemetry);

    // Any thread: the cached answer, or true while a query has been pending 5 s or more.
    bool isActive() const;
    // Any thread: starts a background query unless a hold is in force; while one is in flight,
    // another follows it (it may have asked before whatever prompted this refresh).
    void refresh(double now);
    void refresh();  // now on the dispatch clock

    // Called on the monitor's queue after each query with the answer and its milliseconds.
    // Set before the first refresh.
    std::function<void(bool active, double milliseconds)> onQueryCompleted;

private:
    struct Passkey {};

public:
    SecureInputMonitor(Passkey, Dispatch& dispatch, Query query,
                       std::shared_ptr<Telemetry> telemetry);

private:
    void runQuery();

    Dispatch& dispatch_;
    Query query_;
    std::shared_ptr<Telemetry> telemetry_;
    std::shared_ptr<DispatchQueue> queue_;

    mutable std::mutex lock_;  // guards the five fields below
    bool cachedActive_ = false;
    bool inFlight_ = false;
    bool askAgain_ = false;  // a refresh came while a query was under way
    double inFlightSince_ = 0;
    double holdUntil_ = 0;
};

}  // namespace tavix
