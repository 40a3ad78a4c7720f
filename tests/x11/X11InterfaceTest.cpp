// The drawn interface of the tavix program on Xvfb with a tray host (trayer): the welcome window
// on the first start only, the layout code in the tray, the popover on a left click and the menu
// on a right click, and the badge at the pointer after a correction. Screenshots of each go to
// TAVIX_UI_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "support/Localized.h"
#include "support/ReleaseChannel.h"
#include "tests/support/TestSupport.h"
#include "tests/x11/X11Harness.h"

namespace tavix::test {
namespace {

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

class X11Interface : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/trayer")) GTEST_SKIP() << "no trayer";
        std::string why;
        server_ = XServer::start(why);
        if (!server_) GTEST_SKIP() << why;
        server_->spawn({"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype",
                        "request", "--height", "24", "--tint", "0x303030", "--transparent", "true",
                        "--alpha", "0"});
    }

    // Waits for a viewable window of that name.
    std::optional<XServer::WindowPlace> waitForWindow(const std::string& name, double seconds) {
        for (double waited = 0; waited < seconds; waited += 0.05) {
            if (auto place = server_->findWindow(name)) return place;
            pause(0.05);
        }
        return std::nullopt;
    }

    bool waitForOutput(pid_t pid, const std::string& text, double seconds) {
        for (double waited = 0; waited < seconds; waited += 0.05) {
            if (server_->output(pid).find(text) != std::string::npos) return true;
            pause(0.05);
        }
        return false;
    }

    // Gives the client the focus and waits until Tavix has it in front: without a window
    // manager Tavix looks every 0.2 s, and keys typed before then count as typed in the
    // window that had the focus (the popover, when it was clicked).
    void focusClient(const XServer::Client& client, pid_t tavix) {
        server_->focus(client);
        const std::string mark = "Application in front: ";
        for (double waited = 0; waited < 3; waited += 0.05) {
            const std::string output = server_->output(tavix);
            const std::size_t last = output.rfind(mark);
            if (last == std::string::npos ||
                output.compare(last + mark.size(), 15, "tavixtestclient") == 0) {
                return;
            }
            pause(0.05);
        }
    }

    // The window tree, for a failure's message.
    std::string windowTree() {
        const std::string command = "xwininfo -display " + server_->display() + " -root -tree";
        std::string tree;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t count = fread(buffer, 1, sizeof(buffer), pipe)) {
                tree.append(buffer, count);
            }
            pclose(pipe);
        }
        return tree;
    }

    void screenshot(const char* name) {
        const char* directory = std::getenv("TAVIX_UI_SCREENSHOT_DIR");
        if (directory && *directory) server_->screenshot(std::string(directory) + "/" + name);
    }

    // Starts tavix on the settings as they are.
    pid_t spawnTavix(std::vector<std::string> env = {}) {
        env.insert(env.end(),
                   {"XDG_CONFIG_HOME=" + home_ / "config", "XDG_STATE_HOME=" + home_ / "state",
                    "TAVIX_TEST_RUN=", "TAVIX_DEBUG=1"});
        const pid_t tavix = server_->spawn({TAVIX_EXECUTABLE}, env);
        EXPECT_TRUE(waitForOutput(tavix, "pipeline ready", 20)) << server_->output(tavix);
        return tavix;
    }

    std::unique_ptr<XServer> server_;
    TempDir home_;
};

