// Counts the event tap's time-outs. Each trip pauses the tap for a back-off period; repeated
// trips latch it off until the user resumes it by hand. With the values below the first
// time-out pauses for 30 s, and a second one latches unless 600 s without a time-out passed.
// A plain value, owned by the tap thread.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace tavix {

struct TapCircuitBreaker {
    // Time-outs within tripWindow seconds that trip the breaker.
    int tripCount = 1;
    double tripWindow = 60.0;
    // The pause for back-off level 0, 1, 2, 3 (and beyond: the last one).
    std::vector<double> backoffSteps{30, 60, 180, 300};
    // Seconds without a time-out after which the back-off level returns to 0.
    double quietReset = 600.0;
    // The back-off level at which the breaker latches.
    int latchAfterTrips = 2;

    std::vector<double> recentTimeouts;
    int backoffLevel = 0;
    double pausedUntil = 0;  // +infinity when latched
    bool isLatched = false;
    double lastTimeoutAt = 0;  // 0: none yet

    static constexpr double kLatched = std::numeric_limits<double>::infinity();

    // A time-out at `now`: the pause to apply (kLatched when latched), none when it does not
    // trip the breaker.
    std::optional<double> recordTimeout(double now);
    // The user resumes by hand: back to closed.
    void reset(double now);
};

}  // namespace tavix
