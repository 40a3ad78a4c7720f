#include "platform/x11/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <mutex>

namespace tavix {

namespace {

// Xlib's default handler of a lost connection ends the process before the connection's own exit
// handler is asked. A tap's connection closed by the guardian (Tavix was stopped) must not end
// Tavix: this handler only returns, and each connection's exit handler decides — the default one
// still ends the process (the server itself is gone), a tap's marks the tap for reinstallation.
int returnFromLostConnection(Display*) {
    return 0;
}

void initialiseThreadsOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetIOErrorHandler(returnFromLostConnection);
    });
}

}  // namespace

void restoreLostConnectionHandler() {
    initialiseThreadsOnce();
    XSetIOErrorHandler(returnFromLostConnection);
}

std::unique_ptr<X11Display> X11Display::open(const std::string& name, std::string& error) {
    initialiseThreadsOnce();
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    const char* shown = name.empty() ? std::getenv("DISPLAY") : name.c_str();
    if (!display) {
        error =
            std::string("cannot open the X11 display ") + (shown ? shown : "(DISPLAY is not set)");
        return nullptr;
    }
    int opcode = 0, event = 0, errorBase = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &errorBase)) opcode = 0;
    return std::unique_ptr<X11Display>(new X11Display(display, shown ? shown : "", opcode));
}

X11Display::X11Display(Display* display, std::string name, int xiOpcode)
    : display_(display), name_(std::move(name)), xiOpcode_(xiOpcode) {}

X11Display::~X11Display() {
    if (display_) XCloseDisplay(display_);
}

int X11Display::fd() const {
    return ConnectionNumber(display_);
}

std::string missingX11Extensions(Display* display) {
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        return "the X server has no XInput extension (XInput 2.2 is needed to read the keyboard)";
    }
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 2)) {
        return "the X server's XInput is older than 2.2";
    }
    int majorTest = 0, minorTest = 0;
    if (!XTestQueryExtension(display, &event, &error, &majorTest, &minorTest)) {
        return "the X server has no XTest extension (needed to pass keys on and to type)";
    }
    int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &xkbMajor, &xkbMinor)) {
        return "the X server has no XKB extension (needed for keyboard layouts)";
    }
    return {};
}

}  // namespace tavix
