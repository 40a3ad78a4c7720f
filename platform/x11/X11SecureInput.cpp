#include "platform/x11/X11SecureInput.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

#include "platform/x11/X11Display.h"
#include "support/Log.h"

namespace tavix {

namespace {

std::atomic<bool> probingEnabled{true};

// Xlib ends the process when it notices a connection is gone (closing one after the server went
// away does), first in the process-wide handler, then in the connection's exit handler. A lost
// probe connection only means the probe reconnects, so for the probe's connections both return;
// other connections keep the handler that was there before.
std::recursive_mutex probeConnectionsLock;  // recursive: closing reports to onIOError
std::set<Display*> probeConnections;
XIOErrorHandler previousIOErrorHandler = nullptr;

int onIOError(Display* display) {
    {
        std::lock_guard guard(probeConnectionsLock);
        if (probeConnections.count(display)) return 0;
    }
    return previousIOErrorHandler ? previousIOErrorHandler(display) : 0;
}

void onConnectionLost(Display*, void*) {}

// Closing reports a connection the server dropped as lost; it stays one of the probe's until
// closed (the lock is held across, so a new connection at the same address cannot be mistaken).
void closeConnection(std::unique_ptr<X11Display>& display) {
    if (!display) return;
    std::lock_guard guard(probeConnectionsLock);
    Display* xlib = display->get();
    display.reset();
    probeConnections.erase(xlib);
}

std::unique_ptr<X11Display> openConnection(const std::string& name, std::string& error) {
    static std::once_flag once;
    std::call_once(once, [] { previousIOErrorHandler = XSetIOErrorHandler(onIOError); });
    auto display = X11Display::open(name, error);
    if (!display) return nullptr;
    XSetIOErrorExitHandler(display->get(), onConnectionLost, nullptr);
    std::lock_guard guard(probeConnectionsLock);
    probeConnections.insert(display->get());
    return display;
}

}  // namespace

std::unique_ptr<X11SecureInput> X11SecureInput::open(const std::string& displayName,
                                                     std::string& error) {
    auto display = openConnection(displayName, error);
    if (!display) return nullptr;
    return std::unique_ptr<X11SecureInput>(new X11SecureInput(displayName, std::move(display)));
}

X11SecureInput::X11SecureInput(std::string displayName, std::unique_ptr<X11Display> display)
    : displayName_(std::move(displayName)), display_(std::move(display)) {}

X11SecureInput::~X11SecureInput() {
    closeConnection(display_);
}

void X11SecureInput::setProbingEnabled(bool enabled) {
    probingEnabled.store(enabled);
}

bool X11SecureInput::isProbingEnabled() {
    return probingEnabled.load();
}

bool X11SecureInput::isSecureEventInputEnabled() {
    if (!isProbingEnabled()) return false;
    std::lock_guard guard(lock_);
    return probeLocked();
}

bool X11SecureInput::probeLocked() {
    if (!display_) {
        std::string error;
        display_ = openConnection(displayName_, error);
        if (!display_) {
            if (!failureLogged_) {
                log::error(LogCategory::tap, "Cannot tell whether a password prompt is open: {}",
                           error);
                failureLogged_ = true;
            }
            return false;
        }
    }
    // Through XCB rather than Xlib: Xlib's XGrabKeyboard waits for its reply before the release
    // could be sent, and reports protocol errors to the process-wide handler.
    xcb_connection_t* connection = XGetXCBConnection(display_->get());
    const xcb_window_t root = static_cast<xcb_window_t>(DefaultRootWindow(display_->get()));
    // The keyboard is frozen (synchronous) while the probe holds it, so a key pressed in between
    // is queued and replayed to the focused window after the release instead of being lost.
    const xcb_grab_keyboard_cookie_t cookie =
        xcb_grab_keyboard(connection, /*owner_events=*/0, root, XCB_CURRENT_TIME,
                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    // Releasing a grab this client does not hold does nothing, so the release need not wait for
    // the answer.
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    xcb_generic_error_t* error = nullptr;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(connection, cookie, &error);
    if (!reply) {
        if (!failureLogged_) {
            if (error) {
                log::error(LogCategory::tap,
                           "The X server refused the keyboard probe for password prompts (X "
                           "error {}); assuming none is open",
                           int(error->error_code));
            } else {
                log::error(LogCategory::tap,
                           "The connection for the keyboard probe to the X server was lost; "
                           "assuming no password prompt is open");
            }
            failureLogged_ = true;
        }
        std::free(error);
        if (xcb_connection_has_error(connection)) closeConnection(display_);
        return false;
    }
    const uint8_t status = reply->status;
    std::free(reply);
    failureLogged_ = false;
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
}

}  // namespace tavix
