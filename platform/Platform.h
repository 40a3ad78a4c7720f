// Every port the system calls on, handed to the application as one bundle. A backend (the
// simulated desktop, X11) fills it; the system's own code never names a backend.
#pragma once

#include "platform/ApplicationQuirks.h"
#include "platform/EventTap.h"
#include "platform/InputSources.h"
#include "platform/Paths.h"
#include "platform/SystemServices.h"
#include "platform/TextAccess.h"

namespace tavix {

class Dispatch;

struct Platform {
    Dispatch* dispatch = nullptr;
    EventTapService* events = nullptr;
    InputSourceService* inputSources = nullptr;
    TextAccessService* textAccess = nullptr;
    SecureInputProbe* secureInput = nullptr;
    HidMonitor* hid = nullptr;
    Workspace* workspace = nullptr;
    ScreenLockService* screenLock = nullptr;
    SoundPlayer* sound = nullptr;
    LoginItemService* loginItem = nullptr;
    DesktopShortcutsSource* shortcuts = nullptr;
    InstanceRegistry* instances = nullptr;
    SelectionSource* selection = nullptr;
    Paths paths;
    ApplicationQuirks quirks;
};

}  // namespace tavix
