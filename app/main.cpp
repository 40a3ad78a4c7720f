#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/Commands.h"
#include "support/ReleaseChannel.h"

namespace {

const char* kUsage =
    "Usage: tavix [COMMAND] [ARGS…]\n"
    "\n"
    "Fixes words typed in the wrong keyboard layout.\n"
    "\n"
    "Commands:\n"
    "  (none)            run Tavix on this desktop (the demo when there is no X11 display)\n"
    "  demo              show the simulated desktop correcting a few sentences\n"
    "  simulate --layouts us,ru [--start LAYOUT] [--type-as auto|LAYOUT]\n"
    "           [--sensitivity MODE] [--set KEY=VALUE]… [--key-interval-ms N] [--json]\n"
    "                    type each line of standard input on a fresh simulated desktop\n"
    "                    and print what the text field holds afterwards\n"
    "  analyze --layouts us,ru [--current ID] [--sensitivity MODE] [--json] WORD…\n"
    "                    show how each word is scored and whether it would be switched\n"
    "  defaults read [KEY]\n"
    "  defaults write KEY -bool|-int|-float|-string|-array VALUE…\n"
    "  defaults delete KEY\n"
    "                    read and change the settings\n"
    "  diagnostics       write an anonymous diagnostics report for a support request\n"
    "                    and print its path\n"
    "  --version         print the version and release channel\n"
    "  --help            print this help\n";

}  // namespace

int main(int argc, char** argv) {
    tavix::Args args(argv + 1, argv + argc);
    if (args.empty()) return tavix::runDesktop(args);
    const std::string verb = args.front();
    tavix::Args rest(args.begin() + 1, args.end());
    if (verb == "--help" || verb == "-h" || verb == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (verb == "--version") {
        std::printf("tavix %s (%s)\n", TAVIX_VERSION,
                    tavix::releaseChannelName(tavix::currentReleaseChannel()).c_str());
        return 0;
    }
    if (verb == "x11-guardian") return tavix::runX11GuardianCommand(rest);
    if (verb == "defaults") return tavix::runDefaultsCommand(rest);
    if (verb == "demo") return tavix::runDemoCommand(rest);
    if (verb == "simulate") return tavix::runSimulateCommand(rest);
    if (verb == "analyze") return tavix::runAnalyzeCommand(rest);
    if (verb == "diagnostics") return tavix::runDiagnosticsCommand(rest);
    std::fprintf(stderr, "tavix: unknown command '%s'\n\n%s", verb.c_str(), kUsage);
    return 2;
}
