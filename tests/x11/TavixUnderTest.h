// The tavix program run on the harness's X server, as a user runs it: correction on, its
// settings and records in a directory of the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/x11/X11Harness.h"

namespace tavix::test {

// Starts tavix and waits until its pipeline is ready and its grab in place. 0 (and a test
// failure saying what it printed) when it does not come up within 20 s.
pid_t startTavix(XServer& server, const TempDir& home, std::vector<std::string> extraEnv = {});

}  // namespace tavix::test
