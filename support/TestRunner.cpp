#include "support/TestRunner.h"

#include <cstdlib>
#include <cstring>

namespace tavix {

bool runningUnderTestRunner() {
    if (const char* ours = std::getenv("TAVIX_TEST_RUN")) {
        if (*ours && std::strcmp(ours, "0") != 0) return true;
    }
    return std::getenv("XCTestConfigurationFilePath") != nullptr;
}

}  // namespace tavix
