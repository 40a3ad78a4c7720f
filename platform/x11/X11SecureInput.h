// Secure input on X11: another client (pinentry, a polkit agent, a screen locker) holds the grab of
// the core keyboard, so what is typed now is a secret and must pass untouched.
//
// X has no query for "who holds the keyboard", so the probe tries to take the grab itself on its
// own connection: AlreadyGrabbed or GrabFrozen means another client holds it; a grab that succeeds
// is released at once. Tavix's own grabs are XInput2 grabs of the slave devices and do not stand
// in the way of a core grab, so they never count.
//
// Side effects of a successful probe, kept as small as X allows:
//  - the focused window sees FocusOut (mode NotifyGrab) and FocusIn (NotifyUngrab); applications
//    treat these as a passing grab, not as losing the focus;
//  - the grab and its release are sent together and the reply is read after both, so the grab
//    lasts for the server's handling of two requests, one round trip for the caller. The keyboard
//    is grabbed synchronously (frozen), so a key arriving in that moment is queued by the server
//    and delivered to the focused window after the release rather than to the probe.
//
// Thread-safe: the secure input monitor calls it from its background queue.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/SystemServices.h"

namespace tavix {

class X11Display;

class X11SecureInput : public SecureInputProbe {
public:
    // Opens its own connection to `displayName` (empty: $DISPLAY); nullptr and the reason in
    // `error` when it cannot.
    static std::unique_ptr<X11SecureInput> open(const std::string& displayName, std::string& error);
    ~X11SecureInput() override;
    X11SecureInput(const X11SecureInput&) = delete;
    X11SecureInput& operator=(const X11SecureInput&) = delete;

    // True while another client holds the core keyboard grab. False when probing is disabled or
    // the server cannot be asked (logged once per failure, then reconnected on the next call).
    bool isSecureEventInputEnabled() override;

    // Process-wide switch for desktops where even a momentary grab is unwelcome: while disabled,
    // the probe answers false without touching the server. Enabled by default.
    static void setProbingEnabled(bool enabled);
    static bool isProbingEnabled();

private:
    X11SecureInput(std::string displayName, std::unique_ptr<X11Display> display);
    bool probeLocked();

    std::mutex lock_;  // guards the fields below: one probe at a time on the connection
    std::string displayName_;
    std::unique_ptr<X11Display> display_;  // null after a connection failure, until reopened
    bool failureLogged_ = false;
};

}  // namespace tavix
