#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>
#include <thread>

#include "support/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace tavix {
namespace {

using nlohmann::json;
using test::readFile;
using test::writeFile;

class SettingsStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir / "tavix/settings.json";
};

struct ReadCase {
    json stored;
    bool asBool;
    std::int64_t asInteger;
    double asDouble;
    std::optional<std::string> asString;
    std::vector<std::string> asArray;
    std::map<std::string, std::int64_t> asDictionary;
};

TEST_F(SettingsStoreTest, TypedReadsConvertOrFallBackToEmpty) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const ReadCase cases[] = {
        {true, true, 1, 1.0, std::nullopt, {}, {}},
        {false, false, 0, 0.0, std::nullopt, {}, {}},
        {42, true, 42, 42.0, "42", {}, {}},
        {0, false, 0, 0.0, "0", {}, {}},
        {-7.9, true, -7, -7.9, "-7.9", {}, {}},
        {1e30, true, kMax, 1e30, "1e+30", {}, {}},
        {json(std::numeric_limits<std::uint64_t>::max()),
         true,
         kMax,
         18446744073709551615.0,
         "18446744073709551615",
         {},
         {}},
        {"YES", true, 0, 0.0, "YES", {}, {}},
        {"1", true, 1, 1.0, "1", {}, {}},
        {"no", false, 0, 0.0, "no", {}, {}},
        {"12abc", false, 0, 0.0, "12abc", {}, {}},
        {"2.5", false, 0, 2.5, "2.5", {}, {}},
        {"inf", false, 0, 0.0, "inf", {}, {}},
        {json::array({"com.a", "com.b"}), false, 0, 0.0, std::nullopt, {"com.a", "com.b"}, {}},
        {json::array({1, "com.a"}), false, 0, 0.0, std::nullopt, {}, {}},  // one non-string
        {json::array(), false, 0, 0.0, std::nullopt, {}, {}},
        {json{{"x", 1}, {"y", -2}}, false, 0, 0.0, std::nullopt, {}, {{"x", 1}, {"y", -2}}},
        {json{{"x", 1}, {"y", "2"}}, false, 0, 0.0, std::nullopt, {}, {}},
        {json{{"x", true}}, false, 0, 0.0, std::nullopt, {}, {}},
        {json{{"x", 2.0}}, false, 0, 0.0, std::nullopt, {}, {}},
        {json{{"x", std::numeric_limits<std::uint64_t>::max()}},
         false,
         0,
         0.0,
         std::nullopt,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        {
            SettingsStore store(path);
            ASSERT_TRUE(store.setObject("k", c.stored));
        }
        SettingsStore store(path);  // every read goes through the file
        EXPECT_EQ(store.objectForKey("k"), c.stored);
        EXPECT_EQ(store.boolForKey("k"), c.asBool);
        EXPECT_EQ(store.integerForKey("k"), c.asInteger);
        EXPECT_DOUBLE_EQ(store.doubleForKey("k"), c.asDouble);
        EXPECT_EQ(store.stringForKey("k"), c.asString);
        EXPECT_EQ(store.arrayForKey("k"), c.asArray);
        EXPECT_EQ(store.dictionaryForKey("k"), c.asDictionary);
    }

    SettingsStore store(path);
    EXPECT_EQ(store.objectForKey("missing"), std::nullopt);
    EXPECT_FALSE(store.boolForKey("missing"));
    EXPECT_EQ(store.integerForKey("missing"), 0);
    EXPECT_EQ(store.doubleForKey("missing"), 0.0);
    EXPECT_EQ(store.stringForKey("missing"), std::nullopt);
    EXPECT_TRUE(store.arrayForKey("missing").empty());
    EXPECT_TRUE(store.dictionaryForKey("missing").empty());
}

TEST_F(SettingsStoreTest, TypedWritersStoreTheirJsonTypes) {
    SettingsStore store(path);
    ASSERT_TRUE(store.setBool("b", true));
    ASSERT_TRUE(store.setInteger("i", -5));
    ASSERT_TRUE(store.setDouble("d", 1.7e9));
    ASSERT_TRUE(store.setString("s", "привет"));
    ASSERT_TRUE(store.setArray("a", {"x", "y"}));
    ASSERT_TRUE(store.setDictionary("m", {{"ghbdtn", 2}}));
    EXPECT_EQ(json::parse(readFile(path)), (json{{"b", true},
                                                 {"i", -5},
                                                 {"d", 1.7e9},
                                                 {"s", "привет"},
                                                 {"a", {"x", "y"}},
                                                 {"m", {{"ghbdtn", 2}}}}));
}

