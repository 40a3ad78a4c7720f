// `tavix` on an X11 display: the correction pipeline on the real desktop.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Commands.h"
#include "language/KeyboardLayoutManager.h"
#include "platform/x11/GSettings.h"
#include "platform/x11/LockFileInstances.h"
#include "platform/x11/X11Backend.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventTaps.h"
#include "platform/x11/X11Guardian.h"
#include "records/Records.h"
#include "replace/AXSupportMemo.h"
#include "support/AppIdentity.h"
#include "support/Log.h"
#include "support/SettingsFileWatcher.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/dispatch/Dispatch.h"
#include "ui/HeadlessInterface.h"
#include "ui/qt/QtApplication.h"
#include "ui/qt/QtInterface.h"

namespace tavix {

namespace {

std::string ownExecutable() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace

int runX11Desktop(const Args& args) {
    // SIGINT and SIGTERM end Tavix through its main loop (the grabs released, the records
    // written), so they are blocked in every thread and read from a descriptor. Before any
    // thread starts, so that all of them inherit the mask.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    const int signals = signalfd(-1, &endSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    // TAVIX_DEBUG=1: every category's debug lines too.
    if (const char* debug = std::getenv("TAVIX_DEBUG"); debug && *debug && *debug != '0') {
        log::setLevel(LogLevel::debug);
    }
    // One copy per user. Asked before the desktop's services start, so that a second copy
    // says only that; the application asks the same registry again at launch.
    AppDelegate::Options options = AppDelegate::defaultOptions();
    LockFileInstances instances(
        LockFileInstances::defaultDirectory(Paths::fromEnvironment().stateDir));
    if (!options.underTest) {
        const std::string identifier = applicationIDWithoutDebugSuffix(options.applicationID);
        if (std::optional<int> other = instances.registerInstance(identifier, getpid())) {
            std::printf("%s\n", AppDelegate::duplicateInstanceMessage(*other).c_str());
            return 0;
        }
    }
    // The drawn interface runs Qt's event loop on the main thread, so Qt comes before the
    // dispatch whose main loop it is; and Qt ends the process on a display it cannot open, so
    // the display is tried first. TAVIX_INTERFACE=none: no tray, no windows.
    std::unique_ptr<QtApplication> qt;
    if (const char* choice = std::getenv("TAVIX_INTERFACE");
        !choice || std::string_view(choice) != "none") {
        std::string error;
        if (!X11Display::open("", error)) {
            std::fprintf(stderr, "tavix: %s\n", error.c_str());
            return 1;
        }
        qt = QtApplication::start("", error, gsettings::readString);
        if (!qt) log::warning(LogCategory::app, "No tray icon or windows: {}", error);
        restoreLostConnectionHandler();
    }
    std::unique_ptr<Dispatch> dispatch = makeRealDispatch(qt ? qt->mainLoop() : nullptr);
    X11Backend::Options backendOptions;
    backendOptions.guardianExecutable = ownExecutable();
    AppDelegate* delegateForPanic = nullptr;
    X11Backend* backendForPanic = nullptr;
    const bool withTray = qt != nullptr;
    backendOptions.onPanic = [&delegateForPanic, &backendForPanic, withTray] {
        std::fprintf(stderr,
                     "tavix: the keyboard was released (Backspace, Return and Escape held "
                     "together) and Tavix is paused; %s.\n",
                     withTray ? "click Resume in the tray icon's panel to take it back"
                              : "restart Tavix to resume");
        if (!delegateForPanic) return;
        delegateForPanic->pauseUntilResumed([&backendForPanic] {
            if (backendForPanic) backendForPanic->taps().clearPanic();
        });
    };
    std::string error;
    std::unique_ptr<X11Backend> backend = X11Backend::open(*dispatch, backendOptions, error);
    if (!backend) {
        std::fprintf(stderr, "tavix: %s\n", error.c_str());
        return 1;
    }
    backendForPanic = backend.get();
    Platform platform = backend->platform();
    platform.instances = &instances;

    SettingsStore settings(platform.paths.settingsFile());
    // `tavix defaults write` and hand edits while Tavix runs take effect without a restart.
    std::string watchError;
    std::unique_ptr<SettingsFileWatcher> settingsWatcher = SettingsFileWatcher::start(
        dispatch->mainRunLoop(), settings.filePath(), [&settings] { settings.reload(); },
        watchError);
    if (!settingsWatcher) {
        log::warning(LogCategory::app, "Settings changed by other programs need a restart: {}",
                     watchError);
    }
    RunLoop& main = dispatch->mainRunLoop();
    options.platform = platform;
    options.settings = &settings;
    options.records = Records::create(*dispatch, platform.paths.stateDir, {});
    options.axMemo = std::make_shared<AXSupportMemo>(platform.quirks);
    options.endMainLoop = [&main] { main.stop(); };
    options.executable = ownExecutable();
    options.arguments = args;

    // The windows reach the running application through these; it exists once they are used.
    AppDelegate* running = nullptr;
    HeadlessInterface headless(true);
    std::unique_ptr<QtInterface> drawn;
    if (qt) {
        QtInterface::Options interfaceOptions;
        interfaceOptions.settings = &settings;
        interfaceOptions.channel = options.channel;
        interfaceOptions.suppressWelcome = options.underTest;
        interfaceOptions.statistics = options.records.statistics;
        SettingsWindowServices& services = interfaceOptions.settingsServices;
        services.loginItem = platform.loginItem;
        services.activeKeyboards = [&running] {
            std::vector<std::pair<std::string, std::string>> keyboards;
            if (!running) return keyboards;
            for (const KeyboardLayout& layout : running->host().layouts().enabledLayouts()) {
                keyboards.emplace_back(layout.id, layout.name);
            }
            return keyboards;
        };
        Workspace* workspace = platform.workspace;
        services.runningApplications = [workspace] { return workspace->runningApplications(); };
        if (DesktopShortcutsSource* shortcuts = platform.shortcuts) {
            services.desktopShortcuts = [shortcuts] { return shortcuts->read(); };
        }
        services.exportDiagnostics = [&running] {
            if (running) running->exportDiagnostics();
        };
        EventTapService* events = platform.events;
        services.accessibilityGranted = [events] { return events->isAccessibilityTrusted(); };
        services.profilesDirectory = platform.paths.profilesDir();
        services.version = options.version;
        drawn = std::make_unique<QtInterface>(std::move(interfaceOptions));
    }
    options.ui = drawn ? drawn->userInterface() : headless.userInterface();
    auto delegate = std::make_unique<AppDelegate>(std::move(options));
    delegateForPanic = delegate.get();
    running = delegate.get();
    if (!delegate->applicationDidFinishLaunching()) {
        // Another copy runs; it said so.
        delegate.reset();
        return 0;
    }
    if (!delegate->host().isTapRunning()) {
        std::string why = backend->taps().lastError();
        std::fprintf(stderr, "tavix: cannot read the keyboard on display %s%s%s\n",
                     backend->displayName().c_str(), why.empty() ? "" : ": ", why.c_str());
        delegate->terminate();
        delegate.reset();
        return 1;
    }
    std::printf(
        "tavix: running on X11 display %s. Ctrl-C ends it. Backspace, Return and Escape held "
        "together release the keyboard at once.\n",
        backend->displayName().c_str());
    if (!settings.boolForKey(SettingsKeys::autoSwitchEnabled)) {
        std::printf(
            "tavix: automatic correction is off; `tavix defaults write autoSwitchEnabled -bool "
            "true` turns it on.\n");
    }
    std::fflush(stdout);

    // SIGINT and SIGTERM quit the way the menu's Quit does.
    SourceToken signalSource = main.addFdSource(signals, [&running, signals] {
        signalfd_siginfo info{};
        while (read(signals, &info, sizeof(info)) == sizeof(info)) {
            log::info(LogCategory::app, "Signal {}: quitting", int(info.ssi_signo));
            running->terminate();
        }
    });
    main.run();
    signalSource.reset();
    settingsWatcher.reset();
    delegateForPanic = nullptr;
    running = nullptr;
    delegate.reset();
    drawn.reset();
    backendForPanic = nullptr;
    backend.reset();
    close(signals);
    return 0;
}

int runX11GuardianCommand(const Args& args) {
    if (args.empty()) return 2;
    return runX11Guardian(args.front());
}

}  // namespace tavix
