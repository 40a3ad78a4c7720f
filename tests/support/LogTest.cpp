#include <gtest/gtest.h>

#include <thread>

#include "support/Log.h"
#include "tests/support/TestSupport.h"

namespace {

// Counts how often it is formatted, to show that dropped messages cost no formatting.
struct Expensive {
    int* formatCount;
};

}  // namespace

template <>
struct fmt::formatter<Expensive> : fmt::formatter<std::string_view> {
    auto format(const Expensive& value, fmt::format_context& context) const {
        ++*value.formatCount;
        return fmt::formatter<std::string_view>::format("expensive", context);
    }
};

namespace tavix {
namespace {

class LogTest : public ::testing::Test {
protected:
    void TearDown() override { log::setLevel(LogLevel::info); }
};

TEST_F(LogTest, LevelsFilterPerCategory) {
    test::LogCapture capture;
    log::setLevel(LogCategory::tap, LogLevel::error);
    log::setLevel(LogCategory::pipeline, LogLevel::debug);

    log::info(LogCategory::tap, "tap info");
    log::error(LogCategory::tap, "tap error {}", 1);
    log::debug(LogCategory::pipeline, "pipeline debug {}", "x");
    log::debug(LogCategory::app, "app debug");  // app stays at the default, info
    log::warning(LogCategory::replace, "replace warning");
    log::fault(LogCategory::app, "Launch at login {} failed: {}", "register", "denied");

    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].text, "tap error 1");
    EXPECT_EQ(messages[0].category, LogCategory::tap);
    EXPECT_EQ(messages[1].text, "pipeline debug x");
    EXPECT_EQ(messages[1].level, LogLevel::debug);
    EXPECT_EQ(messages[2].level, LogLevel::notice);
    EXPECT_EQ(messages[3].text, "Launch at login register failed: denied");
    EXPECT_EQ(messages[3].level, LogLevel::fault);
    EXPECT_EQ(messages[3].category, LogCategory::app);
}

TEST_F(LogTest, DroppedMessagesAreNotFormatted) {
    test::LogCapture capture;
    int formatCount = 0;
    log::setLevel(LogCategory::tap, LogLevel::info);
    log::debug(LogCategory::tap, "{}", Expensive{&formatCount});
    EXPECT_EQ(formatCount, 0);
    log::info(LogCategory::tap, "{}", Expensive{&formatCount});
    EXPECT_EQ(formatCount, 1);
    EXPECT_TRUE(capture.contains(LogLevel::info, "expensive"));
}

TEST_F(LogTest, SinkStopsWhenItsSubscriptionEnds) {
    std::vector<std::string> seen;
    {
        const Subscription sink = log::addSink(
            [&](LogCategory, LogLevel, const std::string& text) { seen.push_back(text); });
        log::info(LogCategory::app, "one");
    }
    log::info(LogCategory::app, "two");
    EXPECT_EQ(seen, std::vector<std::string>{"one"});
}

// A sink may log itself (no logger lock is held while it runs); a level change from another
// thread takes effect.
TEST_F(LogTest, SinksMayLogAndLevelsChangeFromAnyThread) {
    test::LogCapture capture;
    const Subscription echo =
        log::addSink([](LogCategory category, LogLevel, const std::string& t) {
            if (category == LogCategory::replace) log::info(LogCategory::app, "echo {}", t);
        });
    std::thread([] { log::setLevel(LogCategory::replace, LogLevel::debug); }).join();
    log::debug(LogCategory::replace, "hello");
    EXPECT_TRUE(capture.contains(LogLevel::info, "echo hello"));
}

// Without a journal (as in this test environment) messages reach standard error with their
// category and level.
TEST_F(LogTest, StandardErrorCarriesCategoryAndLevel) {
    log::setOutput(LogOutput::standardError);
    ::testing::internal::CaptureStderr();
    log::error(LogCategory::replace, "retype failed after {} keys", 3);
    log::debug(LogCategory::replace, "not shown");
    const std::string err = ::testing::internal::GetCapturedStderr();
    log::setOutput(LogOutput::none);
    EXPECT_NE(err.find(" replace error: retype failed after 3 keys\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("not shown"), std::string::npos) << err;
}

}  // namespace
}  // namespace tavix
