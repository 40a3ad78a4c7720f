// The applications of the simulated desktop (the Workspace port): running applications, the
// frontmost one, their text fields and which field each application has focused. Safe to call
// from any thread (under the desktop's lock).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Notice.h"
#include "platform/SystemServices.h"
#include "platform/sim/SimLock.h"
#include "platform/sim/SimTextField.h"

namespace tavix {

// Also the selection source: the focused field's selection, as an X server hands over PRIMARY.
class SimWorkspace : public Workspace, public SelectionSource {
public:
    // The pid the simulated Tavix runs as unless a test chooses another.
    static constexpr int kDefaultOwnPid = 4242;

    // Fields made here share the lock.
    explicit SimWorkspace(Dispatch& dispatch, SimLockRef lock = makeSimLock());

    std::optional<RunningApplication> frontmostApplication() override;
    std::vector<RunningApplication> runningApplications() override;
    Subscription onDidActivateApplication(
        std::function<void(const RunningApplication&)> callback) override {
        return activated_.subscribe(std::move(callback));
    }
    // Both are recorded and succeed.
    bool openURL(const std::string& url) override;
    bool revealFile(const std::string& path) override;
    int currentProcessID() const override;
    void setCurrentProcessID(int pid);

    // Starts an application (not frontmost yet) and answers its pid; pids count up from 501.
    int launch(const std::string& bundleID, const std::string& name);
    // Ends it and closes its fields; when it was frontmost, no application is.
    void quit(int pid);
    // Brings the application to the front; the activation notice follows on the main lane when
    // the frontmost application changed. False for an unknown pid.
    bool activate(int pid);
    // A new field of a running application (std::invalid_argument for an unknown pid). The
    // first field of an application is its focused one. Fields are stacked down the screen.
    SimTextField& addTextField(int pid, SimFieldOptions options = {});
    // Focuses the field in its application and brings the application to the front.
    void focus(const SimTextField& field);

    std::shared_ptr<SimTextField> focusedField(int pid) const;
    // The focused field of the frontmost application.
    std::shared_ptr<SimTextField> focusedField() const;
    std::shared_ptr<SimTextField> fieldAt(Point point) const;
    std::optional<RunningApplication> application(int pid) const;

    std::optional<std::string> focusedSelection(double timeout) override;

    std::vector<std::string> openedURLs() const;
    std::vector<std::string> revealedFiles() const;

private:
    struct App {
        RunningApplication info;
        std::vector<std::shared_ptr<SimTextField>> fields;
        std::shared_ptr<SimTextField> focused;
    };

    const SimLockRef lock_;
    std::map<int, App> apps_;  // by pid, so listings come in launch order
    std::optional<int> frontmost_;
    int nextPid_ = 501;
    int ownPid_ = kDefaultOwnPid;
    std::size_t fieldCount_ = 0;
    std::vector<std::string> openedURLs_;
    std::vector<std::string> revealedFiles_;
    Notice<RunningApplication> activated_;
};

}  // namespace tavix
