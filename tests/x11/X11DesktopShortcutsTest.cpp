// The desktop's layout shortcuts as read on X11: the XKB options setxkbmap puts on the display,
// GNOME's accelerators through GSettings (this session keeps them in memory, so the schema's
// defaults), KDE's from its shortcuts file, and only the running desktop's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/x11/X11DesktopShortcuts.h"
#include "tests/support/TestSupport.h"
#include "tests/x11/X11Harness.h"

namespace tavix {
namespace {

using Strings = std::vector<std::string>;

constexpr double kWait = 10.0;
constexpr const char* kGnomeSchema = "org.gnome.desktop.wm.keybindings";

bool gnomeSchemaInstalled() {
    for (const char* dir : {"/usr/share/glib-2.0/schemas", "/usr/local/share/glib-2.0/schemas"}) {
        if (std::filesystem::exists(std::string(dir) + "/" + kGnomeSchema + ".gschema.xml")) {
            return true;
        }
    }
    return false;
}

TEST(X11DesktopShortcutsTest, ReadsTheXkbOptionsInForce) {
    std::string why;
    std::unique_ptr<test::XServer> server = test::XServer::start(why, "us,ru");
    if (!server) GTEST_SKIP() << why;
    const pid_t pid = server->spawn({"setxkbmap", "-layout", "us,ru", "-option",
                                     "grp:shifts_toggle", "-option", "caps:escape"});
    const auto status = server->waitForExit(pid, kWait);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server->output(pid);

    X11DesktopShortcuts::Options options;
    options.display = server->display();
    X11DesktopShortcuts shortcuts(options);
    const DesktopShortcuts read = shortcuts.read();
    EXPECT_EQ(read.xkbOptions, (Strings{"grp:shifts_toggle", "caps:escape"}));
    EXPECT_TRUE(read.gnomeInputSourceSwitch.empty()) << "no desktop named";
    EXPECT_TRUE(read.kdeLayoutSwitch.empty());
}

TEST(X11DesktopShortcutsTest, WithoutADisplayTheRestIsStillRead) {
    test::TempDir dir;
    test::writeFile(dir / "kglobalshortcutsrc",
                    "[KDE Keyboard Layout Switcher]\nSwitch to Next Keyboard Layout=Meta+Space,"
                    "Meta+Alt+K,Switch to Next Keyboard Layout\n");
    X11DesktopShortcuts::Options options;
    options.display = ":31999";  // no server there
    options.currentDesktop = "KDE";
    options.kdeShortcutsFile = dir / "kglobalshortcutsrc";
    const DesktopShortcuts read = X11DesktopShortcuts(options).read();
    EXPECT_TRUE(read.xkbOptions.empty());
    EXPECT_EQ(read.kdeLayoutSwitch, (Strings{"Meta+Space"}));
}

TEST(X11DesktopShortcutsTest, TheXkbOptionsAreTheFifthName) {
    using namespace std::string_literals;
    EXPECT_EQ(X11DesktopShortcuts::xkbOptionsOfRulesNames(
                  "evdev\0pc105\0us,ru\0,\0grp:alt_shift_toggle,grp_led:scroll\0"s),
              (Strings{"grp:alt_shift_toggle", "grp_led:scroll"}));
    EXPECT_EQ(X11DesktopShortcuts::xkbOptionsOfRulesNames("evdev\0pc105\0us\0\0\0"s), Strings{});
    EXPECT_EQ(X11DesktopShortcuts::xkbOptionsOfRulesNames("evdev\0pc105\0us\0"s), Strings{})
        << "a property cut short";
    EXPECT_EQ(X11DesktopShortcuts::xkbOptionsOfRulesNames("evdev\0pc105\0us\0\0a,,b"s),
              (Strings{"a", "b"}))
        << "no final NUL";
}

TEST(X11DesktopShortcutsTest, KdeShortcutsAreTheSwitchersActiveOnes) {
    const std::string file =
        "[kwin]\n"
        "Switch to Next Desktop=Meta+Space,none,Switch to Next Desktop\n"
        "\n"
        "[KDE Keyboard Layout Switcher]\n"
        "Switch to Last-Used Keyboard Layout=none,Meta+Alt+L,Switch to Last-Used Keyboard Layout\n"
        "Switch to Next Keyboard Layout=Meta+Alt+K\\tCtrl+Space,Meta+Alt+K,Switch to Next "
        "Keyboard Layout\n"
        "Switch keyboard layout to Russian=Meta+\\,,none,Switch keyboard layout to Russian\n"
        "_k_friendly_name=Keyboard Layout Switcher\n"
        "[plasmashell]\n"
        "activate widget 3=Alt+Meta+Space,none,Activate\n";
    EXPECT_EQ(X11DesktopShortcuts::kdeLayoutShortcuts(file),
              (Strings{"Meta+Alt+K", "Ctrl+Space", "Meta+,"}));
}

TEST(X11DesktopShortcutsTest, OnlyTheRunningDesktopsShortcutsCount) {
    test::TempDir dir;
    test::writeFile(dir / "kglobalshortcutsrc",
                    "[KDE Keyboard Layout Switcher]\nSwitch to Next Keyboard Layout=Meta+Space,"
                    "Meta+Alt+K,Switch to Next Keyboard Layout\n");
    const auto readFor = [&](const char* desktop) {
        X11DesktopShortcuts::Options options;
        options.display = ":31999";
        options.currentDesktop = desktop;
        options.kdeShortcutsFile = dir / "kglobalshortcutsrc";
        return X11DesktopShortcuts(options).read();
    };
    EXPECT_EQ(readFor("KDE").kdeLayoutSwitch, Strings{"Meta+Space"});
    EXPECT_TRUE(readFor("XFCE").kdeLayoutSwitch.empty());
    EXPECT_TRUE(readFor("XFCE").gnomeInputSourceSwitch.empty());
    EXPECT_TRUE(readFor("ubuntu:GNOME").kdeLayoutSwitch.empty());
    if (gnomeSchemaInstalled()) {
        // This session's GSettings are in memory: the schema's defaults.
        const Strings gnome = readFor("ubuntu:GNOME").gnomeInputSourceSwitch;
        EXPECT_NE(std::find(gnome.begin(), gnome.end(), "<Super>space"), gnome.end());
        EXPECT_NE(std::find(gnome.begin(), gnome.end(), "<Shift><Super>space"), gnome.end())
            << "the backward accelerator too";
    }
}

TEST(X11DesktopShortcutsTest, AMissingGnomeSchemaIsNoShortcutAndNoAbort) {
    X11DesktopShortcuts::Options options;
    options.display = ":31999";
    options.currentDesktop = "GNOME";
    options.gnomeSchema = "org.tavix.test.no-such-schema";
    EXPECT_TRUE(X11DesktopShortcuts(options).read().gnomeInputSourceSwitch.empty());
}

}  // namespace
}  // namespace tavix
