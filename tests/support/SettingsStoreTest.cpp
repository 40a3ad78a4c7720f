#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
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
    // No temporary file is left behind; the lock file stays for the next writer.
    EXPECT_EQ(test::listDirectory(dir / "tavix"),
              (std::vector<std::string>{"settings.json", "settings.json.lock"}));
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
        ASSERT_EQ(names.size(), 2u);  // the copy and the lock it was moved under
        EXPECT_TRUE(std::regex_match(names[0], asideName)) << names[0];
        EXPECT_EQ(names[1], "settings.json.lock");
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
        if (name != "settings.json.lock") aside.push_back(readFile(dir / "tavix/" + name));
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

// {"x": [[…]]} with the top-level object and `arrays` arrays: `arrays` + 1 levels.
std::string nestedFile(int arrays) {
    return "{\"x\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

json nestedValue(int arrays) {
    json value = json::array();
    for (int i = 1; i < arrays; ++i) value = json::array({std::move(value)});
    return value;
}

// Everything under `root`, by relative path, without following links: "fifo", "dir",
// "-> target", a regular file's JSON (compact) or text. Copies moved aside show their size only
// and "*" in place of their time.
std::map<std::string, std::string> describeTree(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    const std::regex timestamp(R"(\.corrupt-\d{8}T\d{6}Z)");
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        const auto status = it->symlink_status();
        std::string what;
        if (fs::is_symlink(status)) {
            what = "-> " + fs::read_symlink(it->path()).string();
        } else if (fs::is_fifo(status)) {
            what = "fifo";
        } else if (fs::is_directory(status)) {
            what = "dir";
        } else if (std::regex_search(name, timestamp)) {
            what = std::to_string(fs::file_size(it->path())) + " bytes";
        } else {
            what = readFile(it->path());
            const json parsed = json::parse(what, nullptr, false);
            if (!parsed.is_discarded()) what = parsed.dump();
        }
        tree[std::regex_replace(name, timestamp, ".corrupt-*")] = what;
    }
    return tree;
}

// Waits until some thread blocks on the flock of `lockPath` (/proc/locks lists it with "->").
bool waitForLockWaiter(const std::string& lockPath) {
    struct stat status {};
    if (::stat(lockPath.c_str(), &status) != 0) return false;
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

struct BadFileCase {
    const char* name;
    // Puts the case on disk; `root` holds settings.json and may hold real/ for link targets.
    std::function<void(const std::string& root)> make;
    // Another writer holding the lock replaces settings.json with this while the store waits
    // for the lock to move the damaged file aside (nullptr: no such writer).
    const char* replacedUnderLock;
    json read;           // what a new store sees
    const char* logged;  // part of the error logged with the file's name; nullptr: no error
    bool writeSaves;     // what setString("w", "new") returns
    std::map<std::string, std::string> left;  // describeTree afterwards
};

TEST(SettingsFileTest, BadFilesAreRefusedOrMovedAsideNeverLostOrFollowedForEver) {
    namespace fs = std::filesystem;
    const std::string big = "{\"a\":\"" + std::string(16 * 1024 * 1024, 'x') + "\"}";
    const std::string deep = nestedFile(100'000);
    const std::string justDeepEnough = nestedFile(63);
    const std::string tooDeep = nestedFile(64);
    auto write = [](const std::string& contents) {
        return
            [contents](const std::string& root) { writeFile(root + "/settings.json", contents); };
    };
    auto link = [](const std::string& target, const std::string& contents = {}) {
        return [target, contents](const std::string& root) {
            fs::create_directories(root + "/real");
            if (!contents.empty()) writeFile(root + "/real/settings.json", contents);
            fs::create_symlink(target, root + "/settings.json");
        };
    };
    const std::string lock = "settings.json.lock";
    const BadFileCase cases[] = {
        {"fifo",
         [](const std::string& root) {
             ASSERT_EQ(::mkfifo((root + "/settings.json").c_str(), 0600), 0);
         },
         nullptr,
         json::object(),
         "it is a FIFO, not a regular file",
         false,
         {{"settings.json", "fifo"}, {lock, ""}}},
        {"link to /dev/zero",
         link("/dev/zero"),
         nullptr,
         json::object(),
         "it links to /dev/zero: it is a character device, not a regular file",
         false,
         {{"settings.json", "-> /dev/zero"}, {"real", "dir"}, {lock, ""}}},
        {"directory",
         [](const std::string& root) { fs::create_directory(root + "/settings.json"); },
         nullptr,
         json::object(),
         "it is a directory, not a regular file",
         false,
         {{"settings.json", "dir"}, {lock, ""}}},
        {"link loop",
         link("settings.json"),
         nullptr,
         json::object(),
         "too many levels of symbolic links",
         false,
         {{"settings.json", "-> settings.json"}, {"real", "dir"}, {lock, ""}}},
        {"larger than 16 MiB",
         write(big),
         nullptr,
         json::object(),
         "larger than 16 MiB",
         true,
         {{"settings.json", R"({"w":"new"})"},
          {"settings.json.corrupt-*", std::to_string(big.size()) + " bytes"},
          {lock, ""}}},
        {"nested 100000 deep",
         write(deep),
         nullptr,
         json::object(),
         "nests more than 64 levels",
         true,
         {{"settings.json", R"({"w":"new"})"},
          {"settings.json.corrupt-*", std::to_string(deep.size()) + " bytes"},
          {lock, ""}}},
        {"nested one level too deep",
         write(tooDeep),
         nullptr,
         json::object(),
         "nests more than 64 levels",
         true,
         {{"settings.json", R"({"w":"new"})"},
          {"settings.json.corrupt-*", std::to_string(tooDeep.size()) + " bytes"},
          {lock, ""}}},
        {"nested to the limit",
         write(justDeepEnough),
         nullptr,
         json{{"x", nestedValue(63)}},
         nullptr,
         true,
         {{"settings.json", json{{"w", "new"}, {"x", nestedValue(63)}}.dump()}, {lock, ""}}},
        {"link to a valid file",
         link("real/settings.json", R"({"a": 1})"),
         nullptr,
         json{{"a", 1}},
         nullptr,
         true,
         {{"settings.json", "-> real/settings.json"},
          {"real", "dir"},
          {"real/settings.json", R"({"a":1,"w":"new"})"},
          {lock, ""}}},
        {"dangling link",
         link("real/settings.json"),
         nullptr,
         json::object(),
         nullptr,
         true,
         {{"settings.json", "-> real/settings.json"},
          {"real", "dir"},
          {"real/settings.json", R"({"w":"new"})"},
          {lock, ""}}},
        {"link to a damaged file",
         link("real/settings.json", "{ broken"),
         nullptr,
         json::object(),
         "moved it to",
         true,
         {{"settings.json", "-> real/settings.json"},
          {"real", "dir"},
          {"real/settings.json", R"({"w":"new"})"},
          {"real/settings.json.corrupt-*", "8 bytes"},
          {lock, ""}}},
        {"damaged while another writer puts a valid file in place",
         write("{ broken"),
         R"({"other": 1})",
         json{{"other", 1}},
         nullptr,
         true,
         {{"settings.json", R"({"other":1,"w":"new"})"}, {lock, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        const std::string path = root / "settings.json";
        c.make(root.path());
        test::LogCapture capture;

        std::unique_ptr<SettingsStore> store;
        if (c.replacedUnderLock) {
            // The other writer holds the lock first; the store finds the damage, waits for the
            // lock, and must then judge the file it finds, not the one it saw.
            const int lockFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(lockFd, 0);
            ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
            std::thread reader([&] { store = std::make_unique<SettingsStore>(path); });
            const bool waited = waitForLockWaiter(path + ".lock");
            writeFile(path + ".new", c.replacedUnderLock);
            fs::rename(path + ".new", path);
            ::close(lockFd);
            reader.join();
            ASSERT_TRUE(waited) << "the store never waited for the lock";
        } else {
            store = std::make_unique<SettingsStore>(path);
        }

        EXPECT_EQ(store->storedValues(), c.read);
        if (c.logged) {
            EXPECT_TRUE(capture.contains(LogLevel::error, path));
            EXPECT_TRUE(capture.contains(LogLevel::error, c.logged));
        } else {
            for (const auto& message : capture.messages()) {
                EXPECT_LT(message.level, LogLevel::error) << message.text;
            }
        }
        EXPECT_EQ(store->setString("w", "new"), c.writeSaves);
        EXPECT_EQ(store->stringForKey("w"), "new");  // kept in memory either way
        EXPECT_EQ(describeTree(root.path()), c.left);
    }
}

TEST_F(SettingsStoreTest, ValuesTooDeepForTheFileAreRefused) {
    SettingsStore store(path);
    ASSERT_TRUE(store.setObject("deep", nestedValue(63)));  // 64 levels with the file's object
    test::LogCapture capture;
    EXPECT_FALSE(store.setObject("deeper", nestedValue(64)));
    EXPECT_TRUE(capture.contains(LogLevel::error, "nested too deep"));
    EXPECT_FALSE(store.hasStoredValue("deeper"));
    // What was stored reads back: the file is not judged damaged.
    EXPECT_EQ(SettingsStore(path).storedValues(), (json{{"deep", nestedValue(63)}}));
}

// Saving applies only this store's own changes over what the file holds at that moment.
TEST_F(SettingsStoreTest, SaveKeepsWhatOtherWritersChanged) {
    SettingsStore app(path);
    ASSERT_TRUE(app.setInteger("mine", 1));
    ASSERT_TRUE(app.setInteger("deletedByThem", 2));
    ASSERT_TRUE(app.setInteger("changedByBoth", 3));
    std::set<std::string> heard;
    const Subscription subscription =
        app.observeChanges([&](const std::string& key) { heard.insert(key); });

    SettingsStore command(path);  // another process, e.g. `tavix defaults write`
    ASSERT_TRUE(command.setString("theirs", "x"));
    ASSERT_TRUE(command.removeObjectForKey("deletedByThem"));
    ASSERT_TRUE(command.setInteger("changedByBoth", 30));

    ASSERT_TRUE(app.setInteger("changedByBoth", 4));  // this process's change wins its key only
    const json expected{{"mine", 1}, {"theirs", "x"}, {"changedByBoth", 4}};
    EXPECT_EQ(json::parse(readFile(path)), expected);
    EXPECT_EQ(app.storedValues(), expected);
    EXPECT_EQ(heard, (std::set<std::string>{"changedByBoth", "theirs", "deletedByThem"}));

    // A hand edit that removes a key and adds one.
    writeFile(path, R"({"mine": 1, "changedByBoth": 4, "hand": true})");
    ASSERT_TRUE(app.setInteger("mine", 5));
    EXPECT_EQ(json::parse(readFile(path)),
              (json{{"mine", 5}, {"changedByBoth", 4}, {"hand", true}}));
}

// A change that could not be saved stays this store's own: a reload keeps it and the next save
// writes it over whatever another writer put there meanwhile.
TEST_F(SettingsStoreTest, UnsavedChangeSurvivesReloadAndGoesOutWithTheNextSave) {
    SettingsStore app(path);
    ASSERT_TRUE(app.setInteger("base", 1));
    std::filesystem::remove(path + ".lock");
    std::filesystem::create_directory(path + ".lock");  // the lock cannot be taken
    test::LogCapture capture;
    EXPECT_FALSE(app.setInteger("a", 1));
    EXPECT_TRUE(capture.contains(LogLevel::error, path + ".lock"));
    EXPECT_FALSE(app.removeObjectForKey("base"));
    std::filesystem::remove(path + ".lock");

    SettingsStore command(path);
    ASSERT_TRUE(command.setInteger("a", 9));
    ASSERT_TRUE(command.setInteger("b", 2));
    app.reload();
    EXPECT_EQ(app.storedValues(), (json{{"a", 1}, {"b", 2}}));

    ASSERT_TRUE(app.setInteger("c", 3));
    EXPECT_EQ(json::parse(readFile(path)), (json{{"a", 1}, {"b", 2}, {"c", 3}}));
}

}  // namespace
}  // namespace tavix
