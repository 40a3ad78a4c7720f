#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "platform/Paths.h"
#include "records/IncidentLog.h"
#include "records/RecordSupport.h"
#include "records/Records.h"
#include "records/Telemetry.h"
#include "support/Log.h"
#include "tests/records/RecordsTestSupport.h"

namespace tavix {
namespace {

using Kind = IncidentLog::Kind;
using nlohmann::json;
using testing::fileExists;
using testing::readFile;

constexpr double kInf = std::numeric_limits<double>::infinity();

class IncidentLogTest : public ::testing::Test {
protected:
    void SetUp() override { log::setOutput(LogOutput::none); }

    std::unique_ptr<IncidentLog> makeLog(bool mirrors = false) {
        return std::make_unique<IncidentLog>(*dispatch, logDir, mirrors);
    }
    std::string current() const { return logDir + "/incidents.jsonl"; }
    std::string rotated() const { return logDir + "/incidents.1.jsonl"; }

    testing::TempDir dir;
    std::string logDir = dir / "Logs/Tavix";
    std::unique_ptr<SimulatedDispatch> dispatch = makeSimulatedDispatch();
};

TEST_F(IncidentLogTest, KindsStoreTheirRawValues) {
    const std::vector<std::pair<Kind, std::string>> table{
        {Kind::appStart, "app_start"},
        {Kind::appTerminate, "app_terminate"},
        {Kind::tapStarted, "tap_started"},
        {Kind::tapStopped, "tap_stopped"},
        {Kind::tapDisabled, "tap_disabled"},
        {Kind::tapReenabled, "tap_reenabled"},
        {Kind::tapReenableAttempt, "tap_reenable_attempt"},
        {Kind::tapQuarantined, "tap_quarantined"},
        {Kind::tapReinstalled, "tap_reinstalled"},
        {Kind::tapReinstallFailed, "tap_reinstall_failed"},
        {Kind::unguardedClick, "unguarded_click"},
        {Kind::breakerTripped, "breaker_tripped"},
        {Kind::breakerResumed, "breaker_resumed"},
        {Kind::callbackSlow, "callback_slow"},
        {Kind::slowCall, "slow_call"},
        {Kind::blockingWatchdog, "blocking_watchdog"},
        {Kind::queueDropped, "watchdog_queue_dropped"},
        {Kind::pendingOverflow, "pending_overflow"},
        {Kind::replacementTimeout, "replacement_timeout"},
        {Kind::forceReset, "force_reset"},
        {Kind::screenLock, "screen_lock"},
        {Kind::secureInput, "secure_input"},
        {Kind::switchNotLanded, "switch_not_landed"},
        {Kind::mainStall, "main_stall"},
        {Kind::autoRelaunchSuppressed, "auto_relaunch_suppressed"},
        {Kind::layoutDesync, "layout_desync"},
    };
    ASSERT_EQ(table.size(), static_cast<std::size_t>(IncidentLog::kKindCount));
    for (const auto& [kind, raw] : table) {
        EXPECT_EQ(IncidentLog::rawValue(kind), raw);
        EXPECT_EQ(IncidentLog::kindFromRawValue(raw), kind) << raw;
    }
    EXPECT_EQ(IncidentLog::kindFromRawValue("tapStarted"), std::nullopt);
}

// Each line: one JSON object with sorted keys; the mirror shows the kept details in key order.
TEST_F(IncidentLogTest, WritesOneSortedJsonLinePerIncidentAndMirrorsIt) {
    // Recorded 61.75 s after the log was created; the simulated clock's wall time starts at
    // 2026-01-01T00:00:00Z.
    const std::string ts = R"("ts":"2026-01-01T00:01:01.750Z")";
    const std::string uptime = R"("uptime_s":61)";
    struct Case {
        Kind kind;
        IncidentLog::Details details;
        std::string line;
        std::string mirror;
    };
    const std::vector<Case> cases{
        {Kind::tapStarted,
         {{"generation", 1}, {"mouse_observer", true}},
         R"({"generation":1,"kind":"tap_started","mouse_observer":true,)" + ts + "," + uptime + "}",
         "incident tap_started generation=1 mouse_observer=true"},
        {Kind::tapStopped,
         {},
         R"({"kind":"tap_stopped",)" + ts + "," + uptime + "}",
         "incident tap_stopped"},
        {Kind::replacementTimeout,
         {{"timeout_s", 12.3456}, {"pending", 3}, {"mutated", false}},
         R"({"kind":"replacement_timeout","mutated":false,"pending":3,"timeout_s":12.35,)" + ts +
             "," + uptime + "}",
         "incident replacement_timeout mutated=false pending=3 timeout_s=12.35"},
        // Two decimals, half away from zero; an integer stays an integer.
        {Kind::mainStall,
         {{"a", -1.234},
          {"b", 0.125},
          {"c", -0.125},
          {"d", 2.0},
          {"e", 7},
          {"f", 1e300},
          {"g", 250.005},
          {"h", -0.001}},
         R"({"a":-1.23,"b":0.13,"c":-0.13,"d":2.0,"e":7,"f":1e+300,"g":250.01,"h":0.0,)"
         R"("kind":"main_stall",)" +
             ts + "," + uptime + "}",
         "incident main_stall a=-1.23 b=0.13 c=-0.13 d=2.0 e=7 f=1e+300 g=250.01 h=0.0"},
        {Kind::tapDisabled,
         {{"p", kInf}, {"n", -kInf}, {"x", std::nan("")}},
         R"({"kind":"tap_disabled","n":"-inf","p":"inf",)" + ts + "," + uptime + R"(,"x":"nan"})",
         "incident tap_disabled n=-inf p=inf x=nan"},
        // Only numbers, Booleans and strings are kept.
        {Kind::mainStall,
         {{"list", json::array({1, 2})},
          {"map", json::object({{"k", 1}})},
          {"none", nullptr},
          {"where", "layout_switch"}},
         R"({"kind":"main_stall",)" + ts + "," + uptime + R"(,"where":"layout_switch"})",
         "incident main_stall where=layout_switch"},
        // A detail cannot overwrite the fixed keys.
        {Kind::appTerminate,
         {{"kind", "forged"}, {"ts", "never"}, {"uptime_s", 999}, {"reason", "quit"}},
         R"({"kind":"app_terminate","reason":"quit",)" + ts + "," + uptime + "}",
         "incident app_terminate reason=quit"},
    };

    std::vector<std::string> mirrored;
    auto sink = log::addSink([&](LogCategory category, LogLevel level, const std::string& text) {
        if (category == LogCategory::tap && level == LogLevel::error) mirrored.push_back(text);
    });
    auto incidents = makeLog(/*mirrors=*/true);
    dispatch->advance(61.75);
    for (const auto& c : cases) incidents->record(c.kind, c.details);
    incidents->flush();

    auto lines = testing::fileLines(current());
    ASSERT_EQ(lines.size(), cases.size());
    ASSERT_EQ(mirrored.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i], cases[i].line);
        EXPECT_EQ(mirrored[i], cases[i].mirror);
    }
    EXPECT_TRUE(readFile(current()).ends_with("}\n"));
    EXPECT_EQ(testing::permissions(current()), 0600u);
}

