// `tavix diagnostics`: writes the anonymous diagnostics report for a support request from the
// user's settings and incident log, and prints where it is. A command-line run has no session,
// so the session counters read 0.
#include <iostream>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "platform/Paths.h"
#include "platform/x11/X11Display.h"
#include "records/DiagnosticsExporter.h"
#include "records/IncidentLog.h"
#include "support/Log.h"
#include "support/ReleaseChannel.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {
namespace {

constexpr const char* kDiagnosticsUsage =
    "Usage: tavix diagnostics\n"
    "\n"
    "Writes an anonymous diagnostics report (version, system, settings, counts and recent\n"
    "incidents; never text you typed, never your word lists) to the temporary directory and\n"
    "prints its path, ready to attach to a support request.\n";

constexpr std::string_view kExporterPrefix = "DiagnosticsExporter:";

// What the running application would be able to do on this desktop: read and post keys on the
// X11 display.
bool x11InputAccess() {
    std::string error;
    const std::unique_ptr<X11Display> display = X11Display::open("", error);
    return display && missingX11Extensions(display->get()).empty();
}

}  // namespace

int runDiagnosticsCommand(const Args& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h" || arg == "help") {
            std::cout << kDiagnosticsUsage;
            return 0;
        }
        std::cerr << "tavix diagnostics: unknown argument '" << escapedForMessage(arg) << "'\n\n"
                  << kDiagnosticsUsage;
        return 2;
    }

    // A terminal command: problems with the settings file belong on standard error. The
    // exporter's own failure is told below, in this command's words.
    log::setOutput(LogOutput::none);
    const Subscription echo =
        log::addSink([](LogCategory, LogLevel level, const std::string& text) {
            if (level >= LogLevel::notice && !text.starts_with(kExporterPrefix))
                std::cerr << "tavix diagnostics: " << text << "\n";
        });

    const Paths paths = Paths::fromEnvironment();
    SettingsStore settings(paths.settingsFile());
    registerSettingsDefaults(settings, currentReleaseChannel());
    const std::unique_ptr<Dispatch> dispatch = makeRealDispatch();

    DiagnosticsExporter::Inputs inputs;
    inputs.incidents = std::make_shared<IncidentLog>(*dispatch, paths.stateDir, false);
    inputs.inputAccessGranted = x11InputAccess;
    inputs.tempDirectory = paths.tempDir;
    const DiagnosticsExporter exporter(settings, dispatch->clock(), std::move(inputs));

    std::string error;
    const auto path = exporter.exportReport(&error);
    if (!path) {
        std::cerr << "tavix: cannot write the diagnostics report: " << escapedForMessage(error)
                  << "\n";
        return 1;
    }
    std::cout << *path << "\n";
    return 0;
}

}  // namespace tavix
