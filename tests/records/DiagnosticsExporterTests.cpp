#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <time.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "platform/SystemServices.h"
#include "records/DiagnosticsExporter.h"
#include "records/IncidentLog.h"
#include "records/SwitchStatistics.h"
#include "support/Log.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "tests/records/RecordsTestSupport.h"

namespace tavix {
namespace {

using testing::readFile;

class RecordingWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    std::vector<RunningApplication> runningApplications() override { return {}; }
    Subscription onDidActivateApplication(std::function<void(const RunningApplication&)>) override {
        return {};
    }
    bool openURL(const std::string&) override { return false; }
    bool revealFile(const std::string& path) override {
        revealed.push_back(path);
        return true;
    }
    int currentProcessID() const override { return 1; }

    std::vector<std::string> revealed;
};

SystemFacts machine() {
    SystemFacts facts;
    facts.osName = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-26-arm64";
    facts.hardwareModel = "ACME Board 7";
    facts.architecture = "aarch64";
    facts.cpuCount = 8;
    facts.physicalMemory = 16ull << 30;
    facts.systemUptime = 90000;
    facts.appUptime = 3725;
    return facts;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The block of the report that starts with `title`, up to the blank line after it.
std::string block(const std::string& report, const std::string& title) {
    const auto start = report.find("\n" + title);
    if (start == std::string::npos) return "<no " + title + " block>";
    const auto end = report.find("\n\n", start + 1);
    return report.substr(start + 1, end - start);
}

ReplacementEvent replacement(double durationMs, bool success) {
    ReplacementEvent event;
    event.wordLength = 6;
    event.sourceLayoutID = "us";
    event.targetLayoutID = "ru";
    event.durationMs = durationMs;
    event.success = success;
    return event;
}

class DiagnosticsExporterTest : public ::testing::Test {
protected:
    DiagnosticsExporterTest() {
        log::setOutput(LogOutput::none);
        registerSettingsDefaults(settings, ReleaseChannel::stable);  // statistics off
        std::filesystem::create_directories(tempDir);
    }

    DiagnosticsExporter::Inputs inputs() {
        DiagnosticsExporter::Inputs in;
        in.statistics = statistics;
        in.incidents = incidents;
        in.inputAccessGranted = [] { return false; };
        in.tempDirectory = tempDir;
        in.workspace = &workspace;
        in.systemFacts = machine;
        return in;
    }
    DiagnosticsExporter exporter() {
        return DiagnosticsExporter(settings, dispatch->clock(), inputs());
    }

    std::shared_ptr<SwitchStatistics> enabledStatistics() {
        auto enabled = std::make_shared<SwitchStatistics>(
            *dispatch, SwitchStatistics::Options{dir / "state", /*recordUnderTestRunner=*/true});
        enabled->setStatisticsEnabled(true);
        return enabled;
    }

    testing::TempDir dir;
    std::string tempDir = dir / "tmp";
    std::unique_ptr<SimulatedDispatch> dispatch = makeSimulatedDispatch();
    SettingsStore settings{dir / "config/settings.json"};
    std::shared_ptr<SwitchStatistics> statistics = std::make_shared<SwitchStatistics>(
        *dispatch, SwitchStatistics::Options{dir / "state", false});
    std::shared_ptr<IncidentLog> incidents =
        std::make_shared<IncidentLog>(*dispatch, dir / "state", false);
    RecordingWorkspace workspace;
};

TEST_F(DiagnosticsExporterTest, FreshStateReportsEveryLineWithStatisticsOff) {
    std::string report = exporter().buildReport();
    // The build number depends on how the binary was built.
    const std::string versionPrefix = std::string("  Version:        ") + TAVIX_VERSION + " (";
    const auto version = report.find(versionPrefix);
    ASSERT_NE(version, std::string::npos) << report;
    report.replace(version, report.find('\n', version) - version, "  Version:        <version>");

    EXPECT_EQ(report,
              "Tavix — Diagnostics Report\n"
              "(anonymous — contains no text you typed)\n"
              "================================================\n"
              "\n"
              "App\n"
              "  Version:        <version>\n"
              "  Bundle:         com.tavix.Tavix\n"
              "  Arch:           aarch64\n"
              "  App uptime:     1h 2m\n"
              "\n"
              "System\n"
              "  OS:             Debian GNU/Linux 12 (bookworm), Linux 6.1.0-26-arm64\n"
              "  Hardware:       ACME Board 7\n"
              "  CPU cores:      8\n"
              "  Memory:         16 GB\n"
              "  System uptime:  1d 1h 0m\n"
              "\n"
              "Configuration\n"
              "  Accessibility:  NOT granted\n"
              "  Auto-switch:    off\n"
              "  Sensitivity:    balanced\n"
              "  Hotkey:         doubleShift\n"
              "  Stats logging:  off\n"
              "  Diagnostics:    off\n"
              "  Excluded apps:  0\n"
              "  Learned words:  0\n"
              "  No-switch words:0\n"
              "\n"
              "Session\n"
              "  (stats logging is OFF — counters below are not collected)\n"
              "  Words analyzed: 0\n"
              "  Switches:       0\n"
              "  Reverted:       0 of 0 switches\n"
              "  Other undos:    0 (not correction-related)\n"
              "  Revert rate:    0.0%\n"
              "\n"
              "Replacements (last 0)\n"
              "  none recorded this session\n"
              "\n"
              "Incidents (last 0, oldest first)\n"
              "  none recorded\n"
              "\n"
              "Generated: 2026-01-01T00:00:00Z\n");
}

// Settings as stored, facts the system could not tell, and absent records.
TEST_F(DiagnosticsExporterTest, ReportsSettingsAndUnknownFacts) {
    settings.setBool(SettingsKeys::autoSwitchEnabled, true);
    settings.setBool(SettingsKeys::statisticsEnabled, true);
    settings.setBool(SettingsKeys::diagnosticsEnabled, true);
    settings.setString(SettingsKeys::sensitivityMode, "aggressive");
    settings.setString(SettingsKeys::hotkeyModifier, "ctrl\nSpace");
    settings.setArray(SettingsKeys::excludedApps, {"a", "b", "c"});
    settings.setObject(SettingsKeys::learnedWords, nlohmann::json::array({"x", 1}));
    settings.setObject(SettingsKeys::noSwitchWords, "not a list");
    auto in = inputs();
    in.statistics = nullptr;
    in.incidents = nullptr;
    in.inputAccessGranted = [] { return true; };
    in.systemFacts = [] { return SystemFacts{}; };
    const std::string report =
        DiagnosticsExporter(settings, dispatch->clock(), std::move(in)).buildReport();

    for (const char* line : {
             "  Arch:           ?\n",
             "  App uptime:     0m\n",
             "  OS:             ?\n",
             "  Hardware:       ?\n",
             "  CPU cores:      ?\n",
             "  Memory:         ?\n",
             "  System uptime:  0m\n",
             "  Accessibility:  granted\n",
             "  Auto-switch:    on\n",
             "  Sensitivity:    aggressive\n",
             "  Hotkey:         ctrl\\u000aSpace\n",
             "  Stats logging:  on\n",
             "  Diagnostics:    on\n",
             "  Excluded apps:  3\n",
             "  Learned words:  0\n",
             "  No-switch words:0\n",
             "Session\n  Words analyzed: 0\n",
             "Replacements (last 0)\n  none recorded this session\n",
             "Incidents (last 0, oldest first)\n  none recorded\n",
         }) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "in:\n" << report;
    }
}

TEST_F(DiagnosticsExporterTest, DurationsShowDaysHoursAndMinutes) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0m"},
        {59, "0m"},
        {59.9, "0m"},
        {60, "1m"},
        {3599, "59m"},
        {3600, "1h 0m"},
        {86399, "23h 59m"},
        {86400, "1d 0h 0m"},
        {90000, "1d 1h 0m"},
        {200000, "2d 7h 33m"},
        {-5, "0m"},
        {std::nan(""), "0m"},
        {1e300, "106751991167300d 15h 30m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiagnosticsExporter::formatDuration(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(DiagnosticsExporterTest, MemoryShowsBinaryUnits) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {512ull << 20, "512 MB"},
        {1536ull << 20, "1.5 GB"},
        {8375186227ull, "7.8 GB"},
        {16ull << 30, "16 GB"},
        {1099468678103ull, "1 TB"},  // 1023.96 GB
        {std::numeric_limits<std::uint64_t>::max(), "16 EB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiagnosticsExporter::formatMemory(c.bytes), c.text) << c.bytes;
    }
}

TEST_F(DiagnosticsExporterTest, SessionBlockCountsRevertsAndSortsDecisions) {
    const struct {
        const char* name;
        SessionSummary summary;
        bool statisticsEnabled;
        const char* block;
    } cases[] = {
        {"more reverts than undos",
         {10, 4, {}, 1, 3},
         true,
         "Session\n"
         "  Words analyzed: 10\n"
         "  Switches:       4\n"
         "  Reverted:       3 of 4 switches\n"
         "  Other undos:    0 (not correction-related)\n"
         "  Revert rate:    75.0%\n"},
        {"decisions by count, ties by name",
         {14,
          3,
          {{SwitchDecision::switched, 3},
           {SwitchDecision::noSwitch, 7},
           {SwitchDecision::tooShort, 3},
           {SwitchDecision::ambiguous, 1}},
          5,
          1},
         false,
         "Session\n"
         "  (stats logging is OFF — counters below are not collected)\n"
         "  Words analyzed: 14\n"
         "  Switches:       3\n"
         "  Reverted:       1 of 3 switches\n"
         "  Other undos:    4 (not correction-related)\n"
         "  Revert rate:    33.3%\n"
         "  Decisions:\n"
         "    noSwitch: 7\n"
         "    switched: 3\n"
         "    tooShort: 3\n"
         "    ambiguous: 1\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiagnosticsExporter::formatSession(c.summary, c.statisticsEnabled), c.block)
            << c.name;
    }
}

TEST_F(DiagnosticsExporterTest, ReplacementsShowSuccessRateAndDurationSpread) {
    const double nan = std::nan("");
    const struct {
        std::vector<std::pair<double, bool>> replacements;  // duration ms, success
        const char* block;
    } cases[] = {
        {{{10, true}, {40, true}, {20, false}, {30, true}},
         "Replacements (last 4)\n"
         "  Success rate:   75.0% (3/4)\n"
         "  Duration ms:    min 10 / median 25 / max 40 / avg 25\n"},
        {{{30, false}, {12, false}, {21, true}},
         "Replacements (last 3)\n"
         "  Success rate:   33.3% (1/3)\n"
         "  Duration ms:    min 12 / median 21 / max 30 / avg 21\n"},
        // A duration that is not a number counts for the rate but cannot be placed in order.
        {{{5, true}, {nan, false}, {15, true}},
         "Replacements (last 3)\n"
         "  Success rate:   66.7% (2/3)\n"
         "  Duration ms:    min 5 / median 10 / max 15 / avg 10\n"},
    };
    for (const auto& c : cases) {
        statistics = enabledStatistics();
        for (const auto& [duration, success] : c.replacements)
            statistics->recordReplacement(replacement(duration, success));
        const std::string report = exporter().buildReport();
        EXPECT_EQ(block(report, "Replacements"), c.block) << report;
    }
}

TEST_F(DiagnosticsExporterTest, NeverContainsTypedWordsOrListContents) {
    const std::vector<std::string> secrets{"zqlearnedword", "zqnoswitchword", "org.zq.excluded",
                                           "ghbdtnzq",      "приветзк",       "org.zq.frontapp",
                                           "zqundoword",    "org.zq.undoapp"};
    settings.setBool(SettingsKeys::statisticsEnabled, true);
    settings.setArray(SettingsKeys::learnedWords, {"zqlearnedword"});
    settings.setArray(SettingsKeys::noSwitchWords, {"zqnoswitchword", "other"});
    settings.setArray(SettingsKeys::excludedApps, {"org.zq.excluded"});
    statistics = enabledStatistics();
    WordAnalysisEvent analysis;
    analysis.word = "ghbdtnzq";
    analysis.wordLength = 8;
    analysis.currentLayoutID = "us";
    analysis.scoringDetails = {{"ru", "приветзк", 40, true}};
    analysis.decision = SwitchDecision::switched;
    analysis.targetLayoutID = "ru";
    analysis.frontApp = "org.zq.frontapp";
    statistics->recordWordAnalysis(analysis);
    statistics->recordReplacement(replacement(12, true));
    statistics->recordUndo("zqundoword", "org.zq.undoapp");
    incidents->record(IncidentLog::Kind::replacementTimeout, {{"ms", 250}});

    const std::string report = exporter().buildReport();
    for (const auto& secret : secrets) {
        EXPECT_EQ(report.find(secret), std::string::npos) << secret << " in:\n" << report;
    }
    // The counts are there.
    for (const char* line :
         {"  Excluded apps:  1\n", "  Learned words:  1\n", "  No-switch words:2\n",
          "  Words analyzed: 1\n", "  Reverted:       1 of 1 switches\n", "    switched: 1\n",
          "Replacements (last 1)\n", "Incidents (last 1, oldest first)\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "in:\n" << report;
    }
}

// The newest 50 lines, oldest first, each one line of the report whatever it holds.
TEST_F(DiagnosticsExporterTest, IncidentsAreTheLatestFiftyOneLineEach) {
    std::filesystem::create_directories(dir / "state");
    std::string file;
    for (int i = 1; i <= 60; ++i) file += R"({"kind":"slow_call","n":)" + std::to_string(i) + "}\n";
    file +=
        "{\"kind\":\"x\",\"a\":\"one\rtwo\x1b[2J\xc2\x85three\xe2\x80\xa8"
        "four\"}\n";
    testing::writeFile(dir / "state/incidents.jsonl", file);

    const std::string report = exporter().buildReport();
    const std::string incidentsBlock = block(report, "Incidents");
    const auto lines = linesOf(incidentsBlock);
    ASSERT_EQ(lines.size(), 51u) << incidentsBlock;
    EXPECT_EQ(lines[0], "Incidents (last 50, oldest first)");
    EXPECT_EQ(lines[1], R"(  {"kind":"slow_call","n":12})");
    EXPECT_EQ(lines[49], R"(  {"kind":"slow_call","n":60})");
    EXPECT_EQ(lines[50], R"(  {"kind":"x","a":"one\u000dtwo\u001b[2J\u0085three\u2028four"})");
    EXPECT_EQ(report.find('\r'), std::string::npos);
    EXPECT_TRUE(report.ends_with("\n\nGenerated: 2026-01-01T00:00:00Z\n"));
}

// Named after the local time; the same report as buildReport(), readable by the owner only,
// and shown to the user. A second export in the same second replaces the first.
TEST_F(DiagnosticsExporterTest, ExportWritesTheReportUnderTheLocalTimeAndRevealsIt) {
    const struct {
        const char* timeZone;
        const char* name;
    } cases[] = {
        {"UTC0", "Tavix-diagnostics-20260101-010203.txt"},
        {"XYZ-3", "Tavix-diagnostics-20260101-040203.txt"},  // three hours east of UTC
    };
    dispatch->advance(3723);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeZone);
        testing::ScopedEnv zone("TZ", c.timeZone);
        ::tzset();
        workspace.revealed.clear();
        std::filesystem::remove_all(tempDir);
        std::filesystem::create_directories(tempDir);

        const auto path = exporter().exportReport();
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, tempDir + "/" + c.name);
        EXPECT_EQ(readFile(*path), exporter().buildReport());
        EXPECT_EQ(testing::permissions(*path), 0600u);
        EXPECT_EQ(workspace.revealed, std::vector<std::string>{*path});

        EXPECT_EQ(exporter().exportReport(), path);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tempDir))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{c.name}) << "no second copy, no temporary file";
    }
    ::tzset();
}