TEST_F(IncidentLogTest, TimestampIsUtcWithTruncatedMilliseconds) {
    EXPECT_EQ(records::isoTimestamp(1714566896.7899, true), "2024-05-01T12:34:56.789Z");
    EXPECT_EQ(records::isoTimestamp(1714566896.7899, false), "2024-05-01T12:34:56Z");
    EXPECT_EQ(records::isoTimestamp(0, true), "1970-01-01T00:00:00.000Z");
}

TEST_F(IncidentLogTest, WithoutMirrorNothingIsLogged) {
    int messages = 0;
    auto sink = log::addSink([&](LogCategory, LogLevel, const std::string&) { ++messages; });
    auto incidents = makeLog(/*mirrors=*/false);
    incidents->record(Kind::tapStopped);
    incidents->flush();
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(incidents->recent(10).size(), 1u);
}

TEST_F(IncidentLogTest, FirstRecordCreatesTheDirectoryAndFile) {
    ASSERT_FALSE(fileExists(logDir));
    auto incidents = makeLog();
    incidents->record(Kind::appStart, {{"channel", "alpha"}, {"version", "0.1.0"}});
    EXPECT_FALSE(fileExists(current())) << "the file work happens on the log's queue";
    incidents->flush();
    EXPECT_TRUE(fileExists(current()));
}

TEST_F(IncidentLogTest, TheApplicationsRecordsGoToTheStateDirectory) {
    Records records = Records::create(*dispatch, Paths::fromEnvironment().stateDir,
                                      {.mirrorIncidentsToLog = false});
    ASSERT_TRUE(records.isComplete());
    IncidentLog& incidents = *records.incidents;
    incidents.record(Kind::tapStopped);
    incidents.flush();
    EXPECT_EQ(incidents.filePath(), dir / "state/tavix/incidents.jsonl");
    EXPECT_TRUE(fileExists(incidents.filePath()));
    // The telemetry writes its incidents into the same log.
    records.telemetry->event("screen_lock");
    incidents.flush();
    EXPECT_EQ(incidents.recent(5).size(), 2u);
}

