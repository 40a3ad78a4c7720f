#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "support/SettingsFileWatcher.h"
#include "support/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace tavix {
namespace {

using nlohmann::json;
using test::readFile;
using test::writeFile;

constexpr auto kPatience = std::chrono::seconds(10);

// Replaces `path` the way every careful writer does: a new file renamed over it.
void replace(const std::string& path, const std::string& contents) {
    writeFile(path + ".new", contents);
    std::filesystem::rename(path + ".new", path);
}

// The watcher on a real run loop of its own thread, recording what the file held at each call.
class SettingsFileWatcherTest : public ::testing::Test {
protected:
    void TearDown() override {
        stopWatching();
        loop_->stop();
        dispatch_->joinThread(*loop_);
    }

    void startWatching(double settleSeconds, Block extra = {}) {
        onLoop([&] {
            std::string error;
            watcher_ = SettingsFileWatcher::start(
                *loop_, path,
                [this, extra] {
                    if (extra) extra();
                    std::lock_guard lock(mutex_);
                    seen_.push_back(readFile(path));
                    changed_.notify_all();
                },
                error, settleSeconds);
            ASSERT_TRUE(watcher_) << error;
        });
    }
    void stopWatching() {
        onLoop([&] { watcher_.reset(); });
    }

    // Runs `block` on the watcher's loop and waits for it: the watcher lives on that thread.
    void onLoop(Block block) {
        auto done = dispatch_->makeSemaphore(0);
        loop_->perform([&] {
            block();
            done->signal();
        });
        ASSERT_TRUE(done->wait(10.0));
    }

    // Waits until the callback ran `count` times in all.
    bool waitForCalls(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return seen_.size() >= count; });
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    static void pause(double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    test::TempDir dir;
    std::string path = dir / "tavix/settings.json";  // the directory does not exist yet

private:
    std::unique_ptr<Dispatch> dispatch_ = makeRealDispatch();
    std::shared_ptr<RunLoop> loop_ =
        dispatch_->startThread("settings-watcher", QualityOfService::utility);
    std::unique_ptr<SettingsFileWatcher> watcher_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
};

TEST_F(SettingsFileWatcherTest, SeesTheFileReplacedRewrittenAndRemovedButNotItsNeighbours) {
    constexpr double kSettle = 0.05;
    startWatching(kSettle);
    ASSERT_TRUE(std::filesystem::is_directory(dir / "tavix"));

    const struct {
        const char* name;
        std::function<void()> change;
        const char* seenAfter;  // nullptr: no call
    } cases[] = {
        {"renamed into place", [&] { replace(path, "one"); }, "one"},
        {"rewritten in place", [&] { writeFile(path, "two"); }, "two"},
        {"appended to",
         [&] {
             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_EQ(::write(fd, "+", 1), 1);
             ::close(fd);
         },
         "two+"},
        {"removed", [&] { std::filesystem::remove(path); }, ""},
        {"neighbours",
         [&] {
             writeFile(path + ".lock", "");
             writeFile(path + ".tmp-abcdef", "x");
             replace(dir / "tavix/other.json", "{}");
         },
         nullptr},
    };
    std::size_t calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        if (c.seenAfter) {
            ASSERT_TRUE(waitForCalls(++calls));
            EXPECT_EQ(seen().back(), c.seenAfter);
        }
        pause(4 * kSettle);  // nothing more comes for the same change
        EXPECT_EQ(seen().size(), calls);
    }
}

TEST_F(SettingsFileWatcherTest, BurstOfChangesIsOneCallThatSeesTheLastOne) {
    constexpr double kSettle = 0.5;
    constexpr int kChanges = 10;
    startWatching(kSettle);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kChanges; ++i) replace(path, "v" + std::to_string(i));
    const double burst =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    ASSERT_TRUE(waitForCalls(1));
    pause(2 * kSettle);
    // One call when the burst fits in the wait; a slow machine may split it, never per change.
    const auto calls = seen().size();
    EXPECT_LE(calls, 1 + static_cast<std::size_t>(burst / kSettle)) << burst << " s";
    EXPECT_EQ(seen().back(), "v" + std::to_string(kChanges - 1));
}

TEST_F(SettingsFileWatcherTest, LinkedFileIsWatchedWhereItLives) {
    std::filesystem::create_directories(dir / "tavix");
    std::filesystem::create_directories(dir / "dotfiles");
    writeFile(dir / "dotfiles/settings.json", "{}");
    std::filesystem::create_symlink("../dotfiles/settings.json", path);
    startWatching(0.05);

    SettingsStore command(path);  // writes through the link, into dotfiles/
    ASSERT_TRUE(command.setInteger("k", 1));
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(json::parse(seen().back()), (json{{"k", 1}}));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}

// The wiring of the X11 application: the watcher reloads the store, whose observers hear what
// another process wrote, and the store's own saves do not come back as changes.
TEST_F(SettingsFileWatcherTest, StoreHearsOtherProcessesThroughTheWatcher) {
    SettingsStore app(path);
    std::mutex mutex;
    std::multiset<std::string> heard;
    const Subscription subscription = app.observeChanges([&](const std::string& key) {
        std::lock_guard lock(mutex);
        heard.insert(key);
    });
    startWatching(0.05, [&] { app.reload(); });

    ASSERT_TRUE(app.setInteger("own", 1));
    SettingsStore command(path);  // `tavix defaults write` in another process
    ASSERT_TRUE(command.setString("sensitivityMode", "aggressive"));
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (app.stringForKey("sensitivityMode") != "aggressive") {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the change never arrived";
        pause(0.01);
    }
    pause(0.3);  // any reload of the store's own save has run too

    std::lock_guard lock(mutex);
    EXPECT_EQ(heard, (std::multiset<std::string>{"own", "sensitivityMode"}));
}

}  // namespace
}  // namespace tavix