TEST_F(X11Interface, WelcomeTrayPopoverMenuAndBadge) {
    XServer::Client client = server_->startXlibClient();
    std::filesystem::create_directories(home_ / "config/tavix");
    writeFile(home_ / "config/tavix/settings.json", R"({"autoSwitchEnabled": true})");
    const pid_t first = spawnTavix();
    const std::string welcomeTitle = localized("welcome.title");
    const auto welcome = waitForWindow(welcomeTitle, 5);
    ASSERT_TRUE(welcome) << server_->output(first);
    EXPECT_TRUE(waitForOutput(first, "Status: EN", 5)) << server_->output(first);
    pause(0.5);
    screenshot("x11-welcome.png");
    // Continue, Continue, Done: the button at the lower right of the window.
    for (int step = 0; step < 3; ++step) {
        server_->clickAt(welcome->x + welcome->width - 60, welcome->y + welcome->height - 28);
        pause(0.5);
    }
    EXPECT_FALSE(server_->findWindow(welcomeTitle));
    server_->kill(first, SIGTERM, 5);
    const std::string settings = readFile(home_ / "config/tavix/settings.json");
    EXPECT_NE(settings.find(R"("hasSeenWelcome": true)"), std::string::npos) << settings;

    // The second start: no welcome window.
    const pid_t tavix = spawnTavix();
    server_->focus(client);
    pause(1.0);
    EXPECT_FALSE(server_->findWindow(welcomeTitle)) << "the welcome window showed again";

    // The tray icon: the layout code, and a click opens the popover.
    const auto icon = waitForWindow("Tavix", 5);
    ASSERT_TRUE(icon) << server_->output(tavix) << windowTree();
    EXPECT_LE(icon->width, 64);
    screenshot("x11-tray.png");
    server_->clickAt(icon->x + icon->width / 2, icon->y + icon->height / 2);
    const auto popover = waitForWindow("Tavix quick settings", 5);
    ASSERT_TRUE(popover) << server_->output(tavix);
    // Next to the icon in the top panel: below it.
    EXPECT_GE(popover->y, icon->y + icon->height - 1);
    screenshot("x11-popover.png");
    // A click elsewhere closes it.
    server_->click(client, 20, 20);
    for (int i = 0; i < 40 && server_->findWindow("Tavix quick settings"); ++i) pause(0.05);
    EXPECT_FALSE(server_->findWindow("Tavix quick settings"));
    // While open it held the keyboard, as a password prompt does, and keys typed then pass
    // uncorrected; the next word is typed once Tavix has seen it gone (at most one periodic
    // look, 2 s).
    pause(2.5);

    // A correction: the tray shows RU and the badge appears at the pointer, then fades.
    focusClient(client, tavix);
    server_->typeKeys("ghbdtn ", 0.03);
    ASSERT_TRUE(server_->waitForText(client, "привет ", 5)) << server_->text(client) << "\n"
                                                            << server_->output(tavix);
    EXPECT_TRUE(waitForOutput(tavix, "Status: RU", 2)) << server_->output(tavix);
    EXPECT_TRUE(waitForWindow("Tavix layout badge", 2)) << server_->output(tavix);
    screenshot("x11-badge.png");
    pause(3.0);
    EXPECT_FALSE(server_->findWindow("Tavix layout badge"));

    // A right click opens the small menu.
    server_->clickAt(icon->x + icon->width / 2, icon->y + icon->height / 2, 3);
    pause(0.5);
    screenshot("x11-menu.png");
}

