#include "app/AppDelegate.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "input/EventTapManager.h"
#include "input/HotkeyMode.h"
#include "language/KeyboardLayoutManager.h"
#include "records/DiagnosticsExporter.h"
#include "records/SwitchStatistics.h"
#include "support/AppIdentity.h"
#include "support/Localized.h"
#include "support/Log.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/TestRunner.h"
#include "ui/LayoutCode.h"

extern char** environ;

namespace tavix {
namespace {

constexpr const char* kSensitivityNames[] = {"cautious", "balanced", "aggressive"};

bool isSensitivityName(const std::string& mode) {
    for (const char* name : kSensitivityNames) {
        if (mode == name) return true;
    }
    return false;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

std::string relaunchCommand(int pid, const std::string& executable,
                            const std::vector<std::string>& arguments) {
    std::string command = "while kill -0 " + std::to_string(pid) +
                          " 2>/dev/null; do sleep 0.2; done; exec " + shellQuoted(executable);
    for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
    return command;
}

bool startDetachedShell(const std::string& command, std::string& error) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The shell outlives us: its own session, so a terminal's Ctrl-C for the old process does
    // not reach it, and the signal state a new process expects (we block SIGINT and SIGTERM
    // and ignore SIGPIPE).
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    const int result =
        posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        error = std::strerror(result);
        return false;
    }
    return true;
}

AppDelegate::Options AppDelegate::defaultOptions() {
    Options options;
    options.underTest = runningUnderTestRunner();
#ifdef NDEBUG
    options.applicationID = std::string(kApplicationID);
#else
    options.applicationID = std::string(kApplicationID) + ".debug";
#endif
    options.version = TAVIX_VERSION;
    options.channel = currentReleaseChannel();
    return options;
}

AppDelegate::AppDelegate(Options options) : options_(std::move(options)), lifetime_(this) {
    if (!options_.platform.dispatch || !options_.settings || !options_.ui.statusItem) {
        throw std::invalid_argument("AppDelegate needs the dispatch, settings and status item");
    }
    PipelineHost::Options hostOptions;
    hostOptions.settings = options_.settings;
    hostOptions.records = options_.records;
    hostOptions.statisticsFollowSettings = options_.statisticsFollowSettings;
    hostOptions.axMemo = options_.axMemo;
    hostOptions.profileLoader = options_.profileLoader;
    std::weak_ptr<AppDelegate> alive = lifetime_.weak();
    hostOptions.onLayoutShown = weakCall(alive, [](AppDelegate& self) { self.updateStatusItem(); });
    hostOptions.onTapPausedChanged =
        weakCall(alive, [](AppDelegate& self, bool paused, bool latched) {
            self.tapPausedChanged(paused, latched);
        });
    hostOptions.isPaused =
        weakCallOr(alive, false, [](AppDelegate& self) { return self.isPaused_; });
    hostOptions.onSettingsApplied = weakCall(alive, [](AppDelegate& self) {
        self.later([](AppDelegate& delegate) { delegate.refreshQuickSettingsModel(); });
    });
    host_ = std::make_unique<PipelineHost>(options_.platform, std::move(hostOptions));
}

AppDelegate::~AppDelegate() {
    popoverRefreshTimer_.reset();
    pauseTimer_.reset();
    if (host_) host_->stop();
    if (holdsInstance_ && options_.platform.instances) {
        options_.platform.instances->unregisterInstance(
            applicationIDWithoutDebugSuffix(options_.applicationID),
            options_.platform.workspace->currentProcessID());
    }
}

void AppDelegate::later(std::function<void(AppDelegate&)> body) {
    dispatch().mainQueue().async(weakCall(lifetime_.weak(), std::move(body)));
}

void AppDelegate::say(const std::string& line) {
    if (options_.say) {
        options_.say(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void AppDelegate::recordIncident(IncidentLog::Kind kind, const IncidentLog::Details& details) {
    if (options_.underTest || !options_.records.incidents) return;
    options_.records.incidents->record(kind, details);
}

// --- Launch and termination ----------------------------------------------------------------

std::string AppDelegate::duplicateInstanceMessage(int otherPid) {
    return "Tavix: another instance is already running (pid " +
           (otherPid > 0 ? std::to_string(otherPid) : std::string("?")) +
           ") — terminating this one";
}

bool AppDelegate::terminateIfDuplicateInstance() {
    InstanceRegistry* instances = options_.platform.instances;
    if (options_.underTest || !instances) return false;
    // A release build and a debug build are the same application to the user.
    const std::string identifier = applicationIDWithoutDebugSuffix(options_.applicationID);
    std::optional<int> other =
        instances->registerInstance(identifier, options_.platform.workspace->currentProcessID());
    if (!other) {
        holdsInstance_ = true;
        return false;
    }
    say(duplicateInstanceMessage(*other));
    isDuplicateInstance_ = true;
    terminate();
    return true;
}

void AppDelegate::registerDefaults() {
    SettingsStore& settings = *options_.settings;
    registerSettingsDefaults(settings, options_.channel);
    if (!options_.extraDefaults.empty()) settings.registerDefaults(options_.extraDefaults);
}

bool AppDelegate::applicationDidFinishLaunching() {
    if (terminateIfDuplicateInstance()) return false;
    registerDefaults();
    recordIncident(IncidentLog::Kind::appStart,
                   {{"channel", releaseChannelName(options_.channel)},
                    {"version", options_.version.empty() ? "?" : options_.version}});

    // Whether the welcome window takes over the tap's start: a first run without the
    // permission lets the window ask for it.
    ApplicationWindows* windows = options_.ui.windows;
    const bool showsWelcome = windows && windows->shouldShowWelcome();
    deferTapStartToWelcome_ = showsWelcome && !accessibilityTrusted(true);

    StatusItem& statusItem = *options_.ui.statusItem;
    std::weak_ptr<AppDelegate> alive = lifetime_.weak();
    statusItem.setClickHandler(weakCall(
        alive, [](AppDelegate& self, StatusClick click) { self.statusItemClicked(click); }));
    statusItem.setPopoverHandlers(
        weakCall(alive, [](AppDelegate& self) { self.popoverDidShow(); }),
        weakCall(alive, [](AppDelegate& self) { self.popoverDidClose(); }));
    wireQuickSettings();
    wireWelcome();

    // The pipeline: settings, layouts and profiles, the tap's callbacks, the desktop's notices,
    // and the tap itself.
    bool installTap = true;
    if (options_.underTest) {
        say("Tavix: under test — not installing the event tap");
        installTap = false;
    } else if (deferTapStartToWelcome_) {
        log::info(LogCategory::app,
                  "First run without Accessibility — the welcome window owns "
                  "the prompt");
        installTap = false;
    }
    if (!host_->start(installTap)) {
        say("Could not start hotkey listener. Grant Accessibility access and restart.");
    }
    launched_ = true;
    updateStatusItem();
    if (showsWelcome && windows->shouldShowWelcome()) showWelcome();
    return true;
}

void AppDelegate::terminate() {
    if (isTerminating_) return;
    isTerminating_ = true;
    applicationWillTerminate();
    if (options_.endMainLoop) options_.endMainLoop();
}

void AppDelegate::applicationWillTerminate() {
    if (isDuplicateInstance_) return;
    recordIncident(IncidentLog::Kind::appTerminate,
                   {{"reason", isRelaunching_ ? "relaunch" : "quit"}});
    popoverRefreshTimer_.reset();
    pauseTimer_.reset();
    host_->stop();
    SwitchStatistics* statistics = options_.records.statistics.get();
    if (statistics && statistics->recordingPossible() &&
        options_.settings->boolForKey(SettingsKeys::statisticsEnabled)) {
        statistics->fileLogger().closeFile();
    }
    // The records reach their files before the process ends.
    if (options_.records.incidents) options_.records.incidents->flush();
}

void AppDelegate::relaunch() {
    std::string error;
    const std::string command = relaunchCommand(options_.platform.workspace->currentProcessID(),
                                                options_.executable, options_.arguments);
    const bool started = options_.startShell ? options_.startShell(command, error)
                                             : startDetachedShell(command, error);
    if (!started) {
        log::error(LogCategory::app, "relaunch helper failed to start: {}", error);
        return;
    }
    isRelaunching_ = true;
    terminate();
}

void AppDelegate::autoRelaunchIfAllowed() {
    SettingsStore& settings = *options_.settings;
    if (!settings.boolForKey(SettingsKeys::autoRelaunchOnFreeze)) return;
    const double now = dispatch().clock().unixTime();
    const double last = settings.doubleForKey(SettingsKeys::lastAutoRelaunchAt);
    if (now - last >= kAutoRelaunchInterval) {
        settings.setDouble(SettingsKeys::lastAutoRelaunchAt, now);
        recordIncident(IncidentLog::Kind::appTerminate, {{"reason", "auto_relaunch"}});
        relaunch();
        return;
    }
    recordIncident(IncidentLog::Kind::autoRelaunchSuppressed,
                   {{"since_last_s", static_cast<int64_t>(now - last)}});
}

void AppDelegate::tapPausedChanged(bool paused, bool latched) {
    tapAutoPaused_ = paused;
    tapLatched_ = latched;
    updateStatusItem();
    if (paused && latched) autoRelaunchIfAllowed();
}

// --- Status item and health ----------------------------------------------------------------

bool AppDelegate::accessibilityTrusted(bool fresh) {
    const double time = now();
    if (!fresh && accessibilityTrustCache_ &&
        time - accessibilityTrustCache_->second < kTrustCacheLifetime) {
        return accessibilityTrustCache_->first;
    }
    EventTapService* events = options_.platform.events;
    const bool trusted = events && events->isAccessibilityTrusted();
    accessibilityTrustCache_ = {trusted, time};
    return trusted;
}

bool AppDelegate::isMonitoringActive() {
    if (options_.underTest) return true;
    return accessibilityTrusted(false) && host_->isTapRunning();
}

void AppDelegate::updateStatusItem() {
    if (!launched_) return;
    std::optional<CurrentLayout> layout = host_->layouts().current();
    if (!layout) return;
    const std::string code = layoutCodeForName(layout->name);
    StatusItem& statusItem = *options_.ui.statusItem;
    const bool active = isMonitoringActive();
    if (active && !tapAutoPaused_) {
        statusItem.setTitle(isPaused_ ? "⏸" + code : code);
    } else {
        statusItem.setTitle("⚠️" + code);
    }
    std::optional<std::string> toolTip;
    if (active) {
        if (tapLatched_) {
            toolTip = localized("status.tapLatched");
        } else if (tapAutoPaused_) {
            toolTip = localized("status.tapAutoPaused");
        }
    } else {
        toolTip = localized(accessibilityTrusted(false) ? "health.tapUnavailable"
                                                        : "health.noPermission");
    }
    statusItem.setToolTip(toolTip);
    // The badge follows changes of the layout: not every refresh of the title, and not the
    // layout Tavix finds at its start (nothing changed for the user then).
    if (options_.ui.cursorOverlay &&
        options_.settings->boolForKey(SettingsKeys::showCursorIndicator) && lastBadgeCode_ &&
        lastBadgeCode_ != code) {
        options_.ui.cursorOverlay->showLayoutCode(code);
    }
    lastBadgeCode_ = code;
}

QuickSettingsModel::Health AppDelegate::computeHealth() {
    using Health = QuickSettingsModel::Health;
    const bool trusted = accessibilityTrusted(true);
    if (trusted) {
        // Never after Quit: a refresh still queued then must not bring the tap back.
        if (!options_.underTest && !isTerminating_ && !host_->isTapRunning()) {
            host_->startTap();
            updateStatusItem();
        }
        if (!options_.underTest && !host_->isTapRunning()) return Health::tapUnavailable;
        if (tapAutoPaused_) return tapLatched_ ? Health::tapLatched : Health::tapPaused;
        return Health::ok;
    }
    if (!options_.underTest && host_->isTapRunning()) {
        log::info(LogCategory::app,
                  "Accessibility revoked — tearing down the dead tap so a re-grant can rebuild it");
        host_->stopTap();
        updateStatusItem();
    }
    return Health::accessibilityDenied;
}

void AppDelegate::statusItemClicked(StatusClick click) {
    StatusItem& statusItem = *options_.ui.statusItem;
    if (click == StatusClick::right || click == StatusClick::controlLeft) {
        if (statusItem.isPopoverShown()) statusItem.closePopover();
        std::weak_ptr<AppDelegate> alive = lifetime_.weak();
        statusItem.popUpMenu({
            {localized("menu.settings"), ",",
             weakCall(alive, [](AppDelegate& self) { self.showSettings(); })},
            {localized("menu.setupGuide"), "",
             weakCall(alive, [](AppDelegate& self) { self.showWelcome(); })},
            {"", "", nullptr},
            {localized("menu.quit"), "q",
             weakCall(alive, [](AppDelegate& self) { self.terminate(); })},
        });
        return;
    }
    if (statusItem.isPopoverShown()) {
        statusItem.closePopover();
        return;
    }
    refreshQuickSettingsModel();
    statusItem.showPopover(quickSettingsModel_);
}

void AppDelegate::popoverDidShow() {
    popoverRefreshTimer_ = dispatch().mainRunLoop().addTimer(
        kPopoverRefreshInterval, kPopoverRefreshInterval,
        weakCall(lifetime_.weak(), [](AppDelegate& self) { self.refreshQuickSettingsModel(); }));
}

void AppDelegate::popoverDidClose() {
    popoverRefreshTimer_.reset();
    // The popover held the keyboard while open, which reads as a password prompt's grab: look
    // again now rather than at the next periodic check, so the next word is heard.
    host_->secureInput().refresh();
}

void AppDelegate::refreshQuickSettingsModel() {
    SettingsStore& settings = *options_.settings;
    KeyboardLayoutManager& layouts = host_->layouts();
    QuickSettingsModel::Values values;
    std::optional<CurrentLayout> current = layouts.current();
    values.currentLayoutName = current ? current->name : std::string(kNoLayoutText);
    values.currentLayoutCode =
        current ? layoutCodeForName(current->name) : std::string(kNoLayoutText);
    for (const KeyboardLayout& layout : layouts.enabledLayouts()) {
        values.layouts.push_back({layout.id, layout.name, layoutCodeForName(layout.name),
                                  current && current->id == layout.id});
    }
    values.autoSwitchEnabled = settings.boolForKey(SettingsKeys::autoSwitchEnabled);
    const std::string sensitivity =
        settings.stringForKey(SettingsKeys::sensitivityMode).value_or("balanced");
    values.sensitivity = isSensitivityName(sensitivity) ? sensitivity : "balanced";
    values.isPaused = isPaused_;
    if (isPaused_) values.pauseRemaining = pauseRemainingText();
    values.hotkeyHint = localized(hotkeyModeDisplayKey(
        hotkeyModeFromSetting(settings.stringForKey(SettingsKeys::hotkeyModifier))));
    if (options_.records.statistics) {
        values.sessionReplacements = options_.records.statistics->summary().switchesPerformed;
    }
    values.showCursorIndicator = settings.boolForKey(SettingsKeys::showCursorIndicator);
    const AutoSwitcher::LastReplacement last = host_->controls().lastReplacement();
    if (last.sourceWord && now() - last.timestamp < kRecentWordLifetime) {
        values.recentReplacedWord = last.sourceWord;
    }
    values.health = computeHealth();
    Workspace* workspace = options_.platform.workspace;
    if (std::optional<RunningApplication> front = workspace->frontmostApplication();
        front && !front->bundleID.empty() && front->pid != workspace->currentProcessID()) {
        values.frontAppName = front->name.empty() ? front->bundleID : front->name;
        const std::vector<std::string> excluded = settings.arrayForKey(SettingsKeys::excludedApps);
        values.frontAppExcluded =
            std::find(excluded.begin(), excluded.end(), front->bundleID) != excluded.end();
    }
    quickSettingsModel_.publish(std::move(values));
}

// --- Actions -------------------------------------------------------------------------------

void AppDelegate::setAutoSwitch(bool enabled) {
    options_.settings->setBool(SettingsKeys::autoSwitchEnabled, enabled);
    if (enabled) {
        host_->controls().setEnabled(!isPaused_);
    } else {
        resume();
        host_->controls().setEnabled(false);
    }
    updateStatusItem();
}

void AppDelegate::selectSensitivity(const std::string& mode) {
    if (!isSensitivityName(mode)) return;
    options_.settings->setString(SettingsKeys::sensitivityMode, mode);
    host_->applySettings();
}

void AppDelegate::pause(int minutes) {
    isPaused_ = true;
    host_->controls().setEnabled(false);
    const double seconds = minutes * 60.0;
    pauseEndDate_ = now() + seconds;
    pauseTimer_ = dispatch().mainQueue().asyncAfter(
        seconds, weakCall(lifetime_.weak(), [](AppDelegate& self) {
            self.resume();
            self.refreshQuickSettingsModel();
        }));
    updateStatusItem();
}

void AppDelegate::pauseUntilResumed(std::function<void()> onResume) {
    isPaused_ = true;
    pauseTimer_.reset();
    pauseEndDate_.reset();
    resumeHook_ = std::move(onResume);
    host_->controls().setEnabled(false);
    updateStatusItem();
    refreshQuickSettingsModel();
}

void AppDelegate::resume() {
    isPaused_ = false;
    pauseTimer_.reset();
    pauseEndDate_.reset();
    if (auto hook = std::exchange(resumeHook_, nullptr)) hook();
    host_->controls().setEnabled(options_.settings->boolForKey(SettingsKeys::autoSwitchEnabled));
    updateStatusItem();
}

std::string AppDelegate::pauseRemainingText() {
    if (!pauseEndDate_) return localized("menu.paused");
    const int minutes = static_cast<int>(std::ceil((*pauseEndDate_ - now()) / 60.0));
    if (minutes < 1) return localized("menu.paused");
    if (minutes < 60) return localizedFormat("menu.pausedMinLeft", minutes);
    return localizedFormat("menu.pausedHoursLeft", (minutes + 59) / 60);
}

std::optional<std::string> AppDelegate::exportDiagnostics() {
    DiagnosticsExporter::Inputs inputs;
    inputs.statistics = options_.records.statistics;
    inputs.incidents = options_.records.incidents;
    inputs.inputAccessGranted = [this] { return accessibilityTrusted(true); };
    inputs.tempDirectory = options_.platform.paths.tempDir;
    inputs.workspace = options_.platform.workspace;
    return DiagnosticsExporter(*options_.settings, dispatch().clock(), std::move(inputs))
        .exportReport();
}

void AppDelegate::showSettings() {
    if (options_.ui.windows) options_.ui.windows->showSettings();
}

void AppDelegate::showStatisticsWindow() {
    if (options_.ui.windows) options_.ui.windows->showStatistics();
}

void AppDelegate::showWelcome() {
    if (!options_.ui.windows) return;
    synchronizeWelcome();
    options_.ui.windows->showWelcome();
}

void AppDelegate::startTapIfPermitted() {
    if (options_.underTest || isTerminating_ || host_->isTapRunning()) return;
    if (!accessibilityTrusted(true)) return;
    host_->startTap();
    updateStatusItem();
}

void AppDelegate::setLaunchAtLogin(bool on) {
    LoginItemService* loginItem = options_.platform.loginItem;
    if (!loginItem) return;
    std::string error;
    const bool done = on ? loginItem->registerItem(error) : loginItem->unregisterItem(error);
    if (!done) {
        log::error(LogCategory::app, "Launch at login {} failed: {}",
                   on ? "register" : "unregister", error);
    }
    // The setting tells what the desktop will do, not what was asked for.
    options_.settings->setBool(SettingsKeys::launchAtLogin,
                               loginItem->status() == LoginItemStatus::enabled);
}

void AppDelegate::synchronizeWelcome() {
    WelcomeModel* welcome = options_.ui.welcome;
    if (!welcome) return;
    using Permission = WelcomeModel::PermissionState;
    SettingsStore& settings = *options_.settings;
    WelcomeModel::Values values = welcome->values();
    values.accessibility = accessibilityTrusted(true) ? Permission::granted : Permission::missing;
    HidMonitor* hid = options_.platform.hid;
    if (hid && hid->checkListenAccess() == HidAccess::granted) {
        values.inputMonitoring = Permission::granted;
    } else if (values.inputMonitoring != Permission::requested) {
        values.inputMonitoring = Permission::missing;
    }
    values.autoSwitchEnabled = settings.boolForKey(SettingsKeys::autoSwitchEnabled);
    const std::string sensitivity =
        settings.stringForKey(SettingsKeys::sensitivityMode).value_or("balanced");
    values.sensitivity = isSensitivityName(sensitivity) ? sensitivity : "balanced";
    values.launchAtLogin = settings.boolForKey(SettingsKeys::launchAtLogin);
    values.diagnosticsEnabled = settings.boolForKey(SettingsKeys::diagnosticsEnabled);
    values.activationPingEnabled = settings.boolForKey(SettingsKeys::activationPingEnabled);
    values.needsMoveToApplications = false;
    values.showsDiagnosticsDisclosure = options_.channel != ReleaseChannel::stable;
    welcome->publish(std::move(values));
    startTapIfPermitted();
}

void AppDelegate::wireWelcome() {
    WelcomeModel* welcome = options_.ui.welcome;
    if (!welcome) return;
    WelcomeModel::Actions& actions = welcome->actions();
    std::weak_ptr<AppDelegate> alive = lifetime_.weak();
    // On X11 the "permission" is the session itself: asking starts the tap if it can run.
    actions.onGrantAccessibility = weakCall(alive, [](AppDelegate& self) {
        self.startTapIfPermitted();
        self.synchronizeWelcome();
    });
    actions.onGrantInputMonitoring = weakCall(alive, [](AppDelegate& self) {
        if (HidMonitor* hid = self.options_.platform.hid) hid->requestListenAccess();
        self.later([](AppDelegate& delegate) {
            if (WelcomeModel* model = delegate.options_.ui.welcome) {
                WelcomeModel::Values values = model->values();
                if (values.inputMonitoring != WelcomeModel::PermissionState::granted) {
                    values.inputMonitoring = WelcomeModel::PermissionState::requested;
                }
                model->publish(std::move(values));
            }
            delegate.synchronizeWelcome();
        });
    });
    actions.onToggleAutoSwitch = weakCall(alive, [](AppDelegate& self, bool on) {
        self.setAutoSwitch(on);
        self.synchronizeWelcome();
    });
    actions.onSelectSensitivity = weakCall(alive, [](AppDelegate& self, const std::string& mode) {
        self.selectSensitivity(mode);
        self.synchronizeWelcome();
    });
    actions.onToggleLaunchAtLogin = weakCall(alive, [](AppDelegate& self, bool on) {
        self.setLaunchAtLogin(on);
        self.synchronizeWelcome();
    });
    actions.onToggleDiagnostics = weakCall(alive, [](AppDelegate& self, bool on) {
        self.options_.settings->setBool(SettingsKeys::diagnosticsEnabled, on);
        self.options_.settings->setBool(SettingsKeys::statisticsEnabled, on);
        self.synchronizeWelcome();
    });
    actions.onToggleActivationPing = weakCall(alive, [](AppDelegate& self, bool on) {
        self.options_.settings->setBool(SettingsKeys::activationPingEnabled, on);
        self.synchronizeWelcome();
    });
    actions.onRefresh = weakCall(alive, [](AppDelegate& self) { self.synchronizeWelcome(); });
    actions.onFinish = weakCall(alive, [](AppDelegate& self) {
        WelcomeModel::markSeen(*self.options_.settings, self.options_.channel);
    });
    if (options_.ui.windows) {
        options_.ui.windows->setWelcomeCloseHandler(weakCall(alive, [](AppDelegate& self) {
            self.startTapIfPermitted();
            self.updateStatusItem();
        }));
    }
}

void AppDelegate::wireQuickSettings() {
    QuickSettingsModel::Actions& actions = quickSettingsModel_.actions();
    std::weak_ptr<AppDelegate> alive = lifetime_.weak();
    auto refresh = [](AppDelegate& self) {
        self.later([](AppDelegate& delegate) { delegate.refreshQuickSettingsModel(); });
    };
    auto closePopover = [](AppDelegate& self) { self.options_.ui.statusItem->closePopover(); };
    actions.onToggleAutoSwitch = weakCall(alive, [refresh](AppDelegate& self, bool enabled) {
        self.setAutoSwitch(enabled);
        refresh(self);
    });
    actions.onSelectSensitivity =
        weakCall(alive, [refresh](AppDelegate& self, const std::string& mode) {
            self.selectSensitivity(mode);
            refresh(self);
        });
    actions.onSwitchLayout = weakCall(alive, [refresh](AppDelegate& self, const std::string& id) {
        self.host_->layouts().select(id);
        self.updateStatusItem();
        refresh(self);
    });
    actions.onCycleLayout = weakCall(alive, [refresh](AppDelegate& self) {
        self.host_->layouts().selectNext();
        self.updateStatusItem();
        refresh(self);
    });
    actions.onOpenAccessibilitySettings = weakCall(alive, [closePopover](AppDelegate& self) {
        closePopover(self);
        log::info(LogCategory::app,
                  "Tavix needs an X11 session whose server has the XInput2 and XTest "
                  "extensions to read and type keys");
    });
    actions.onPause = weakCall(alive, [refresh](AppDelegate& self, int minutes) {
        self.pause(minutes);
        refresh(self);
    });
    actions.onResume = weakCall(alive, [refresh](AppDelegate& self) {
        self.resume();
        refresh(self);
    });
    actions.onResumeMonitor = weakCall(alive, [refresh](AppDelegate& self) {
        self.host_->tap().resumeTap();
        refresh(self);
    });
    actions.onRelaunch = weakCall(alive, [closePopover](AppDelegate& self) {
        closePopover(self);
        self.later([](AppDelegate& delegate) { delegate.relaunch(); });
    });
    actions.onExportDiagnostics = weakCall(alive, [closePopover](AppDelegate& self) {
        closePopover(self);
        self.later([](AppDelegate& delegate) { delegate.exportDiagnostics(); });
    });
    actions.onToggleCursorIndicator = weakCall(alive, [refresh](AppDelegate& self, bool on) {
        self.options_.settings->setBool(SettingsKeys::showCursorIndicator, on);
        refresh(self);
    });
    actions.onToggleFrontAppExcluded = weakCall(alive, [refresh](AppDelegate& self) {
        self.host_->controls().toggleFrontAppExcluded();
        refresh(self);
    });
    actions.onDontSwitchRecentWord =
        weakCall(alive, [](AppDelegate& self) { self.host_->controls().dontSwitchRecentWord(); });
    actions.onOpenStatistics = weakCall(alive, [closePopover](AppDelegate& self) {
        closePopover(self);
        self.later([](AppDelegate& delegate) { delegate.showStatisticsWindow(); });
    });
    actions.onOpenSettings = weakCall(alive, [closePopover](AppDelegate& self) {
        closePopover(self);
        self.later([](AppDelegate& delegate) { delegate.showSettings(); });
    });
    actions.onQuit = weakCall(alive, [](AppDelegate& self) {
        self.later([](AppDelegate& delegate) { delegate.terminate(); });
    });
}

}  // namespace tavix
