#include <cstdio>

#include "app/Commands.h"

namespace tavix {

int runDefaultsCommand(const Args&) {
    std::fprintf(stderr, "tavix defaults: not available yet\n");
    return 1;
}

}  // namespace tavix
