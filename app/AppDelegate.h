// The application: owns every long-lived component, starts them in a fixed order, keeps one copy
// running per user, shows the layout and the pipeline's health in the status item, carries out
// the popover's actions (pause, resume, layouts, exclusions, relaunch), relaunches itself on
// request or after a freeze, and records its start and end in the incident log.
//
// `tavix` runs it on the X11 desktop; `tavix simulate` and `tavix demo` on the simulated one.
// Everything here runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/PipelineHost.h"
#include "platform/Platform.h"
#include "records/IncidentLog.h"
#include "records/Records.h"
#include "support/ReleaseChannel.h"
#include "support/WeakCall.h"
#include "support/dispatch/Dispatch.h"
#include "ui/QuickSettingsModel.h"
#include "ui/StatusItem.h"
#include "ui/WelcomeModel.h"

namespace tavix {

class AXSupportMemo;
class SettingsStore;

class AppDelegate {
public:
    struct Options {
        // Required: the desktop (its dispatch, ports and paths) and the user's settings, both
        // outliving the delegate.
        Platform platform;
        SettingsStore* settings = nullptr;
        // Required: where the application's incidents and statistics go.
        Records records;
        std::shared_ptr<AXSupportMemo> axMemo;
        AutoSwitcher::ProfileLoader profileLoader;
        bool statisticsFollowSettings = true;
        // Required: the status item; the badge and windows are optional.
        UserInterface ui;
        // Registered after the standard defaults (a simulated session's own values).
        nlohmann::json extraDefaults = nlohmann::json::object();
        // Under a test runner: no event tap, no duplicate check, no start or end records.
        bool underTest = false;
        // Who this copy is: the identifier (".debug" for a debug build), version and channel.
        std::string applicationID;
        std::string version;
        ReleaseChannel channel = ReleaseChannel::stable;
        // Ends the main loop once the application has terminated. Missing: nothing.
        std::function<void()> endMainLoop;
        // What a relaunch runs again: this executable with these arguments.
        std::string executable;
        std::vector<std::string> arguments;
        // Starts `/bin/sh -c COMMAND` detached from this process; false and why when it cannot.
        // Missing: the real shell.
        std::function<bool(const std::string& command, std::string& error)> startShell;
        // Where the messages a user reads on a terminal go. Missing: standard output.
        std::function<void(const std::string& line)> say;
    };

    // The options that identify this build: TAVIX_VERSION, its channel and identifier, and the
    // test-runner flag of the environment.
    static Options defaultOptions();

    // What a second copy says before it quits.
    static std::string duplicateInstanceMessage(int otherPid);

    // A freeze relaunches at most once in this many seconds.
    static constexpr double kAutoRelaunchInterval = 600.0;
    // The popover's values are refreshed this often while it is open.
    static constexpr double kPopoverRefreshInterval = 2.0;
    // A read of the permission that is not a health check reuses an answer this young.
    static constexpr double kTrustCacheLifetime = 5.0;
    // The last correction is offered for the never-switch list this long.
    static constexpr double kRecentWordLifetime = 15.0;

    explicit AppDelegate(Options options);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Starts everything. False when another copy runs: this one then terminated at once.
    bool applicationDidFinishLaunching();
    // Quits the way the menu's Quit does: records the end, stops the tap, ends the main loop.
    void terminate();

    bool isDuplicateInstance() const { return isDuplicateInstance_; }
    PipelineHost& host() { return *host_; }
    QuickSettingsModel& quickSettingsModel() { return quickSettingsModel_; }

    // The status item and the popover.
    void statusItemClicked(StatusClick click);
    void updateStatusItem();
    QuickSettingsModel::Health computeHealth();
    bool isMonitoringActive();
    void refreshQuickSettingsModel();

    // The popover's and the menu's actions.
    void setAutoSwitch(bool enabled);
    void selectSensitivity(const std::string& mode);
    void pause(int minutes);
    // Paused with no end, until the user resumes (the popover, or turning correction off);
    // `onResume` then runs once: the keyboard the panic chord released is taken back.
    void pauseUntilResumed(std::function<void()> onResume);
    void resume();
    bool isPaused() const { return isPaused_; }
    std::string pauseRemainingText();
    void relaunch();
    // Writes the anonymous diagnostics report and reveals it; its path, or none.
    std::optional<std::string> exportDiagnostics();
    void showSettings();
    void showStatisticsWindow();
    void showWelcome();

    // The tap's paused indicator (also what the tap reports through the pipeline host).
    void tapPausedChanged(bool paused, bool latched);

private:
    void registerDefaults();
    bool terminateIfDuplicateInstance();
    void wireQuickSettings();
    void wireWelcome();
    // Fills the welcome window's model from the settings and the permissions, and starts the
    // tap once the permission is there.
    void synchronizeWelcome();
    void setLaunchAtLogin(bool on);
    void startTapIfPermitted();
    void autoRelaunchIfAllowed();
    void applicationWillTerminate();
    void popoverDidShow();
    void popoverDidClose();
    bool accessibilityTrusted(bool fresh);
    void recordIncident(IncidentLog::Kind kind, const IncidentLog::Details& details);
    void say(const std::string& line);
    // Runs the block on the main queue later, while the delegate lives.
    void later(std::function<void(AppDelegate&)> body);
    Dispatch& dispatch() { return *options_.platform.dispatch; }
    double now() { return dispatch().clock().now(); }

    Options options_;
    std::unique_ptr<PipelineHost> host_;
    QuickSettingsModel quickSettingsModel_;
    SourceToken popoverRefreshTimer_;
    SourceToken pauseTimer_;
    std::function<void()> resumeHook_;
    bool isPaused_ = false;
    std::optional<double> pauseEndDate_;
    bool tapAutoPaused_ = false;
    bool tapLatched_ = false;
    bool isRelaunching_ = false;
    bool isTerminating_ = false;
    bool launched_ = false;
    std::optional<std::pair<bool, double>> accessibilityTrustCache_;
    bool deferTapStartToWelcome_ = false;
    bool isDuplicateInstance_ = false;
    bool holdsInstance_ = false;
    std::optional<std::string> lastBadgeCode_;
    Lifetime<AppDelegate> lifetime_;
};

// Runs `/bin/sh -c command` in a session of its own, with default signal handling, without
// waiting for it.
bool startDetachedShell(const std::string& command, std::string& error);

// The shell command that waits for process `pid` to end and then runs the executable with its
// arguments, each single-quoted for the shell.
std::string relaunchCommand(int pid, const std::string& executable,
                            const std::vector<std::string>& arguments);

}  // namespace tavix
