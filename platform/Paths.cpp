#include "platform/Paths.h"

#include <cstdlib>
#include <string>

namespace tavix {
namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An XDG variable counts only when it holds an absolute path.
std::string xdgDir(const char* variable, const char* fallbackUnderHome) {
    std::string value = env(variable);
    if (!value.empty() && value.front() == '/') return value;
    std::string home = env("HOME");
    if (home.empty()) home = "/tmp";
    return home + "/" + fallbackUnderHome;
}

}  // namespace

Paths Paths::fromEnvironment() {
    Paths paths;
    paths.configDir = xdgDir("XDG_CONFIG_HOME", ".config") + "/tavix";
    paths.stateDir = xdgDir("XDG_STATE_HOME", ".local/state") + "/tavix";
    std::string tmp = env("TMPDIR");
    paths.tempDir = tmp.empty() ? "/tmp" : tmp;
    std::string resources = env("TAVIX_RESOURCES_DIR");
    paths.resourcesDir = resources.empty() ? std::string(TAVIX_SOURCE_RESOURCES_DIR) : resources;
    return paths;
}

}  // namespace tavix
