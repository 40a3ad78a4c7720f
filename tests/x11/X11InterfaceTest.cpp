// The drawn interface of the tavix program on Xvfb with a tray host (trayer): the welcome window
// on the first start only, the layout code in the tray, the popover on a left click and the menu
// on a right click, and the badge at the pointer after a correction. Screenshots of each go to
// TAVIX_UI_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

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
    pid_t spawnTavix() {
        const pid_t tavix =
            server_->spawn({TAVIX_EXECUTABLE}, {"XDG_CONFIG_HOME=" + home_ / "config",
                                                "XDG_STATE_HOME=" + home_ / "state",
                                                "TAVIX_TEST_RUN=", "TAVIX_DEBUG=1"});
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
    server_->focus(client);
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

}  // namespace
}  // namespace tavix::test
