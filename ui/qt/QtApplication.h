// Qt on the X11 display, for the drawn interface: the QApplication (xcb platform) and its event
// loop as the main run loop. The header names no Qt type, so the application's wiring needs no
// Qt headers.
#pragma once

#include <memory>
#include <string>

#include "support/dispatch/Dispatch.h"

namespace tavix {

class QtApplication {
public:
    // Starts Qt on `display` (empty: $DISPLAY), which the caller has opened already. None, with
    // the reason, when Qt's X11 platform cannot be used here.
    static std::unique_ptr<QtApplication> start(const std::string& display, std::string& error);
    ~QtApplication();
    QtApplication(const QtApplication&) = delete;
    QtApplication& operator=(const QtApplication&) = delete;

    // Qt's event loop behind the RunLoop interface: hand it to makeRealDispatch.
    std::shared_ptr<RunLoop> mainLoop() const;
    // Whether the desktop has a system tray now (one that appears later is used too).
    bool hasSystemTray() const;

private:
    QtApplication();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavix
