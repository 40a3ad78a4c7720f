#include <gtest/gtest.h>
#include <stdlib.h>

#include <iostream>
#include <sstream>

#include "app/DefaultsCommand.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace tavix {
namespace {

using nlohmann::json;

struct Result {
    int code;
    std::string out;
    std::string err;
};

class DefaultsCommandTest : public ::testing::Test {
protected:
    // Each call is a fresh process: a new store over the same file.
    Result run(const Args& args) {
        SettingsStore store(path);
        std::ostringstream out, err;
        const int code = runDefaultsCommand(args, store, ReleaseChannel::stable, out, err);
        return {code, out.str(), err.str()};
    }
    json onDisk() const { return json::parse(test::readFile(path)); }

    test::TempDir dir;
    std::string path = dir / "tavix/settings.json";
};

struct WriteCase {
    Args args;
    int code;
    json stored;  // the key's value afterwards; null: not stored
};

TEST_F(DefaultsCommandTest, WriteChecksKeyTypeAndValue) {
    const WriteCase cases[] = {
        {{"write", "autoSwitchEnabled", "-bool", "yes"}, 0, true},
        {{"write", "autoSwitchEnabled", "-bool", "FALSE"}, 0, false},
        {{"write", "autoSwitchEnabled", "-bool", "0"}, 0, false},
        {{"write", "autoSwitchEnabled", "-bool", "maybe"}, 1, nullptr},
        {{"write", "autoSwitchEnabled", "-int", "1"}, 1, nullptr},
        {{"write", "autoSwitchEnabled", "-bool"}, 1, nullptr},
        {{"write", "autoSwitchEnabled", "-bool", "true", "false"}, 1, nullptr},
        {{"write", "autoSwitchEnabled"}, 1, nullptr},
        {{"write", "autoSwitchEnabled", "-boolean", "true"}, 1, nullptr},
        {{"write", "activationPingAttempts", "-int", "-3"}, 0, -3},
        {{"write", "activationPingAttempts", "-int", "12x"}, 1, nullptr},
        {{"write", "activationPingAttempts", "-int", "1.5"}, 1, nullptr},
        {{"write", "activationPingAttempts", "-int", "99999999999999999999"}, 1, nullptr},
        {{"write", "activationPingAttempts", "-int", ""}, 1, nullptr},
        {{"write", "lastAutoRelaunchAt", "-float", "1767225600.25"}, 0, 1767225600.25},
        {{"write", "lastAutoRelaunchAt", "-float", "nan"}, 1, nullptr},
        {{"write", "lastAutoRelaunchAt", "-float", "inf"}, 1, nullptr},
        {{"write", "lastAutoRelaunchAt", "-float", "1e999"}, 1, nullptr},
        {{"write", "sensitivityMode", "-string", "cautious"}, 0, "cautious"},
        // A value the program would only read as its default is refused, not stored.
        {{"write", "sensitivityMode", "-string", "turbo"}, 1, nullptr},
        {{"write", "sensitivityMode", "-string", ""}, 1, nullptr},
        {{"write", "hotkeyModifier", "-string", "ctrlSpace"}, 0, "ctrlSpace"},
        {{"write", "hotkeyModifier", "-string", "hyper"}, 1, nullptr},
        {{"write", "switchSoundName", "-string", "Anything"}, 0, "Anything"},
        {{"write", "sensitivityMode", "-string"}, 1, nullptr},
        {{"write", "excludedApps", "-array", "org.gnome.Terminal", "code"},
         0,
         json::array({"org.gnome.Terminal", "code"})},
        {{"write", "excludedApps", "-array"}, 0, json::array()},
        {{"write", "excludedApps", "-string", "code"}, 1, nullptr},
        {{"write", "undoCounts", "-array", "ghbdtn"}, 1, nullptr},
        {{"write", "noSuchKey", "-bool", "true"}, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::filesystem::remove(path);
        const Result result = run(c.args);
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_EQ(result.err.empty(), c.code == 0) << result.err;
        EXPECT_EQ(SettingsStore(path).objectForKey(c.args[1]).value_or(nullptr), c.stored);
    }
}

TEST_F(DefaultsCommandTest, ReadShowsStoredValuesThenDefaults) {
    ASSERT_EQ(run({"write", "sensitivityMode", "-string", "aggressive"}).code, 0);
    ASSERT_EQ(run({"write", "excludedApps", "-array", "a", "b"}).code, 0);
    json edited = onDisk();
    edited["handEdited"] = 5;
    test::writeFile(path, edited.dump());

    const Result all = run({"read"});
    EXPECT_EQ(all.code, 0);
    EXPECT_EQ(json::parse(all.out), edited);  // stored values only, no defaults

    const struct {
        const char* key;
        int code;
        const char* out;
    } cases[] = {
        {"sensitivityMode", 0, "aggressive\n"},  // strings print bare
        {"triggerSpace", 0, "true\n"},           // only a registered default
        {"switchKnownAbbreviations", 0, "true\n"},
        {"statisticsEnabled", 0, "false\n"},
        {"switchSoundName", 0, "Tink\n"},
        {"handEdited", 0, "5\n"},
        {"axReplacementEnabled", 1, ""},  // known, but neither stored nor registered
        {"noSuchKey", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Result result = run({"read", c.key});
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err.empty(), c.code == 0) << result.err;
    }
    EXPECT_EQ(json::parse(run({"read", "excludedApps"}).out), json::array({"a", "b"}));
}

TEST_F(DefaultsCommandTest, DeleteRemovesOnlyWhatIsStored) {
    ASSERT_EQ(run({"write", "triggerSpace", "-bool", "no"}).code, 0);
    json edited = onDisk();
    edited["handEdited"] = true;
    test::writeFile(path, edited.dump());

    const struct {
        const char* key;
        int code;
    } cases[] = {
        {"triggerSpace", 0},
        {"triggerSpace", 1},  // nothing left to delete
        {"handEdited", 0},    // unknown keys in the file can be cleaned up
        {"noSuchKey", 1},
    };
    for (const auto& c : cases) {
        const Result result = run({"delete", c.key});
        EXPECT_EQ(result.code, c.code) << c.key << ": " << result.err;
    }
    EXPECT_EQ(onDisk(), json::object());
    EXPECT_EQ(run({"read", "triggerSpace"}).out, "true\n");  // the default is back
}

TEST_F(DefaultsCommandTest, MalformedCommandLinesShowUsage) {
    const Args cases[] = {{}, {"frobnicate"}, {"read", "a", "b"}, {"delete"}, {"write"}};
    for (const auto& args : cases) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 2) << ::testing::PrintToString(args);
        EXPECT_NE(result.err.find("Usage:"), std::string::npos);
    }
}

TEST_F(DefaultsCommandTest, FailedSaveIsReportedAsFailure) {
    test::writeFile(dir / "blocker", "");
    path = dir / "blocker/settings.json";
    const Result result = run({"write", "autoSwitchEnabled", "-bool", "true"});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("could not save"), std::string::npos) << result.err;
}

// The command as the binary runs it: the file under $XDG_CONFIG_HOME, problems on stderr.
TEST_F(DefaultsCommandTest, CommandLineEntryUsesTheConfigDirectory) {
    const std::string oldConfig = std::getenv("XDG_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    test::writeFile(path, "{ damaged");

    std::ostringstream err;
    std::streambuf* const oldErr = std::cerr.rdbuf(err.rdbuf());
    const int code = runDefaultsCommand({"write", "hasSeenWelcome", "-bool", "yes"});
    std::cerr.rdbuf(oldErr);
    ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(onDisk(), (json{{"hasSeenWelcome", true}}));
    EXPECT_NE(err.str().find("moved it to " + path + ".corrupt-"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace tavix
