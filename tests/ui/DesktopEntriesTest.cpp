// The applications' desktop files as the excluded-apps editor reads them: which files are
// applications, their names and icons, their ids, and which directory wins for an id.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "support/DesktopEntries.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TestSupport.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

// Sets (or, with null, unsets) a variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct EntryCase {
    const char* name;
    const char* contents;
    std::optional<DesktopEntry> expected;  // id "app"
};

const EntryCase kEntryCases[] = {
    {"plain", "[Desktop Entry]\nType=Application\nName=Text Editor\nIcon=org.gnome.gedit\n",
     DesktopEntry{"app", "Text Editor", "org.gnome.gedit"}},
    {"nameInTheLanguage", "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n",
     DesktopEntry{"app", "Dateien", ""}},
    {"nameInAnotherLanguageIgnored",
     "[Desktop Entry]\nType=Application\nName[fr]=Fichiers\nName=Files\n",
     DesktopEntry{"app", "Files", ""}},
    {"noNameShowsTheId", "[Desktop Entry]\nType=Application\n", DesktopEntry{"app", "app", ""}},
    {"escapesAndSpaces",
     "# comment\n[Desktop Entry]\r\nType = Application\r\nName = A\\sB\\\\C \r\n",
     DesktopEntry{"app", "A B\\C", ""}},
    {"otherGroupsIgnored",
     "[Desktop Entry]\nType=Application\nName=Browser\n[Desktop Action new]\nName=New Window\n",
     DesktopEntry{"app", "Browser", ""}},
    {"absoluteIcon", "[Desktop Entry]\nType=Application\nName=X\nIcon=/opt/x/x.png\n",
     DesktopEntry{"app", "X", "/opt/x/x.png"}},
    {"linkIsNoApplication", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n",
     std::nullopt},
    {"hiddenIsDeleted", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n",
     std::nullopt},
    {"noEntryGroup", "[Something Else]\nType=Application\nName=X\n", std::nullopt},
};

class DesktopEntryParseTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DesktopEntryParseTest, ReadsTheApplicationEntry) {
    const EntryCase& c = GetParam();
    test::TempDir dir;
    test::writeFile(dir / "app.desktop", c.contents);
    EXPECT_EQ(readDesktopEntry(dir / "app.desktop", "app", "de"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DesktopEntryParseTest, ::testing::ValuesIn(kEntryCases),
                         caseName<EntryCase>);

TEST(DesktopEntriesTest, AMissingFileIsNoEntry) {
    EXPECT_EQ(readDesktopEntry("/nonexistent/app.desktop", "app", "en"), std::nullopt);
}

TEST(DesktopEntriesTest, IdsAreRelativeToTheirDirectoryWithDashesForFolders) {
    const std::vector<std::string> dirs = {"/home/u/.local/share/applications",
                                           "/usr/share/applications"};
    EXPECT_EQ(desktopFileID("/usr/share/applications/org.gnome.gedit.desktop", dirs),
              "org.gnome.gedit");
    EXPECT_EQ(desktopFileID("/usr/share/applications/kde/org.kde.kate.desktop", dirs),
              "kde-org.kde.kate");
    EXPECT_EQ(desktopFileID("/usr/share/applications/../applications/a.desktop", dirs), "a");
    EXPECT_EQ(desktopFileID("/opt/tool/share/tool.desktop", dirs), "tool");
    EXPECT_EQ(desktopFileID("/usr/share/applications/readme.txt", dirs), std::nullopt);
    EXPECT_EQ(desktopFileID("/usr/share/applications/.desktop", dirs), std::nullopt);
}

TEST(DesktopEntriesTest, TheFirstDirectoryDecidesAnIdDeletedOrNot) {
    test::TempDir user;
    test::TempDir system;
    const std::string app = "[Desktop Entry]\nType=Application\nName=";
    test::writeFile(user / "org.a.desktop", app + "Mine\n");
    test::writeFile(system / "org.a.desktop", app + "System's\n");
    test::writeFile(user / "org.b.desktop", app + "B\nHidden=true\n");
    test::writeFile(system / "org.b.desktop", app + "B\n");
    test::writeFile(system / "kde/org.c.desktop", app + "C\nIcon=c\n");
    test::writeFile(system / "notes.txt", "not a desktop file");

    const auto entries = installedApplications({user.path(), system.path()}, "en");
    std::map<std::string, DesktopEntry> expected = {
        {"org.a", {"org.a", "Mine", ""}},
        {"kde-org.c", {"kde-org.c", "C", "c"}},
    };
    EXPECT_EQ(entries, expected);
}

TEST(DesktopEntriesTest, DirectoriesComeFromTheEnvironmentUserFirst) {
    const std::string home = getenv("HOME");
    {
        ScopedEnv dataHome("XDG_DATA_HOME", "/d/home");
        ScopedEnv dataDirs("XDG_DATA_DIRS", "/a::/b");
        EXPECT_EQ(applicationDirectories(),
                  (std::vector<std::string>{"/d/home/applications", "/a/applications",
                                            "/b/applications"}));
    }
    ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
    ScopedEnv dataDirs("XDG_DATA_DIRS", nullptr);
    EXPECT_EQ(
        applicationDirectories(),
        (std::vector<std::string>{home + "/.local/share/applications",
                                  "/usr/local/share/applications", "/usr/share/applications"}));
}

}  // namespace
}  // namespace tavix
