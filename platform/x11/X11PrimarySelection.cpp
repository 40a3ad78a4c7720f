#include "platform/x11/X11PrimarySelection.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cmath>

#include "platform/x11/X11Display.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// ISO 8859-1, the encoding of the STRING type, as UTF-8.
std::string latin1ToUtf8(const unsigned char* bytes, unsigned long length) {
    std::string text;
    for (unsigned long i = 0; i < length; ++i) text += encodeUtf8(char32_t{bytes[i]});
    return text;
}

}  // namespace

std::unique_ptr<X11PrimarySelection> X11PrimarySelection::open(const std::string& displayName,
                                                               std::string& error) {
    std::unique_ptr<X11Display> display = X11Display::open(displayName, error);
    if (!display) return nullptr;
    return std::unique_ptr<X11PrimarySelection>(new X11PrimarySelection(std::move(display)));
}

X11PrimarySelection::X11PrimarySelection(std::unique_ptr<X11Display> display)
    : display_(std::move(display)) {
    Display* x = display_->get();
    window_ = XCreateSimpleWindow(x, DefaultRootWindow(x), -10, -10, 1, 1, 0, 0, 0);
    resourceMask_ = xcb_get_setup(XGetXCBConnection(x))->resource_id_mask;
    XFlush(x);
}

X11PrimarySelection::~X11PrimarySelection() {
    if (window_) XDestroyWindow(display_->get(), window_);
    XFlush(display_->get());
}

unsigned long X11PrimarySelection::focusedWindow() {
    Display* x = display_->get();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = None;
    if (XGetWindowProperty(x, DefaultRootWindow(x), atom(x, "_NET_ACTIVE_WINDOW"), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && count == 1) {
            active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        }
        XFree(data);
    }
    if (active != None) return active;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    return focus == PointerRoot ? None : focus;
}

bool X11PrimarySelection::waitForAnswer(double timeout) {
    Display* x = display_->get();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == SelectionNotify && event.xselection.requestor == window_) {
                return event.xselection.property != None;
            }
        }
        const auto left =
            std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return false;
        pollfd descriptor{display_->fd(), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(std::ceil(left)));
    }
}

std::optional<std::string> X11PrimarySelection::focusedSelection(double timeout) {
    std::lock_guard guard(lock_);
    Display* x = display_->get();
    const Window owner = XGetSelectionOwner(x, XA_PRIMARY);
    if (owner == None) return std::nullopt;
    const Window focused = focusedWindow();
    // Windows of one client share the bits above the resource mask.
    if (focused == None || (owner & ~resourceMask_) != (focused & ~resourceMask_)) {
        log::debug(LogCategory::replace, "The selection belongs to another client than the focus");
        return std::nullopt;
    }
    const Atom property = atom(x, "TAVIX_SELECTION");
    const Atom utf8 = atom(x, "UTF8_STRING");
    XDeleteProperty(x, window_, property);
    XConvertSelection(x, XA_PRIMARY, utf8, property, window_, CurrentTime);
    XFlush(x);
    if (!waitForAnswer(timeout)) {
        log::info(LogCategory::replace, "The selection's owner did not hand it over");
        return std::nullopt;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window_, property, 0, kMaxBytes / 4, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (data && format == 8 && after == 0) {
        if (type == utf8) {
            text = toValidUtf8(std::string_view(reinterpret_cast<const char*>(data), count));
        } else if (type == XA_STRING) {
            text = latin1ToUtf8(data, count);
        }
    }
    if (data) XFree(data);
    if (after > 0 || type == atom(x, "INCR")) {
        log::info(LogCategory::replace, "The selection is too long to convert");
        return std::nullopt;
    }
    return text;
}

}  // namespace tavix
