#include <gtest/gtest.h>

#include <limits>

#include "records/Telemetry.h"
#include "support/Log.h"
#include "tests/records/RecordsTestSupport.h"

namespace tavix {
namespace {

using nlohmann::json;

// Stands in for the crash-reporting client and keeps what it was handed.
class RecordingReporter : public Telemetry::Reporter {
public:
    bool started = true;
    std::vector<Telemetry::Breadcrumb> breadcrumbs;
    std::vector<Telemetry::Report> reports;

    bool isStarted() const override { return started; }
    void addBreadcrumb(const Telemetry::Breadcrumb& breadcrumb) override {
        breadcrumbs.push_back(breadcrumb);
    }
    void capture(const Telemetry::Report& report) override { reports.push_back(report); }
};

class TelemetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setOutput(LogOutput::none);
        telemetry.setReporter(reporter);
    }

    // The incidents written so far, parsed, without "ts" and "uptime_s".
    std::vector<json> incidents() {
        std::vector<json> parsed;
        for (const auto& line : log->recent(100)) {
            auto incident = json::parse(line);
            incident.erase("ts");
            incident.erase("uptime_s");
            parsed.push_back(incident);
        }
        return parsed;
    }

    testing::TempDir dir;
    std::unique_ptr<SimulatedDispatch> dispatch = makeSimulatedDispatch();
    std::shared_ptr<IncidentLog> log =
        std::make_shared<IncidentLog>(*dispatch, dir / "logs", false);
    std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();
    Telemetry telemetry{dispatch->clock(), log};
};

TEST_F(TelemetryTest, SlowCallsAreReportedAtMostOncePerThirtySecondsPerName) {
    struct Step {
        double at;  // virtual seconds since the start
        const char* name;
        double ms;
        bool reported;
    };
    const Step steps[] = {
        {0, "tis_list", 120.7, true},
        {10, "tis_list", 300, false},
        {12, "secure_input_check", 101, true},
        {29.5, "tis_list", 150, false},
        {30, "tis_list", 150, true},
        {41, "secure_input_check", 99, false},
        {42, "secure_input_check", 250.2, true},
        {59.5, "tis_list", 500, false},
    };
    std::vector<json> expectedIncidents;
    std::size_t expectedReports = 0;
    for (const auto& step : steps) {
        dispatch->advance(step.at - dispatch->clock().now());
        telemetry.slowCall(step.name, step.ms);
        if (!step.reported) continue;
        expectedIncidents.push_back({{"kind", "slow_call"},
                                     {"name", step.name},
                                     {"duration_ms", static_cast<int>(step.ms)}});
        ++expectedReports;
        ASSERT_EQ(reporter->reports.size(), expectedReports) << step.name << " at " << step.at;
        const auto& report = reporter->reports.back();
        EXPECT_EQ(report.message, std::string("slow call: ") + step.name);
        EXPECT_EQ(report.level, "warning");
        EXPECT_EQ(report.tags, (std::map<std::string, std::string>{{"slow_call", step.name}}));
        EXPECT_EQ(report.contextName, "slow_call");
        EXPECT_EQ(report.context, json({{"duration_ms", static_cast<int>(step.ms)}}));
    }
    EXPECT_EQ(reporter->reports.size(), expectedReports);
    EXPECT_EQ(incidents(), expectedIncidents);
}

TEST_F(TelemetryTest, TabledEventsAreIncidentsAndBreadcrumbsCarryOnlyNumbersAndFlags) {
    struct Case {
        std::string name;
        IncidentLog::Details details;
        std::optional<std::string> incidentKind;
        json breadcrumbData;
    };
    const std::vector<Case> cases{
        {"screen_lock", {{"active", true}}, "screen_lock", {{"active", true}}},
        {"secure_input", {{"active", false}}, "secure_input", {{"active", false}}},
        {"watchdog_queue_dropped",
         {{"events", 12}, {"blocked_ms", 6500}},
         "watchdog_queue_dropped",
         {{"events", 12}, {"blocked_ms", 6500}}},
        {"secure_input", {}, "secure_input", nullptr},
        {"tap_breaker",
         {{"level", 2}, {"reason", "timeout"}, {"ratio", 0.5}},
         std::nullopt,
         {{"level", 2}, {"ratio", 0.5}}},
        {"anything_else", {{"text", "typed?"}}, std::nullopt, nullptr},
    };
    for (const auto& c : cases) telemetry.event(c.name, c.details);

    std::vector<json> expectedIncidents;
    for (const auto& c : cases) {
        if (!c.incidentKind) continue;
        json incident(c.details);
        incident["kind"] = *c.incidentKind;
        expectedIncidents.push_back(incident);
    }
    EXPECT_EQ(incidents(), expectedIncidents);
    ASSERT_EQ(reporter->breadcrumbs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(reporter->breadcrumbs[i].category, "tavix.event");
        EXPECT_EQ(reporter->breadcrumbs[i].message, cases[i].name);
        EXPECT_EQ(reporter->breadcrumbs[i].data, cases[i].breadcrumbData) << cases[i].name;
    }
}

