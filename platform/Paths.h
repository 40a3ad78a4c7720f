// Where Tavix keeps its files (XDG base directories).
#pragma once

#include <string>

namespace tavix {

struct Paths {
    std::string configDir;     // $XDG_CONFIG_HOME/tavix (settings.json)
    std::string stateDir;      // $XDG_STATE_HOME/tavix (incident and statistics logs)
    std::string tempDir;       // $TMPDIR or /tmp
    std::string resourcesDir;  // the installed resources (profiles)

    // Reads XDG_CONFIG_HOME, XDG_STATE_HOME, HOME, TMPDIR and TAVIX_RESOURCES_DIR.
    static Paths fromEnvironment();
    std::string settingsFile() const { return configDir + "/settings.json"; }
    std::string profilesDir() const { return resourcesDir + "/profiles"; }
};

}  // namespace tavix