TEST_F(DiagnosticsExporterTest, UnwritableDirectoryReturnsNothingAndLogsWhy) {
    testing::writeFile(dir / "plain-file", "");
    const struct {
        const char* name;
        std::string directory;
    } cases[] = {
        {"missing", dir / "no/such/dir"},
        {"a file", dir / "plain-file"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<LogLevel, std::string>> logged;
        const auto sink =
            log::addSink([&](LogCategory category, LogLevel level, const std::string& text) {
                if (category == LogCategory::app) logged.emplace_back(level, text);
            });
        auto in = inputs();
        in.tempDirectory = c.directory;
        std::string error;
        EXPECT_EQ(
            DiagnosticsExporter(settings, dispatch->clock(), std::move(in)).exportReport(&error),
            std::nullopt);
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].first, LogLevel::error);
        EXPECT_EQ(logged[0].second, "DiagnosticsExporter: write failed: " + error);
        EXPECT_TRUE(workspace.revealed.empty());
    }
}

// This process started moments ago, after the machine did.
TEST_F(DiagnosticsExporterTest, ReadsTheFactsOfThisMachine) {
    const SystemFacts facts = readSystemFacts();
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(facts.architecture, names.machine);
    EXPECT_TRUE(facts.osName.ends_with(std::string(", ") + names.sysname + " " + names.release) ||
                facts.osName == std::string(names.sysname) + " " + names.release)
        << facts.osName;
    EXPECT_GE(facts.cpuCount, 1);
    EXPECT_GT(facts.physicalMemory, 0u);
    EXPECT_GT(facts.systemUptime, 0);
    EXPECT_GT(facts.appUptime, 0);
    EXPECT_LT(facts.appUptime, 600);
    EXPECT_LE(facts.appUptime, facts.systemUptime);
}

}  // namespace
}  // namespace tavix
