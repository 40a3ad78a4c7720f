#include <cstdio>

#include "app/Commands.h"

namespace tavix {

int runDemoCommand(const Args&) {
    std::printf("tavix demo: not available yet\n");
    return 0;
}

}  // namespace tavix
