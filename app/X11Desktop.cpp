// `tavix` on an X11 display: the correction pipeline on the real desktop.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppDelegate.h"
#include "app/Commands.h"
#include "platform/x11/LockFileInstances.h"
#include "platform/x11/X11Backend.h"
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
    std::unique_ptr<Dispatch> dispatch = makeRealDispatch();
    X11Backend::Options backendOptions;
    backendOptions.guardianExecutable = ownExecutable();
    AppDelegate* delegateForPanic = nullptr;
    backendOptions.onPanic = [&delegateForPanic] {
        std::fprintf(stderr,
                     "tavix: the keyboard was released (Backspace, Return and Escape held "
                     "together) and Tavix is paused; restart Tavix to resume.\n");
        if (delegateForPanic) delegateForPanic->host().controls().setEnabled(false);
    };
    std::string error;
    std::unique_ptr<X11Backend> backend = X11Backend::open(*dispatch, backendOptions, error);
    if (!backend) {
        std::fprintf(stderr, "tavix: %s\n", error.c_str());
        return 1;
    }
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
    HeadlessInterface interface(true);
    options.platform = platform;
    options.settings = &settings;
    options.records = Records::create(*dispatch, platform.paths.stateDir, {});
    options.axMemo = std::make_shared<AXSupportMemo>(platform.quirks);
    options.ui = interface.userInterface();
    options.endMainLoop = [&main] { main.stop(); };
    options.executable = ownExecutable();
    options.arguments = args;
    auto delegate = std::make_unique<AppDelegate>(std::move(options));
    delegateForPanic = delegate.get();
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
    AppDelegate* running = delegate.get();
    SourceToken signalSource = main.addFdSource(signals, [running, signals] {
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
    delegate.reset();
    backend.reset();
    close(signals);
    return 0;
}

int runX11GuardianCommand(const Args& args) {
    if (args.empty()) return 2;
    return runX11Guardian(args.front());
}

}  // namespace tavix