TEST_F(IncidentLogTest, RotatesPastOneMillionBytesKeepingOneRotatedFile) {
    auto incidents = makeLog();
    auto record = [&](int n) {
        incidents->record(Kind::pendingOverflow, {{"pending", n}});
        incidents->flush();
    };

    // Exactly 1,000,000 bytes after a write is not yet past the limit.
    record(1);
    auto lineLength = readFile(current()).size();
    testing::appendFile(current(), std::string(1'000'000 - 2 * lineLength - 1, 'x') + "\n");
    record(2);
    ASSERT_EQ(readFile(current()).size(), 1'000'000u);
    EXPECT_FALSE(fileExists(rotated()));

    record(3);  // passes the limit: this line still lands in the file that is rotated
    EXPECT_FALSE(fileExists(current()));
    auto first = testing::fileLines(rotated());
    EXPECT_NE(first.front().find(R"("pending":1,)"), std::string::npos);
    EXPECT_NE(first.back().find(R"("pending":3,)"), std::string::npos);

    record(4);  // opens a fresh file
    EXPECT_EQ(incidents->recent(50).size(), 1u);
    EXPECT_NE(incidents->recent(1)[0].find(R"("pending":4)"), std::string::npos);

    // A second rotation replaces the first rotated file.
    testing::appendFile(current(), std::string(1'000'000, 'y') + "\n");
    record(5);
    EXPECT_FALSE(fileExists(current()));
    auto second = readFile(rotated());
    EXPECT_EQ(second.find(R"("pending":1,)"), std::string::npos);
    EXPECT_NE(second.find(R"("pending":4,)"), std::string::npos);
    EXPECT_NE(second.find(R"("pending":5,)"), std::string::npos);
}

TEST_F(IncidentLogTest, RecentAnswersTheLastNonEmptyLinesOldestFirst) {
    auto numbered = [](int from, int to) {
        std::vector<std::string> lines;
        for (int i = from; i <= to; ++i) lines.push_back("line " + std::to_string(i));
        return lines;
    };
    auto join = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    };
    struct Case {
        std::optional<std::string> contents;  // absent: no file
        std::size_t limit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {join(numbered(1, 10)), 50, numbered(1, 10)},
        {join(numbered(1, 60)), 50, numbered(11, 60)},
        {"a\n\n\nb\nc", 2, {"b", "c"}},  // empty pieces dropped, last line unterminated
        {"", 50, {}},
        {std::nullopt, 50, {}},
        {"ok\n\xff\xfe broken\n", 50, {}},  // not UTF-8
    };
    records::files::createDirectories(logDir);
    auto incidents = makeLog();
    for (const auto& c : cases) {
        records::files::remove(current());
        if (c.contents) testing::writeFile(current(), *c.contents);
        EXPECT_EQ(incidents->recent(c.limit), c.expected) << c.contents.value_or("<missing>");
    }
}

TEST_F(IncidentLogTest, RecordsNothingUnderATestRunnerUnlessBuiltForTests) {
    testing::ScopedEnv runner("XCTestConfigurationFilePath", "/dev/null");
    IncidentLog production(*dispatch, dir / "production", /*mirrorsToUnifiedLog=*/true);
    IncidentLog forTests(*dispatch, dir / "tests", /*mirrorsToUnifiedLog=*/false);
    production.record(Kind::appStart, {{"channel", "alpha"}});
    forTests.record(Kind::appStart, {{"channel", "alpha"}});
    production.flush();
    forTests.flush();
    EXPECT_TRUE(production.suppressed());
    EXPECT_FALSE(fileExists(dir / "production"));
    EXPECT_TRUE(fileExists(dir / "tests/incidents.jsonl"));
}

// Writers on several real threads: every line arrives whole.
TEST(IncidentLogThreads, ConcurrentRecordsAllArriveAsValidLines) {
    log::setOutput(LogOutput::none);
    testing::TempDir dir;
    auto dispatch = makeRealDispatch();
    IncidentLog incidents(*dispatch, dir / "logs", false);
    constexpr int kThreads = 4, kEach = 250;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                incidents.record(Kind::pendingOverflow, {{"thread", t}, {"i", i}});
        });
    }
    for (auto& writer : writers) writer.join();
    auto lines = incidents.recent(kThreads * kEach + 10);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach));
    std::set<std::pair<int, int>> seen;
    for (const auto& line : lines) {
        auto parsed = json::parse(line);
        seen.emplace(parsed["thread"].get<int>(), parsed["i"].get<int>());
    }
    EXPECT_EQ(seen.size(), lines.size());
}

}  // namespace
}  // namespace tavix
