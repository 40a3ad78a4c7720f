#include <cstdio>
#include <cstdlib>

#include "app/Commands.h"

namespace tavix {

int runDesktop(const Args& args) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return runX11Desktop(args);
    std::printf(
        "tavix: no X11 display (DISPLAY is not set): Tavix needs an X11 session — "
        "showing the demo on the simulated desktop instead.\n\n");
    return runDemoCommand(args);
}

}  // namespace tavix