TEST_F(TelemetryTest, IncidentsAreWrittenWhileReportingIsOff) {
    for (bool withReporter : {false, true}) {
        telemetry.setReporter(withReporter ? reporter : nullptr);
        reporter->started = false;
        telemetry.event("secure_input", {{"active", true}});
        telemetry.slowCall(withReporter ? "tis_current" : "tis_list", 200);
        telemetry.tapCallbackSlow("keyDown", {}, 150, 140);
        telemetry.breakerTripped(1, 30, std::nullopt);
        telemetry.accessibilityResult("success", "org.gnome.gedit", 500);
        telemetry.eventTapDisabled({"timeout", true, 10, 100, {}, {}, {}});
    }
    EXPECT_FALSE(telemetry.reportingActive());
    EXPECT_EQ(incidents().size(), 8u);
    EXPECT_TRUE(reporter->breadcrumbs.empty());
    EXPECT_TRUE(reporter->reports.empty());
}

TEST_F(TelemetryTest, CallbackSlowAndBreakerIncidentsCarryTheirKeys) {
    const Telemetry::CallbackStats stats{128, 1.234, 9.876, 250.005};
    const double kInf = std::numeric_limits<double>::infinity();
    telemetry.tapCallbackSlow("keyDown", {{"scorer", 80.456}, {"buffer", 0.5}}, 150.9, 140.2);
    telemetry.breakerTripped(1, 30.7, stats);
    telemetry.breakerTripped(4, kInf, std::nullopt);

    const std::vector<json> expected{
        {{"kind", "callback_slow"},
         {"total_ms", 150},
         {"handler_ms", 140},
         {"event_type", "keyDown"},
         {"seg_scorer_ms", 80.46},
         {"seg_buffer_ms", 0.5}},
        {{"kind", "breaker_tripped"},
         {"level", 1},
         {"cooldown_s", 30},
         {"latched", false},
         {"cb_samples", 128},
         {"cb_p50_ms", 1.23},
         {"cb_p95_ms", 9.88},
         {"cb_max_ms", 250.01}},
        {{"kind", "breaker_tripped"}, {"level", 4}, {"cooldown_s", -1}, {"latched", true}},
    };
    EXPECT_EQ(incidents(), expected);
}

TEST_F(TelemetryTest, ReportsWhileStarted) {
    const Telemetry::CallbackStats stats{3, 2, 9, 9};
    telemetry.accessibilityResult("success", "org.gnome.gedit", 79.9);
    telemetry.accessibilityResult("timeout", std::nullopt, 80);
    telemetry.eventTapDisabled({"timeout", false, 12.9, 3600.5, 6500.7, "org.kde.kate", stats});
    telemetry.tapCallbackSlow("keyDown", {{"scorer", 80.456}}, 150.9, 140.2);
    telemetry.breakerTripped(2, std::numeric_limits<double>::infinity(), std::nullopt);

    struct Expected {
        std::string message;
        std::optional<std::string> level;
        std::map<std::string, std::string> tags;
        std::string contextName;
        json context;
    };
    const std::vector<Expected> expected{
        {"ax slow: timeout",
         std::nullopt,
         {{"ax_result", "timeout"}},
         "ax",
         {{"ax_duration_ms", 80}}},
        {"event-tap disabled: timeout",
         "warning",
         {{"tap_disabled_reason", "timeout"}, {"secure_input", "false"}},
         "freeze",
         {{"app_uptime_sec", 12},
          {"system_uptime_sec", 3600},
          {"tap_blocked_ms", 6500},
          {"front_app", "org.kde.kate"},
          {"secure_input", false},
          {"cb_samples", 3},
          {"cb_p50_ms", 2.0},
          {"cb_p95_ms", 9.0},
          {"cb_max_ms", 9.0}}},
        {"tap callback slow",
         "warning",
         {{"event_type", "keyDown"}},
         "tap_slow",
         {{"total_ms", 150.9}, {"handler_ms", 140.2}, {"seg_scorer_ms", 80.46}}},
        {"tap circuit-breaker tripped",
         "warning",
         {{"breaker_level", "2"}, {"breaker_latched", "true"}},
         "breaker",
         {{"backoff_level", 2}, {"cooldown_sec", -1}, {"latched", true}}},
    };
    ASSERT_EQ(reporter->reports.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& report = reporter->reports[i];
        EXPECT_EQ(report.message, expected[i].message);
        EXPECT_EQ(report.level, expected[i].level) << report.message;
        EXPECT_EQ(report.tags, expected[i].tags) << report.message;
        EXPECT_EQ(report.contextName, expected[i].contextName);
        EXPECT_EQ(report.context, expected[i].context) << report.message;
    }

    ASSERT_EQ(reporter->breadcrumbs.size(), 3u);
    EXPECT_EQ(reporter->breadcrumbs[0].category, "tavix.ax");
    EXPECT_EQ(reporter->breadcrumbs[0].message, "ax.success");
    EXPECT_EQ(reporter->breadcrumbs[0].data, json({{"duration_ms", 79}}));
    EXPECT_EQ(reporter->breadcrumbs[2].message, "tap_breaker");
    EXPECT_EQ(reporter->breadcrumbs[2].data,
              json({{"level", 2}, {"cooldown_s", -1}, {"latched", true}}));
}

}  // namespace
}  // namespace tavix
