#include "tests/x11/TavixUnderTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tavix::test {

pid_t startTavix(XServer& server, const TempDir& home, std::vector<std::string> extraEnv) {
    // Correction is on (a new user turns it on in the welcome window).
    std::filesystem::create_directories(home / "config/tavix");
    if (!std::filesystem::exists(home / "config/tavix/settings.json")) {
        writeFile(home / "config/tavix/settings.json", R"({"autoSwitchEnabled": true})");
    }
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + home / "config",
                                 "XDG_STATE_HOME=" + home / "state",
                                 "TAVIX_TEST_RUN=", "TAVIX_DEBUG=1"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    const pid_t tavix = server.spawn({TAVIX_EXECUTABLE}, env);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ready when the layouts' profiles are loaded and the grab is in place.
    while (server.output(tavix).find("pipeline ready") == std::string::npos) {
        if (server.waitForExit(tavix, 0) || std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "tavix did not start:\n" << server.output(tavix);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The grab is asked for before the line is printed; give the server a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return tavix;
}

}  // namespace tavix::test
