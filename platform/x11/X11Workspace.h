// The applications of the X11 desktop (the Workspace port). The frontmost application is the
// window manager's active window (EWMH _NET_ACTIVE_WINDOW) when a window manager announces one,
// else the window with the keyboard focus; either way the top-level client window (the one with
// WM_CLASS) names the application. Safe to call from any thread.
//
// An application is identified by its desktop-file id when one is known (_GTK_APPLICATION_ID, or
// the .desktop file whose StartupWMClass or id matches the window's class), else by the WM_CLASS
// class in lower case; its pid is the window's _NET_WM_PID (0 when the window does not say).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemServices.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class X11Workspace : public Workspace {
public:
    // How often the focus is looked at while no window manager announces the active window
    // (the X server sends no notice when focus moves between other clients' windows).
    static constexpr double kFocusPollInterval = 0.2;

    // Opens two connections of its own to `displayName` (queries; notices watched on
    // `noticeLoop`). nullptr with the reason in `error` when the display cannot be opened. The
    // dispatch and the loop must outlive the workspace.
    static std::unique_ptr<X11Workspace> create(Dispatch& dispatch, const std::string& displayName,
                                                RunLoop& noticeLoop, std::string& error);
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    // The applications with a top-level window: the window manager's client list when it keeps
    // one, else the root's children. One entry per pid and id.
    std::vector<RunningApplication> runningApplications() override;
    Subscription onDidActivateApplication(
        std::function<void(const RunningApplication&)> callback) override;
    // Both start a detached helper (xdg-open; for a file the file manager's D-Bus ShowItems
    // through gdbus or dbus-send, falling back to xdg-open of its folder) and never wait for it.
    // False when the helper could not be started.
    bool openURL(const std::string& url) override;
    bool revealFile(const std::string& path) override;
    int currentProcessID() const override;

private:
    struct Shared;
    explicit X11Workspace(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;  // the notice loop's blocks hold it weakly
    SourceToken noticeSource_;
};

// "file:///a%20b" for "/a b": the path's bytes percent-encoded except unreserved ones and '/'.
std::string fileURLOfPath(const std::string& absolutePath);

}  // namespace tavix
