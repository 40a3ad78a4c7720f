// The real desktop under X11, as one bundle of ports: the event taps and the injector (the
// keyboard path), the layouts, the frontmost application, and the guardian that keeps the
// keyboard free when Tavix is stopped, the keyboards read beside the tap through evdev (for the
// tap's watchdog), screen lock notices over D-Bus, sounds through libcanberra, text fields and
// password fields over AT-SPI, the PRIMARY selection where AT-SPI cannot read it, and secure
// input (a password field in front, or another client's
// keyboard grab), launch at login through an XDG autostart entry, and the desktop's own
// layout-switching shortcuts. Services this backend does not have (AT-SPI on a desktop without
// the accessibility bus) are left out of the Platform, which the system treats as "not
// available".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace tavix {

class Dispatch;
class RunLoop;
class CanberraSound;
class DBusScreenLock;
class X11EventTaps;
class X11HidMonitor;
class X11SecureInput;
class X11SecureInputSources;
class AtspiTextAccess;
class X11Guardian;
class X11Injector;
class X11InputSources;
class X11Workspace;
class X11DesktopShortcuts;
class X11PrimarySelection;
class XdgAutostart;

class X11Backend {
public:
    struct Options {
        std::string display;  // empty: $DISPLAY
        double tapTimeout = 1.0;
        // Main queue: the panic chord released the keyboard.
        std::function<void()> onPanic;
        // The executable to run as the guardian (`EXE x11-guardian DISPLAY PID`); empty: none.
        std::string guardianExecutable;
    };

    // Checks the display and its extensions and opens every connection. nullptr and a message
    // for the user in `error` when the desktop cannot run Tavix.
    static std::unique_ptr<X11Backend> open(Dispatch& dispatch, Options options,
                                            std::string& error);
    ~X11Backend();

    Platform platform();
    X11EventTaps& taps() { return *taps_; }
    X11Injector& injector() { return *injector_; }
    const std::string& displayName() const { return displayName_; }

private:
    explicit X11Backend(Dispatch& dispatch);

    Dispatch& dispatch_;
    std::string displayName_;
    std::unique_ptr<X11Guardian> guardian_;
    std::unique_ptr<X11Injector> injector_;
    std::shared_ptr<X11EventTaps> taps_;
    std::shared_ptr<RunLoop> noticeLoop_;
    std::unique_ptr<X11InputSources> inputSources_;
    std::unique_ptr<X11Workspace> workspace_;
    std::unique_ptr<X11HidMonitor> hid_;
    std::unique_ptr<DBusScreenLock> screenLock_;
    std::unique_ptr<CanberraSound> sound_;
    std::unique_ptr<X11SecureInput> secureProbe_;
    std::unique_ptr<AtspiTextAccess> textAccess_;
    std::unique_ptr<X11SecureInputSources> secureInput_;
    std::unique_ptr<XdgAutostart> autostart_;
    std::unique_ptr<X11DesktopShortcuts> shortcuts_;
    std::unique_ptr<X11PrimarySelection> selection_;
};

}  // namespace tavix
