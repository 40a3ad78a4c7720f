// The cached secure-input answer and the HID watchdog, in virtual time.
#include <gtest/gtest.h>

#include <memory>

#include "input/InputMonitorWatchdog.h"
#include "input/SecureInputMonitor.h"
#include "platform/sim/SimDesktop.h"
#include "records/IncidentLog.h"
#include "records/Records.h"
#include "records/Telemetry.h"
#include "tests/support/TestSupport.h"

namespace tavix {
namespace {

struct MonitorScene {
    test::TempDir directory;
    SimDesktop desktop;
    Records records =
        Records::create(desktop.dispatch(), directory.path(), {.mirrorIncidentsToLog = false});
    bool answer = false;
    double queryTime = 0;
    int queries = 0;
    std::shared_ptr<SecureInputMonitor> monitor = SecureInputMonitor::create(
        desktop.dispatch(),
        [this] {
            ++queries;
            // The system answers as things stood when it was asked.
            const bool result = answer;
            if (queryTime > 0) desktop.dispatch().clock().sleepFor(queryTime);
            return result;
        },
        records.telemetry);

    std::size_t incidents(const std::string& kind) {
        records.incidents->flush();
        std::size_t count = 0;
        for (const std::string& line : records.incidents->recent(100)) {
            count += line.find("\"kind\":\"" + kind + "\"") != std::string::npos ? 1 : 0;
        }
        return count;
    }
};

// Refreshes that come while a query is under way are answered by one more query after it: the
// first may have asked before the change that prompted them.
TEST(SecureInputMonitor, RefreshesOneAtATimeAndReportsChanges) {
    MonitorScene s;
    s.answer = true;
    s.monitor->refresh();
    s.monitor->refresh();
    s.monitor->refresh();
    EXPECT_FALSE(s.monitor->isActive()) << "the cached answer until the query returns";
    s.desktop.settle();
    EXPECT_EQ(s.queries, 2);
    EXPECT_TRUE(s.monitor->isActive());
    EXPECT_EQ(s.incidents("secure_input"), 1u);
    s.monitor->refresh();  // the same answer again: no breadcrumb
    s.desktop.settle();
    EXPECT_EQ(s.queries, 3);
    EXPECT_EQ(s.incidents("secure_input"), 1u);

    // A change that lands while the query runs is seen by the query after it.
    s.queryTime = 0.05;
    s.monitor->refresh();
    SourceToken change = s.desktop.dispatch().mainQueue().asyncAfter(0.02, [&] {
        s.answer = false;
        s.monitor->refresh();
    });
    s.desktop.wait(1);
    EXPECT_FALSE(s.monitor->isActive());
}

TEST(SecureInputMonitor, ASlowQueryHoldsTheNextOneOffForThirtySeconds) {
    MonitorScene s;
    s.queryTime = 0.15;
    s.monitor->refresh();
    s.desktop.settle();
    EXPECT_EQ(s.incidents("slow_call"), 1u);
    s.queryTime = 0;
    s.desktop.wait(29);
    s.monitor->refresh();
    s.desktop.settle();
    EXPECT_EQ(s.queries, 1) << "held off";
    s.desktop.wait(2);
    s.monitor->refresh();
    s.desktop.settle();
    EXPECT_EQ(s.queries, 2);
}

TEST(SecureInputMonitor, AQueryPendingFiveSecondsCountsAsSecureInput) {
    MonitorScene s;
    s.queryTime = 8;
    bool activeAt6 = false;
    bool activeAt4 = true;
    SourceToken at4 =
        s.desktop.dispatch().mainQueue().asyncAfter(4, [&] { activeAt4 = s.monitor->isActive(); });
    SourceToken at6 =
        s.desktop.dispatch().mainQueue().asyncAfter(6, [&] { activeAt6 = s.monitor->isActive(); });
    s.monitor->refresh();
    s.desktop.wait(10);
    EXPECT_FALSE(activeAt4);
    EXPECT_TRUE(activeAt6);
    EXPECT_FALSE(s.monitor->isActive()) << "the answer, once it came, was false";
}

TEST(InputMonitorWatchdog, OneCallForABurstAndNoneWithoutAccess) {
    SimDesktop desktop;
    int calls = 0;
    InputMonitorWatchdog watchdog(desktop.dispatch(), desktop.hid(), [&] { ++calls; });
    ASSERT_TRUE(watchdog.start());
    for (int i = 0; i < 10; ++i) desktop.hid().deliver(4, i % 2 == 0);
    desktop.settle();
    EXPECT_EQ(calls, 1);
    desktop.wait(0.25);
    desktop.hid().deliver(4, true);
    desktop.settle();
    EXPECT_EQ(calls, 2);
    watchdog.stop();
    watchdog.stop();
    desktop.hid().deliver(4, true);
    desktop.settle();
    EXPECT_EQ(calls, 2);

    SimDesktop denied;
    denied.hid().setAccess(HidAccess::unknown);
    denied.hid().setAnswerOnRequest(HidAccess::denied);
    InputMonitorWatchdog refused(denied.dispatch(), denied.hid(), [] {});
    test::LogCapture log;
    EXPECT_FALSE(refused.start());
    EXPECT_EQ(denied.hid().requestCount(), 1) << "asked once";
    EXPECT_TRUE(log.contains(LogLevel::info, "watchdog inactive"));
}

}  // namespace
}  // namespace tavix
