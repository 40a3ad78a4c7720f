#include <cstdio>
#include <cstdlib>

#include "app/Commands.h"

namespace tavix {

int runDesktop(const Args& args) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        std::printf(
            "tavix: X11 display %s found, but the X11 backend is not built yet — "
            "showing the demo on the simulated desktop instead.\n\n",
            display);
    } else {
        std::printf(
            "tavix: no X11 display (DISPLAY is not set) — "
            "showing the demo on the simulated desktop.\n\n");
    }
    return runDemoCommand(args);
}

}  // namespace tavix
