// Qt on the X11 display, for the drawn interface: the QApplication (xcb platform) and its event
// loop as the main run loop. The header names no Qt type, so the application's wiring needs no
// Qt headers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/dispatch/Dispatch.h"

namespace tavix {

class QtApplication {
public:
    // A string key of the desktop's settings (GSettings schema and key), when it has one.
    using SettingReader = std::function<std::optional<std::string>(const std::string& schema,
                                                                   const std::string& key)>;

    // Starts Qt on `display` (empty: $DISPLAY), which the caller has opened already. None, with
    // the reason, when Qt's X11 platform cannot be used here. `readSetting` tells the desktop's
    // light or dark preference where its portal does not.
    static std::unique_ptr<QtApplication> start(const std::string& display, std::string& error,
                                                SettingReader readSetting = {});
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