TEST_F(SettingsStoreTest, RegisteredDefaultsStayOutOfTheFile) {
    SettingsStore store(path);
    store.registerDefaults({{"flag", true}, {"list", {"x"}}});
    EXPECT_TRUE(store.boolForKey("flag"));
    EXPECT_EQ(store.arrayForKey("list"), std::vector<std::string>{"x"});
    EXPECT_FALSE(store.hasStoredValue("flag"));

    ASSERT_TRUE(store.setBool("flag", false));
    EXPECT_FALSE(store.boolForKey("flag"));
    EXPECT_EQ(json::parse(readFile(path)), (json{{"flag", false}}));

    ASSERT_TRUE(store.removeObjectForKey("flag"));
    EXPECT_TRUE(store.boolForKey("flag"));  // the default shows again
    EXPECT_EQ(json::parse(readFile(path)), json::object());
    EXPECT_EQ(store.storedValues(), json::object());

    store.registerDefaults({{"flag", false}});  // a later registration wins
    EXPECT_FALSE(store.boolForKey("flag"));
    // No temporary file is left behind.
    EXPECT_EQ(test::listDirectory(dir / "tavix"), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsStoreTest, ObserversHearEveryChangeAndMayUseTheStore) {
    SettingsStore store(path);
    std::vector<std::string> heard;
    Subscription subscription = store.observeChanges([&](const std::string& key) {
        heard.push_back(key + "=" + store.objectForKey(key).value_or(json()).dump());
        if (key == "a") store.setInteger("echo", store.integerForKey("a"));  // re-entrant write
    });
    store.setInteger("a", 1);
    store.removeObjectForKey("a");
    store.setString("b", "x");
    EXPECT_EQ(heard, (std::vector<std::string>{"a=1", "echo=1", "a=null", "echo=0", "b=\"x\""}));

    subscription.reset();
    store.setString("b", "y");
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(store.integerForKey("echo"), 0);
}

TEST_F(SettingsStoreTest, DamagedFileIsMovedAsideAndDefaultsUsed) {
    const std::string damaged[] = {
        "{\"autoSwitchEnabled\": true,",        // truncated
        "",                                     // empty
        "[\"a\", \"b\"]",                       // not an object
        "\"text\"",                             // not an object
        "{\"k\": \"\xFF\"}",                    // invalid UTF-8
        std::string("{\"a\":1}\0garbage", 15),  // trailing bytes
    };
    const std::regex asideName(R"(settings\.json\.corrupt-\d{8}T\d{6}Z)");
    for (const auto& contents : damaged) {
        SCOPED_TRACE(contents);
        test::TempDir home;
        const std::string file = home / "settings.json";
        writeFile(file, contents);
        test::LogCapture capture;

        SettingsStore store(file);
        store.registerDefaults({{"k", "default"}});
        EXPECT_EQ(store.stringForKey("k"), "default");
        EXPECT_EQ(store.storedValues(), json::object());
        EXPECT_TRUE(capture.contains(LogLevel::error, file));

        const auto names = test::listDirectory(home.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(std::regex_match(names[0], asideName)) << names[0];
        EXPECT_EQ(readFile(home / names[0]), contents);

        ASSERT_TRUE(store.setBool("fresh", true));  // the next write starts a clean file
        EXPECT_EQ(json::parse(readFile(file)), (json{{"fresh", true}}));
        EXPECT_EQ(readFile(home / names[0]), contents);
    }
}

TEST_F(SettingsStoreTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    writeFile(path, "first {");
    { SettingsStore store(path); }
    writeFile(path, "second {");
    { SettingsStore store(path); }
    std::vector<std::string> aside;
    for (const auto& name : test::listDirectory(dir / "tavix")) {
        aside.push_back(readFile(dir / "tavix/" + name));
    }
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside, (std::vector<std::string>{"first {", "second {"}));
}

TEST_F(SettingsStoreTest, FailedWriteCostsOnlyThatWrite) {
    writeFile(dir / "blocker", "a file where the settings directory should be");
    const std::string blocked = dir / "blocker/settings.json";
    SettingsStore store(blocked);
    test::LogCapture capture;

    EXPECT_FALSE(store.setBool("a", true));
    EXPECT_TRUE(capture.contains(LogLevel::error, blocked));
    EXPECT_TRUE(store.boolForKey("a"));  // still in memory

    std::filesystem::remove(dir / "blocker");
    EXPECT_TRUE(store.setBool("b", true));
    EXPECT_EQ(json::parse(readFile(blocked)), (json{{"a", true}, {"b", true}}));
}

TEST_F(SettingsStoreTest, UnstorableValuesAreRefusedOrRepaired) {
    SettingsStore store(path);
    ASSERT_TRUE(store.setDouble("d", 1.5));
    EXPECT_FALSE(store.setDouble("d", std::nan("")));
    EXPECT_FALSE(store.setObject("d", json::array({1.0, INFINITY})));
    EXPECT_EQ(store.doubleForKey("d"), 1.5);

    ASSERT_TRUE(store.setString("s", "ab\xFF"));
    ASSERT_TRUE(store.setObject("o", json{{"k\xC0", "v"}}));
    EXPECT_EQ(store.stringForKey("s"), "ab\uFFFD");
    SettingsStore reopened(path);
    EXPECT_EQ(reopened.storedValues(),
              (json{{"d", 1.5}, {"s", "ab\uFFFD"}, {"o", {{"k\uFFFD", "v"}}}}));

    ASSERT_TRUE(store.setObject("s", json()));  // null removes
    EXPECT_FALSE(store.hasStoredValue("s"));
}

TEST_F(SettingsStoreTest, ReloadTakesOtherWritersChangesAndNamesThem) {
    SettingsStore app(path);
    app.setInteger("a", 1);
    app.setInteger("b", 2);
    app.setInteger("same", 7);
    std::set<std::string> changed;
    const Subscription subscription =
        app.observeChanges([&](const std::string& key) { changed.insert(key); });

    SettingsStore command(path);  // another process, e.g. `tavix defaults write`
    command.removeObjectForKey("a");
    command.setInteger("b", 3);
    command.setString("c", "new");

    app.reload();
    EXPECT_EQ(changed, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(app.hasStoredValue("a"));
    EXPECT_EQ(app.integerForKey("b"), 3);
    EXPECT_EQ(app.stringForKey("c"), "new");

    changed.clear();
    writeFile(path, "{ broken");
    test::LogCapture capture;
    app.reload();
    EXPECT_EQ(changed, (std::set<std::string>{"b", "c", "same"}));
    EXPECT_EQ(app.storedValues(), json::object());
    EXPECT_TRUE(capture.contains(LogLevel::error, "moved it to"));
}

// Writers on several threads while another thread keeps reading the file: every read sees a
// whole JSON object, and in the end the file holds every key.
TEST_F(SettingsStoreTest, ConcurrentWritersLeaveACompleteFile) {
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 25;
    SettingsStore store(path);
    std::atomic<int> notifications{0};
    const Subscription subscription =
        store.observeChanges([&](const std::string&) { ++notifications; });

    std::atomic<bool> writing{true};
    std::atomic<int> tornReads{0};
    std::thread reader([&] {
        while (writing) {
            const std::string text = readFile(path);
            if (text.empty()) continue;  // not written yet
            const json parsed = json::parse(text, nullptr, false);
            if (parsed.is_discarded() || !parsed.is_object()) ++tornReads;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&store, t] {
            for (int k = 0; k < kKeysPerThread; ++k) {
                store.setInteger("t" + std::to_string(t) + "k" + std::to_string(k), t * 1000 + k);
            }
        });
    }
    for (auto& writer : writers) writer.join();
    writing = false;
    reader.join();

    EXPECT_EQ(tornReads, 0);
    EXPECT_EQ(notifications, kThreads * kKeysPerThread);
    const json onDisk = json::parse(readFile(path));
    ASSERT_EQ(onDisk.size(), static_cast<std::size_t>(kThreads * kKeysPerThread));
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeysPerThread; ++k) {
            EXPECT_EQ(onDisk.at("t" + std::to_string(t) + "k" + std::to_string(k)), t * 1000 + k);
        }
    }
}

}  // namespace
}  // namespace tavix
