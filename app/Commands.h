// The command-line verbs of the tavix binary. Each returns the process exit code.
#pragma once

#include <string>
#include <vector>

namespace tavix {

using Args = std::vector<std::string>;

int runDefaultsCommand(const Args& args);     // tavix defaults read|write|delete …
int runDemoCommand(const Args& args);         // tavix demo
int runSimulateCommand(const Args& args);     // tavix simulate --layouts us,ru … < lines
int runAnalyzeCommand(const Args& args);      // tavix analyze --layouts us,ru WORD…
int runDiagnosticsCommand(const Args& args);  // tavix diagnostics: the report for support
int runDesktop(const Args& args);             // tavix (no verb): the application on this desktop
int runX11Desktop(const Args& args);          // the application on the X11 display
int runX11GuardianCommand(const Args& args);  // tavix x11-guardian DISPLAY PID (internal)

}  // namespace tavix
