#include "input/TapCircuitBreaker.h"

#include <algorithm>

namespace tavix {

std::optional<double> TapCircuitBreaker::recordTimeout(double now) {
    if (isLatched) return kLatched;
    if (lastTimeoutAt > 0 && now - lastTimeoutAt >= quietReset) backoffLevel = 0;
    lastTimeoutAt = now;
    recentTimeouts.push_back(now);
    std::erase_if(recentTimeouts, [&](double at) { return now - at > tripWindow; });
    const int counted = static_cast<int>(recentTimeouts.size());
    if (counted < tripCount) return std::nullopt;
    const std::size_t last = backoffSteps.empty() ? 0 : backoffSteps.size() - 1;
    const std::size_t step = std::min(last, static_cast<std::size_t>(std::max(0, backoffLevel)));
    const double pause = backoffSteps.empty() ? 0 : backoffSteps[step];
    ++backoffLevel;
    recentTimeouts.clear();
    if (backoffLevel < latchAfterTrips) {
        pausedUntil = now + pause;
        return pause;
    }
    isLatched = true;
    pausedUntil = kLatched;
    return kLatched;
}

void TapCircuitBreaker::reset(double now) {
    backoffLevel = 0;
    pausedUntil = 0;
    isLatched = false;
    recentTimeouts.clear();
    lastTimeoutAt = now;
}

}  // namespace tavix
