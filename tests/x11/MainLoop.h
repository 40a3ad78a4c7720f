// The X11 services deliver their notices on the main run loop: the tests run it while they wait.
#pragma once

#include <functional>

#include "support/dispatch/Dispatch.h"

namespace tavix::test {

// Runs the main loop until `done` or the time-out; whether it was done.
inline bool runMainLoopUntil(Dispatch& dispatch, const std::function<bool()>& done,
                             double seconds) {
    if (done()) return true;
    const double deadline = dispatch.clock().now() + seconds;
    bool reached = false;
    SourceToken check = dispatch.mainRunLoop().addTimer(0.01, 0.01, [&] {
        reached = done();
        if (reached || dispatch.clock().now() >= deadline) dispatch.mainRunLoop().stop();
    });
    dispatch.mainRunLoop().run();
    return reached;
}

inline void runMainLoopFor(Dispatch& dispatch, double seconds) {
    runMainLoopUntil(
        dispatch, [] { return false; }, seconds);
}

}  // namespace tavix::test
