// What the real and the simulated dispatch share: the rules about time, and how a misuse that
// would hang or corrupt the program is reported.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavix::dispatch_support {

// A programming error that would otherwise hang the program or break serial execution.
[[noreturn]] inline void fatal(const std::string& message) {
    std::fprintf(stderr, "tavix dispatch: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Longer delays are treated as this (about 31 years): far enough to mean "never" in practice,
// near enough that steady_clock arithmetic cannot overflow.
inline constexpr double kMaxDelay = 1e9;
// A repeating timer never fires more often than this, so a tiny interval cannot starve a loop.
inline constexpr double kMinInterval = 1e-4;

// A delay in seconds made safe to add to a time: negative and NaN become 0.
inline double clampDelay(double seconds) {
    if (!(seconds > 0)) return 0;
    return seconds < kMaxDelay ? seconds : kMaxDelay;
}

// A repeat interval: <= 0 or NaN means one-shot (0); otherwise at least kMinInterval.
inline double clampInterval(double seconds) {
    if (!(seconds > 0)) return 0;
    if (seconds < kMinInterval) return kMinInterval;
    return seconds < kMaxDelay ? seconds : kMaxDelay;
}

// Whether a wait's time-out is a deadline at all: negative, NaN and anything beyond kMaxDelay
// wait forever.
inline bool waitHasDeadline(double timeoutSeconds) {
    return timeoutSeconds >= 0 && timeoutSeconds < kMaxDelay;
}

// How many intervals after `due` the next fire of a repeating timer comes, given that `lateBy`
// seconds have passed since `due`. Missed fires are skipped, keeping the timer's phase.
inline double intervalsToNextFire(double lateBy, double interval) {
    if (!(lateBy >= 0)) return 1;
    return std::floor(lateBy / interval) + 1;
}

}  // namespace tavix::dispatch_support