// A returning user who keeps correction off, with a dark desktop theme: correction turned on in
// the popover corrects the next word; the sensitivity chosen in the settings window reaches the
// pipeline.
TEST_F(X11Interface, PopoverAndSettingsWindowReachThePipelineInTheDarkTheme) {
    XServer::Client client = server_->startXlibClient();
    std::filesystem::create_directories(home_ / "config/tavix");
    nlohmann::json settings{{"autoSwitchEnabled", false},
                            {"hasSeenWelcome", true},
                            {"lastWelcomeChannel", releaseChannelName(currentReleaseChannel())}};
    writeFile(home_ / "config/tavix/settings.json", settings.dump());
    const pid_t tavix = spawnTavix({"GTK_THEME=Adwaita:dark"});
    EXPECT_TRUE(waitForOutput(tavix, "Colours: dark", 5)) << server_->output(tavix);
    const auto icon = waitForWindow("Tavix", 5);
    ASSERT_TRUE(icon) << server_->output(tavix) << windowTree();
    const auto openPopover = [&] {
        server_->clickAt(icon->x + icon->width / 2, icon->y + icon->height / 2);
        return waitForWindow("Tavix quick settings", 5);
    };

    // Correction is off: the word stays.
    server_->focus(client);
    server_->typeKeys("ghbdtn ", 0.03);
    ASSERT_TRUE(server_->waitForText(client, "ghbdtn ", 5)) << server_->text(client);

    // The popover's switch, at the right end of its first row under the layout buttons.
    auto popover = openPopover();
    ASSERT_TRUE(popover) << server_->output(tavix);
    screenshot("x11-popover-dark.png");
    server_->clickAt(popover->x + popover->width - 22, popover->y + 88);
    ASSERT_TRUE(waitForOutput(tavix, "Settings applied: correction on", 5))
        << "the click missed the switch?\n"
        << server_->output(tavix);
    server_->click(client, 20, 20);
    pause(2.5);  // the popover's keyboard grab read as a password prompt's until looked at again
    focusClient(client, tavix);
    server_->typeKeys("ghbdtn ", 0.03);
    ASSERT_TRUE(server_->waitForText(client, "ghbdtn привет ", 5)) << server_->text(client) << "\n"
                                                                   << server_->output(tavix);

    // The settings window from the popover's button at its lower left; its sensitivity menu.
    popover = openPopover();
    ASSERT_TRUE(popover) << server_->output(tavix);
    server_->clickAt(popover->x + 50, popover->y + popover->height - 22);
    const auto window = waitForWindow(localized("settings.title"), 5);
    ASSERT_TRUE(window) << server_->output(tavix) << windowTree();
    pause(0.5);
    screenshot("x11-settings-dark.png");
    server_->clickAt(window->x + 215, window->y + 173);
    pause(0.5);
    server_->tap(108);  // Down: from Balanced to Aggressive
    const auto chosen = std::chrono::system_clock::now();
    server_->tap(28);  // Return
    ASSERT_TRUE(waitForOutput(tavix, "sensitivity aggressive", 5)) << server_->output(tavix);
    // How long it took, from the log's own time of day (a figure for the record, not a limit:
    // the tests do not time the machine).
    const std::string output = server_->output(tavix);
    const std::size_t line = output.rfind('\n', output.find("sensitivity aggressive")) + 1;
    const std::time_t now = std::chrono::system_clock::to_time_t(chosen);
    std::tm local{};
    localtime_r(&now, &local);
    const double chosenSecond = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                                std::chrono::duration<double>(chosen.time_since_epoch()).count() -
                                static_cast<double>(now);
    const double appliedSecond = std::stoi(output.substr(line + 11, 2)) * 3600.0 +
                                 std::stoi(output.substr(line + 14, 2)) * 60.0 +
                                 std::stod(output.substr(line + 17, 6));
    std::printf("sensitivity reached the pipeline %.3f s after the key\n",
                appliedSecond - chosenSecond);
    EXPECT_NE(readFile(home_ / "config/tavix/settings.json").find("aggressive"), std::string::npos);
}

// The panic chord releases the keyboard and pauses Tavix; Resume in the popover takes the
// keyboard back without a restart.
TEST_F(X11Interface, ResumeInThePopoverEndsThePanicPause) {
    XServer::Client client = server_->startXlibClient();
    std::filesystem::create_directories(home_ / "config/tavix");
    nlohmann::json settings{{"autoSwitchEnabled", true},
                            {"hasSeenWelcome", true},
                            {"lastWelcomeChannel", releaseChannelName(currentReleaseChannel())}};
    writeFile(home_ / "config/tavix/settings.json", settings.dump());
    const pid_t tavix = spawnTavix();
    const auto icon = waitForWindow("Tavix", 5);
    ASSERT_TRUE(icon) << server_->output(tavix) << windowTree();
    server_->focus(client);
    for (unsigned key : {evdev::kBackSpace, evdev::kReturn, evdev::kEscape})
        server_->key(key, true);
    for (unsigned key : {evdev::kEscape, evdev::kReturn, evdev::kBackSpace})
        server_->key(key, false);
    ASSERT_TRUE(waitForOutput(tavix, "Status: ⏸EN", 5)) << server_->output(tavix);
    EXPECT_TRUE(waitForOutput(tavix, "click Resume in the tray icon's panel", 1));
    server_->typeKeys("ghbdtn ", 0.03);
    ASSERT_TRUE(server_->waitForText(client, "\nghbdtn ", 3)) << server_->text(client);

    server_->clickAt(icon->x + icon->width / 2, icon->y + icon->height / 2);
    const auto popover = waitForWindow("Tavix quick settings", 5);
    ASSERT_TRUE(popover) << server_->output(tavix);
    pause(0.3);
    screenshot("x11-popover-paused.png");
    // Resume: the button at the right of the "Paused" row, under the sensitivity.
    server_->clickAt(popover->x + popover->width - 55, popover->y + 161);
    ASSERT_TRUE(waitForOutput(tavix, "Status: EN", 5)) << "the click missed Resume?\n"
                                                       << server_->output(tavix);
    server_->click(client, 20, 20);
    pause(2.5);  // the popover's keyboard grab read as a password prompt's until looked at again
    focusClient(client, tavix);
    server_->typeKeys("ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "\nghbdtn привет ", 5))
        << server_->text(client) << "\n"
        << server_->output(tavix);
}

}  // namespace
}  // namespace tavix::test
