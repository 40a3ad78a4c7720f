// Whether this process runs under a test runner. The production pieces then stay quiet: no
// event tap, no duplicate-instance check, no incidents or statistics written.
#pragma once

namespace tavix {

// True when the environment announces a test run: "TAVIX_TEST_RUN" set to anything but "" or
// "0" (what our own harnesses and scripts set), or "XCTestConfigurationFilePath" present (the
// name older callers and tools set). Read at every call; cheap.
bool runningUnderTestRunner();

}  // namespace tavix
