#include "tests/x11/TavixUnderTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/ReleaseChannel.h"

namespace tavix::test {

pid_t startTavix(XServer& server, const TempDir& home, std::vector<std::string> extraEnv) {
    // Correction is on unless the test says otherwise, and the user has been welcomed (the
    // welcome window would take the keyboard focus from the test's client).
    std::filesystem::create_directories(home / "config/tavix");
    const std::string file = home / "config/tavix/settings.json";
    nlohmann::json settings = std::filesystem::exists(file)
                                  ? nlohmann::json::parse(readFile(file))
                                  : nlohmann::json{{"autoSwitchEnabled", true}};
    settings["hasSeenWelcome"] = true;
    settings["lastWelcomeChannel"] = releaseChannelName(currentReleaseChannel());
    writeFile(file, settings.dump());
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
