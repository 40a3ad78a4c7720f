// Smaller system services: secure input, the HID keyboard monitor, the workspace
// (applications), screen lock, sounds, the login item, the desktop's layout shortcuts and the
// one-copy-per-user registry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Subscription.h"

namespace tavix {

class RunLoop;

// Is secure text input active (a password field, or another client holding the keyboard)?
class SecureInputProbe {
public:
    virtual ~SecureInputProbe() = default;
    virtual bool isSecureEventInputEnabled() = 0;
    // `handler` is called (on any thread) when the answer may have changed, so it can be asked
    // again at once rather than at the next periodic check. Probes that cannot tell ignore it.
    virtual void setChangeHandler(std::function<void()> handler) { (void)handler; }
};

enum class HidAccess { granted, denied, unknown };

// Raw key presses from the keyboard devices, independent of the event tap.
class HidMonitor {
public:
    virtual ~HidMonitor() = default;
    virtual HidAccess checkListenAccess() = 0;
    // Asks for access; returns whether it is granted now.
    virtual bool requestListenAccess() = 0;
    // Delivers (usage page 7 key usage, pressed) on the given run loop. False when it cannot.
    virtual bool start(RunLoop& runLoop,
                       std::function<void(uint32_t usage, bool pressed)> onKey) = 0;
    virtual void stop() = 0;
};

struct RunningApplication {
    std::string bundleID;  // the desktop-file id when known, else the WM_CLASS class, lower-cased
    int pid = 0;
    std::string name;
    bool operator==(const RunningApplication&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // Delivered on the main thread when another application becomes frontmost.
    virtual Subscription onDidActivateApplication(
        std::function<void(const RunningApplication&)> callback) = 0;
    virtual bool openURL(const std::string& url) = 0;
    virtual bool revealFile(const std::string& path) = 0;
    virtual int currentProcessID() const = 0;
};

class ScreenLockService {
public:
    virtual ~ScreenLockService() = default;
    virtual bool isLocked() = 0;
    // Delivered on the main thread.
    virtual Subscription onScreenLockChanged(std::function<void(bool locked)> callback) = 0;
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays a named sound without waiting for it; false when there is no such sound.
    virtual bool play(const std::string& name) = 0;
};

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual LoginItemStatus status() = 0;
    // On failure returns false and describes the error.
    virtual bool registerItem(std::string& error) = 0;
    virtual bool unregisterItem(std::string& error) = 0;
};

// The desktop's own ways of switching keyboard layouts, which a Tavix hotkey may collide with.
// Each list holds the shortcuts as the desktop writes them.
struct DesktopShortcuts {
    // Every XKB option in force on the display ("grp:alt_shift_toggle", "caps:escape").
    std::vector<std::string> xkbOptions;
    // GNOME's accelerators for the next and previous input source ("<Super>space").
    std::vector<std::string> gnomeInputSourceSwitch;
    // KDE's shortcuts for switching keyboard layouts ("Meta+Alt+K").
    std::vector<std::string> kdeLayoutSwitch;
    bool operator==(const DesktopShortcuts&) const = default;
};

class DesktopShortcutsSource {
public:
    virtual ~DesktopShortcutsSource() = default;
    // What is in force now, read afresh on every call (the user may change it at any time); the
    // shortcuts of a desktop that is not running are left out. Any thread.
    virtual DesktopShortcuts read() = 0;
};

// The text selected in the application in front, where its text element cannot be read through
// accessibility (X11's PRIMARY selection, which the application owning it hands over on request).
class SelectionSource {
public:
    virtual ~SelectionSource() = default;
    // The selected text when the application owning the focused window also owns the selection;
    // none when it does not, nothing is selected, or no answer comes within `timeout` seconds.
    // Any thread; blocks up to `timeout`.
    virtual std::optional<std::string> focusedSelection(double timeout) = 0;
};

// Running copies of the application, one per user: a second copy finds the first and quits.
class InstanceRegistry {
public:
    virtual ~InstanceRegistry() = default;
    // Registers process `pid` as the running copy of `identifier` for this user. None when it
    // now is (it stays registered until unregistered or the process ends); otherwise the
    // process identifier of the copy already running (0 when it cannot be told).
    virtual std::optional<int> registerInstance(const std::string& identifier, int pid) = 0;
    virtual void unregisterInstance(const std::string& identifier, int pid) = 0;
};

}  // namespace tavix
