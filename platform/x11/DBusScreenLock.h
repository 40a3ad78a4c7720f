// Screen lock of the Linux desktop (the ScreenLockService port), watched over D-Bus:
//   - the session bus's org.freedesktop.ScreenSaver: the ActiveChanged(b) signal from any
//     sender on any path (GNOME and KDE use /org/freedesktop/ScreenSaver, some /ScreenSaver),
//     and GetActive for the state at start;
//   - the system bus's logind: Lock and Unlock of our own session (found by GetSessionByPID, else
//     $XDG_SESSION_ID), and its LockedHint property for the state at start.
// The state is the last one either source reported; an answer at start only ever raises it to
// "locked", so one source's "not locked" does not hide the other's "locked". Notices come on the
// main thread, only when the state changes.
//
// Everything on the buses happens on the loop it is given, so creating never waits for a bus.
// A bus or service that is missing is logged once (category app) and reads as "never locked".
#pragma once

#include <memory>
#include <string>

#include "platform/SystemServices.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class DBusScreenLock : public ScreenLockService {
public:
    struct Options {
        // D-Bus addresses ("unix:path=…"); empty means the user's session bus and the system bus.
        std::string sessionBusAddress;
        std::string systemBusAddress;
        bool watchSystemBus = true;  // logind; tests without a logind turn it off
    };

    // Never nullptr: a bus that cannot be reached only leaves the state at "not locked". The
    // dispatch and the loop must outlive the monitor.
    static std::unique_ptr<DBusScreenLock> create(Dispatch& dispatch, RunLoop& loop,
                                                  Options options);
    static std::unique_ptr<DBusScreenLock> create(Dispatch& dispatch, RunLoop& loop) {
        return create(dispatch, loop, Options{});
    }
    ~DBusScreenLock() override;

    // The last state the buses reported; safe from any thread.
    bool isLocked() override;
    Subscription onScreenLockChanged(std::function<void(bool locked)> callback) override;

    struct Shared;  // the loop's blocks hold it weakly

private:
    explicit DBusScreenLock(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
};

}  // namespace tavix
