// Launch at login through the autostart entry: what registering writes, when the entry counts
// as this program's, removing it, the Exec line's quoting, and the errors a user can act on.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/x11/XdgAutostart.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TestSupport.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

class XdgAutostartTest : public ::testing::Test {
protected:
    XdgAutostartTest() {
        // A program in a folder with a space, as a user's own build often is.
        executable = dir / "my apps/tavix";
        test::writeFile(executable, "#!/bin/sh\n");
        chmod(executable.c_str(), 0755);
    }

    test::TempDir dir;
    std::string executable;
};

TEST_F(XdgAutostartTest, RegisteringWritesAnEntryThatStartsThisProgram) {
    XdgAutostart autostart(executable, dir / "config/autostart");
    EXPECT_EQ(autostart.status(), LoginItemStatus::notRegistered);
    std::string error;
    ASSERT_TRUE(autostart.registerItem(error)) << error;
    EXPECT_EQ(autostart.status(), LoginItemStatus::enabled);

    EXPECT_EQ(autostart.entryPath(), dir / "config/autostart/tavix.desktop");
    EXPECT_EQ(test::readFile(autostart.entryPath()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Tavix\n"
              "Comment=Fixes words typed in the wrong keyboard layout\n"
              "Exec=\"" +
                  executable +
                  "\"\n"
                  "Terminal=false\n"
                  "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(test::listDirectory(dir / "config/autostart"),
              std::vector<std::string>{"tavix.desktop"})
        << "no temporary file left behind";
    struct stat info {};
    ASSERT_EQ(stat(autostart.entryPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    ASSERT_TRUE(autostart.registerItem(error)) << "registering again rewrites: " << error;
    EXPECT_EQ(autostart.status(), LoginItemStatus::enabled);
}

TEST_F(XdgAutostartTest, UnregisteringRemovesTheEntryAndAMissingOneIsFine) {
    XdgAutostart autostart(executable, dir / "autostart");
    std::string error;
    ASSERT_TRUE(autostart.registerItem(error)) << error;
    ASSERT_TRUE(autostart.unregisterItem(error)) << error;
    EXPECT_FALSE(std::filesystem::exists(autostart.entryPath()));
    EXPECT_EQ(autostart.status(), LoginItemStatus::notRegistered);
    EXPECT_TRUE(autostart.unregisterItem(error)) << error;
}

struct EntryCase {
    const char* name;
    std::string contents;  // with $EXE for the program's Exec value
    LoginItemStatus expected;
};

class XdgAutostartStatusTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(XdgAutostartStatusTest, TheEntryCountsOnlyWhenItStartsThisProgram) {
    const EntryCase& c = GetParam();
    test::TempDir dir;
    const std::string executable = dir / "bin/tavix";
    test::writeFile(executable, "");
    std::filesystem::create_symlink(executable, dir / "tavix-link");
    std::string contents = c.contents;
    for (std::size_t at; (at = contents.find("$EXE")) != std::string::npos;) {
        contents.replace(at, 4, executable);
    }
    for (std::size_t at; (at = contents.find("$LINK")) != std::string::npos;) {
        contents.replace(at, 5, dir / "tavix-link");
    }
    test::writeFile(dir / "autostart/tavix.desktop", contents);
    EXPECT_EQ(XdgAutostart(executable, dir / "autostart").status(), c.expected);
}

const EntryCase kEntries[] = {
    {"plain", "[Desktop Entry]\nType=Application\nExec=$EXE\n", LoginItemStatus::enabled},
    {"quotedWithArguments", "[Desktop Entry]\nExec=\"$EXE\" --quiet\n", LoginItemStatus::enabled},
    {"throughALink", "[Desktop Entry]\nExec=$LINK\n", LoginItemStatus::enabled},
    {"hidden", "[Desktop Entry]\nExec=$EXE\nHidden=true\n", LoginItemStatus::notRegistered},
    {"turnedOffInGnome", "[Desktop Entry]\nExec=$EXE\nX-GNOME-Autostart-enabled=false\n",
     LoginItemStatus::notRegistered},
    {"anotherProgram", "[Desktop Entry]\nExec=/usr/bin/true\n", LoginItemStatus::notRegistered},
    {"anOldInstall", "[Desktop Entry]\nExec=/opt/old/tavix\n", LoginItemStatus::notRegistered},
    {"unclosedQuote", "[Desktop Entry]\nExec=\"$EXE\n", LoginItemStatus::notRegistered},
    {"execInAnotherGroup", "[Desktop Entry]\nName=Tavix\n[Desktop Action x]\nExec=$EXE\n",
     LoginItemStatus::notRegistered},
};

INSTANTIATE_TEST_SUITE_P(Table, XdgAutostartStatusTest, ::testing::ValuesIn(kEntries),
                         caseName<EntryCase>);

TEST(XdgAutostartExecTest, QuotesWhatTheExecLineReservesAndReadsItBack) {
    struct Case {
        std::string path;
        std::string value;  // as written in the file
    };
    const Case cases[] = {
        {"/usr/bin/tavix", "/usr/bin/tavix"},
        {"/home/me/my apps/tavix", "\"/home/me/my apps/tavix\""},
        {"/opt/100%/tavix", "/opt/100%%/tavix"},
        {"/opt/$HOME/ta\"vix", "\"/opt/\\\\$HOME/ta\\\\\"vix\""},
        {"/opt/back\\slash/tavix", "\"/opt/back\\\\\\\\slash/tavix\""},
        {"/opt/a`b/tavix", "\"/opt/a\\\\`b/tavix\""},
        {"/opt/50% off/tavix", "\"/opt/50%% off/tavix\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(XdgAutostart::execValue(c.path), c.value);
        EXPECT_EQ(XdgAutostart::programOfExecValue(c.value), c.path);
    }
}

TEST(XdgAutostartErrorTest, AnUnwritableDirectoryIsReportedAndNothingRegistered) {
    test::TempDir dir;
    test::writeFile(dir / "config", "a file where the directory should be");
    test::writeFile(dir / "bin/tavix", "");
    XdgAutostart autostart(dir / "bin/tavix", dir / "config/autostart");
    std::string error;
    EXPECT_FALSE(autostart.registerItem(error));
    EXPECT_NE(error.find(dir / "config/autostart"), std::string::npos) << error;
    EXPECT_EQ(autostart.status(), LoginItemStatus::notRegistered);
}

TEST(XdgAutostartErrorTest, ARemovalThatFailsIsReported) {
    test::TempDir dir;
    test::writeFile(dir / "bin/tavix", "");
    // A directory in the entry's place cannot be unlinked.
    std::filesystem::create_directories(dir / "autostart/tavix.desktop");
    XdgAutostart autostart(dir / "bin/tavix", dir / "autostart");
    std::string error;
    EXPECT_FALSE(autostart.unregisterItem(error));
    EXPECT_NE(error.find("tavix.desktop"), std::string::npos) << error;
}

TEST(XdgAutostartErrorTest, TheUsersDirectoryFollowsXdgConfigHome) {
    const char* configHome = getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    std::unique_ptr<XdgAutostart> autostart = XdgAutostart::forThisProgram();
    EXPECT_EQ(autostart->entryPath(), std::string(configHome) + "/autostart/tavix.desktop");
    std::string error;
    ASSERT_TRUE(autostart->registerItem(error)) << error;
    EXPECT_EQ(autostart->status(), LoginItemStatus::enabled) << "this test program is the one";
    ASSERT_TRUE(autostart->unregisterItem(error)) << error;
}

}  // namespace
}  // namespace tavix
